#pragma once
// BindRaceView: what a driver of the player's car (the autopilot, the person-like driver) works
// through: the race controller and the chase camera, looked for on the driver's own object first,
// then in the scene, and kept in the two refs once found. Main thread only.
#include "platform/scene/Object.h"

namespace lap {
class GameObject;
}

namespace lap::game {

class GameUI;
class VehicleCamera;

// The controller (null while there is none); `camera` is filled beside it when it can be.
GameUI* BindRaceView(GameObject& self, Ref<GameUI>& ui, Ref<VehicleCamera>& camera);

}  // namespace lap::game
