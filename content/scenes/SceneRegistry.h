#pragma once
// Registers every scene of the game with its build index: 0 boot, 1 menu, 2 the free-style arena,
// 3-10 the race levels 0-7.
#include "platform/scene/Engine.h"

namespace lap::content {

void RegisterGameScenes(Engine& engine);

}  // namespace lap::content
