/*
 * Resolves the data folder by probing a list of places once and remembering the answer, with an
 * override that wins while it is set. One mutex guards both the override and the lookup.
 */
#include "platform/core/DataPath.h"

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <unistd.h>

#ifndef LAPLINE_SOURCE_DATA_DIR
#define LAPLINE_SOURCE_DATA_DIR "data"
#endif

namespace lap {

namespace {
std::mutex gMutex;
std::filesystem::path gOverride;

std::filesystem::path executableDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path search() {
    std::error_code ec;
    // An unset or empty variable, or one that names no directory, falls through to the next
    // candidates.
    if (const char* env = std::getenv("LAPLINE_DATA_DIR"); env != nullptr && *env != '\0')
        if (std::filesystem::is_directory(env, ec)) return env;
    const std::filesystem::path exeDir = executableDir();
    if (!exeDir.empty()) {
        // Requires a cars subfolder, so an unrelated folder called data is not picked up.
        for (const auto& candidate : {exeDir / "data", exeDir.parent_path() / "data", exeDir.parent_path() / "share" / "lapline"})
            if (std::filesystem::is_directory(candidate / "cars", ec)) return candidate;
    }
    return LAPLINE_SOURCE_DATA_DIR;
}
}  // namespace

std::filesystem::path GameDataDir() {
    std::lock_guard lock(gMutex);
    if (!gOverride.empty()) return gOverride;
    // Runs on the first call without an override; later changes to the environment have no effect.
    static const std::filesystem::path found = search();
    return found;
}

void SetGameDataDir(const std::filesystem::path& dir) {
    std::lock_guard lock(gMutex);
    gOverride = dir;
}

}  // namespace lap
