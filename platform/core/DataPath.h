#pragma once
// Where the game's own data (data/: tracks, cars, fonts, configuration) is read from.
// The first that exists: $LAPLINE_DATA_DIR; a `data` folder next to the executable or one level
// above it; the source tree's data/ folder this build was made from.
// Any thread (reads the environment and the file system only).
#include <filesystem>

namespace lap {

std::filesystem::path GameDataDir();
// Overrides the folder (tests, tools); an empty path returns to the search above.
void SetGameDataDir(const std::filesystem::path& dir);

}  // namespace lap
