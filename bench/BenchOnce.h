#pragma once
// Iteration counts of the benchmarks that fix their own. With LAPLINE_BENCH_ONCE=1 (the CI run of
// every bench program) each runs one iteration: a bench that no longer builds, or crashes, is seen
// without paying for its measurement. Other benchmarks get one iteration from
// --benchmark_min_time=0.
#include <cstdint>
#include <cstdlib>

namespace lap::bench {

inline int64_t Iterations(int64_t measured) {
    const char* once = std::getenv("LAPLINE_BENCH_ONCE");
    return once != nullptr && once[0] != '\0' && once[0] != '0' ? 1 : measured;
}

}  // namespace lap::bench
