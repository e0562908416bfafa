#include "content/scenes/SceneRegistry.h"

#include "content/race/RaceScene.h"

namespace lap::content {

void RegisterGameScenes(Engine& engine) {
    // The boot and menu scenes get their real content with the menu; until then they are empty.
    engine.RegisterScene({0, "Boot", [](Scene& s) { s.CreateGameObject("Boot"); }, {}});
    engine.RegisterScene({1, "Menu", [](Scene& s) { s.CreateGameObject("Menu"); }, {}});
    for (int level = 0; level <= 8; ++level) engine.RegisterScene(MakeRaceSceneDef(level));
}

}  // namespace lap::content
