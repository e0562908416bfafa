#pragma once
// Runs the game with the options of the command line; returns the process exit code
// (0 on a normal quit, 1 when the game cannot start, 2 for an option the game data rejects or a
// --telemetry file that cannot be written).
#include "app/CommandLine.h"

namespace lap::app {

int RunGame(const Options& options);

}  // namespace lap::app
