/*
 * Hands the engine the boot scene, the menu scene and nine race scenes, made from levels 0 to 8.
 */
#include "content/scenes/SceneRegistry.h"

#include "content/menu/MenuScene.h"
#include "content/race/RaceScene.h"

namespace lap::content {

void RegisterGameScenes(Engine& engine) {
    engine.RegisterScene(MakeBootSceneDef());
    engine.RegisterScene(MakeMenuSceneDef());
    for (int level = 0; level <= 8; ++level) engine.RegisterScene(MakeRaceSceneDef(level));
}

}  // namespace lap::content
