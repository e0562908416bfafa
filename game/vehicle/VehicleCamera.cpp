#include "game/vehicle/VehicleCamera.h"

#include "game/common/FormatSeconds.h"

namespace lap::game {

// Implementation in progress: the hooks are wired once the car and render headers exist.
void VehicleCamera::Start() {}
void VehicleCamera::Update() {}
void VehicleCamera::CarAccelForward(float) {}
void VehicleCamera::CarAccelBack(float) {}
void VehicleCamera::CarSteer(float) {}
void VehicleCamera::CarHandBrake(bool) {}
void VehicleCamera::CarShift(bool) {}
void VehicleCamera::RestCar() {}
void VehicleCamera::CameraSwitch() {}
void VehicleCamera::ShowCarUI() {}
std::string VehicleCamera::FormatSeconds(float elapsed) const { return game::FormatSeconds(elapsed); }
float VehicleCamera::AdjustLineOfSight(const Vector3&, const Vector3&) const { return distance; }

}  // namespace lap::game
