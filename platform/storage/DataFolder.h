#pragma once
// Where the player's saved data lives. The first that applies:
//   1. the override (the launcher's --data-dir DIR), as given;
//   2. $XDG_DATA_HOME/lapline when XDG_DATA_HOME is an absolute path;
//   3. $HOME/.local/share/lapline (the home folder from the user database when HOME is unset);
//   4. ./lapline-data when no home folder can be found.
// The folder is not created here; SqlitePrefBackend::Open creates it when missing.
// Main thread only (it may ask SDL for the user's data folder).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lap {

std::filesystem::path ResolveDataFolder(std::string_view overrideDir = {});

// The same, reading the environment through `getenv` (tests).
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
std::filesystem::path ResolveDataFolder(std::string_view overrideDir, const EnvLookup& getenv);

}  // namespace lap
