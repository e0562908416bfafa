#pragma once
// Replays on the command line: `--race L --record FILE` writes the race's replay when it ends;
// `--replay FILE` drives that race again, exactly, from its file (headless: it prints the same
// result line; in a window: the race plays at its own pace, Space pauses, 1 / 2 / 3 play at
// ×0.25 / ×1 / ×4, C changes the view, Escape stops).
#include "game/race/Replay.h"

#include <optional>
#include <string>

namespace lap {
class Engine;
class PrefStore;
class Window;
}  // namespace lap

namespace lap::app {

struct Options;

// This build and the data a race on `level` reads (the car files and the level's track file).
game::ReplayBuild CurrentReplayBuild(int level);

// Reads and checks a replay file: a file that cannot be read, is damaged or was recorded by
// another build gives nullopt and the reason in `error`.
std::optional<game::Replay> LoadReplayFile(const std::string& path, std::string* error);
// Writes `replay` to `path` atomically (a temporary file renamed over it).
bool WriteReplayFile(const std::string& path, const game::Replay& replay, std::string* error);

// Right after the recorded race's scene was loaded: the header of its replay.
void BeginRecording(Engine& engine, int level, uint64_t seed, bool desktopControls);
// The running race's replay, with its result line; null outside a race.
const game::Replay* FinishRecording(const std::optional<std::string>& resultLine);

// The saved settings of `replay` in a store of their own (the player's save is never touched).
void FillStore(PrefStore& store, const game::Replay& replay);
// After LoadSceneNow of the replay's race: the engine clock as it was, the recorded inputs in
// place of the player's, the car's paint.
void BeginPlayback(Engine& engine, const game::Replay& replay);
// Runs the replay's frames (paced in real time when `window` is set); prints the result line
// when the results come. Returns the result line, if the race got that far.
std::optional<std::string> RunPlayback(Engine& engine, const game::Replay& replay, Window* window);

}  // namespace lap::app
