#pragma once
// MenuUi: the menu's screens, laid out on the 1920 x 1080 reference canvas (see ui-notes for the
// design system), and wired to MainMenu: every widget reference of its data model, every button,
// toggle and slider bound to its operation, the turning area bound to CameraAround. Object names
// are listed in MenuScene.h.
#include "content/menu/GarageStage.h"

namespace lap {
class Scene;
namespace game {
class MainMenu;
class CameraAround;
}  // namespace game
}  // namespace lap

namespace lap::content {

// Screen strips kept free for the advertising banner (reference px).
struct MenuStrips {
    float top = 0.0f;
    float bottom = 0.0f;
};

void BuildMenuUi(Scene& scene, game::MainMenu& menu, game::CameraAround& orbit, const GarageStage& stage,
                 MenuStrips strips = {});

}  // namespace lap::content
