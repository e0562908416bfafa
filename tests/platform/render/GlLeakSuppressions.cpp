// Leak reports for GL test binaries. The GL driver (its JIT code and worker threads) and the
// desktop bus library SDL loads keep a few blocks until the process ends; they are not ours.
// PinDriverModules() keeps those libraries mapped after their last user closes them, so the
// exit-time leak check can still name them and these suppressions apply; every leak from our own
// code is still reported.
#include "tests/platform/render/GlTestContext.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libdbus-1.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libglapi.so\n";
}

namespace lap::testing {

void PinDriverModules() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* n = info->dlpi_name;
            if (n == nullptr || *n == '\0') return 0;
            static const char* const kinds[] = {"_dri.so", "libgallium", "libLLVM", "libdbus-1", "libGLX_mesa", "libEGL_mesa",
                                                "libglapi"};
            for (const char* k : kinds)
                if (std::strstr(n, k) != nullptr) {
                    // Takes a reference that is never dropped and forbids unloading.
                    dlopen(n, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                    break;
                }
            return 0;
        },
        nullptr);
}

}  // namespace lap::testing
