# Shared compile settings for every Lapline target.
add_library(lapline_options INTERFACE)
target_compile_options(lapline_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wno-missing-field-initializers
  # Replays and state hashes must match across builds and machines: no fused multiply-add contraction.
  -ffp-contract=off)
if(LAPLINE_WERROR)
  target_compile_options(lapline_options INTERFACE -Werror)
endif()
# GCC 12 warns -Wrestrict on std::string assignments and concatenations inlined at -O2/-O3 that
# cannot overlap (GCC bug 105329, fixed in GCC 13); with warnings as errors a Release build fails.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(lapline_options INTERFACE -Wno-restrict)
endif()
if(LAPLINE_SANITIZE)
  target_compile_options(lapline_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(lapline_options INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(lapline_options INTERFACE LAPLINE_SOURCE_DATA_DIR="${CMAKE_SOURCE_DIR}/data")

# lapline_library(name SOURCES... DEPS ...): a static library with the shared options; its include
# root is the repository top, so headers are included as "platform/core/Vector3.h".
function(lapline_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC lapline_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# lapline_test(name SOURCES... DEPS ...): a GoogleTest executable registered with CTest.
function(lapline_test name)
  cmake_parse_arguments(ARG "SERIAL" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lapline_options ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # Tests that count allocations replace operator new/delete with malloc/free; once inlined, GCC
  # takes the matching pair for a mismatch. ASan still checks real mismatches at run time.
  target_compile_options(${name} PRIVATE -Wno-mismatched-new-delete)
  include(GoogleTest)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  # The property list is built pair by pair: an empty value (no LABELS) would drop out of the
  # list and shift every later key into the place of a value.
  set(props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND props LABELS ${ARG_LABELS})  # one label per test binary
  endif()
  # SERIAL: tests that run against the wall clock (a real-time sound device) run alone, so a
  # machine busy with the other tests cannot starve them.
  if(ARG_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  # A developer's shell may have a display: the system libraries SDL then loads keep buffers to
  # process exit, which LeakSanitizer would report against a test that leaked nothing.
  if(LAPLINE_SANITIZE)
    list(APPEND props ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# lapline_bench(name SOURCES... DEPS ...): a Google Benchmark executable (not run by CTest).
function(lapline_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lapline_options ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -Wno-mismatched-new-delete)
  # Listed for the CI run of every bench program (bench/CMakeLists.txt writes the list).
  set_property(GLOBAL APPEND PROPERTY LAPLINE_BENCH_PROGRAMS ${name})
endfunction()
