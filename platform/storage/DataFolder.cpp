/*
 * Picks the save folder by trying sources in a fixed order and returning at the first usable one.
 * The one-argument overload supplies the process environment; the other does the work with
 * whichever lookup it is given. Only the path is computed.
 */
#include "platform/storage/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace lap {

namespace {

std::optional<std::string> realGetenv(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

std::optional<std::string> homeFromUserDatabase() {
    // getpwuid's record may be overwritten by a later call, so the folder is copied into a string
    // at once.
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] != '\0')
        return std::string(pw->pw_dir);
    return std::nullopt;
}

}  // namespace

std::filesystem::path ResolveDataFolder(std::string_view overrideDir) {
    return ResolveDataFolder(overrideDir, realGetenv);
}

std::filesystem::path ResolveDataFolder(std::string_view overrideDir, const EnvLookup& getenv) {
    if (!overrideDir.empty()) return std::filesystem::path(overrideDir);
    // The XDG base directory rules ignore a relative XDG_DATA_HOME.
    if (auto xdg = getenv("XDG_DATA_HOME"); xdg && !xdg->empty() && std::filesystem::path(*xdg).is_absolute())
        return std::filesystem::path(*xdg) / "lapline";
    std::optional<std::string> home = getenv("HOME");
    // An empty HOME counts as unset.
    if (!home || home->empty()) home = homeFromUserDatabase();
    if (home && !home->empty()) return std::filesystem::path(*home) / ".local" / "share" / "lapline";
    return std::filesystem::path("lapline-data");
}

}  // namespace lap
