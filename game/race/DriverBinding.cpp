/*
 * Resolves a driver's two refs lazily, searching only for one that is still empty, so a caller can
 * repeat the call until both are filled.
 */
#include "game/race/DriverBinding.h"

#include "game/race/GameUI.h"
#include "game/vehicle/VehicleCamera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace lap::game {

GameUI* BindRaceView(GameObject& self, Ref<GameUI>& ui, Ref<VehicleCamera>& camera) {
    if (!ui) {
        ui = self.GetComponent<GameUI>();
        if (!ui) ui = FindObjectOfType<GameUI>();
    }
    GameUI* controller = ui.get();
    // The camera is looked for on the controller's object, not on self, so without a controller it
    // stays as it was.
    if (controller != nullptr && !camera) {
        camera = controller->gameObject().GetComponent<VehicleCamera>();
        if (!camera) camera = FindObjectOfType<VehicleCamera>();
    }
    return controller;
}

}  // namespace lap::game
