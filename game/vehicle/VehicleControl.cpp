#include "game/vehicle/VehicleControl.h"

#include "game/common/MathHelpers.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace lap::game {

namespace {
int gPlayerCarCount = -1;
}  // namespace

void VehicleControl::SetPlayerCarCount(int count) { gPlayerCarCount = count; }

bool VehicleControl::FoldUpgrades(CarSetting& s, VehicleMode mode, float xSpeed, float xBraking, float xSteering,
                                  std::string_view gameMode) {
    if (mode == VehicleMode::Player) {
        s.carPower += 5.0f * xSpeed;
        s.brakePower += 5000.0f * xBraking;
        s.maxSteerAngle += 3.0f * xSteering;
        return false;
    }
    if (mode != VehicleMode::AICar) return false;
    if (gameMode == "Easy") {
        s.carPower += 10.0f * xSpeed + 20.0f;
        s.brakePower += 5000.0f * xBraking - 500.0f;
        s.maxSteerAngle += 3.0f * xSteering;
    } else if (gameMode == "Medium") {
        s.carPower += 10.0f * xSpeed + 30.0f;
        s.brakePower += 5000.0f * xBraking - 1000.0f;
        s.maxSteerAngle += 3.0f * xSteering + 0.5f;
    } else if (gameMode == "Hard") {
        s.carPower += 15.0f * xSpeed + 60.0f;
        s.brakePower += 5000.0f * xBraking - 1200.0f;
        s.maxSteerAngle += 3.0f * xSteering + 1.0f;
        return true;
    }
    return false;
}

void VehicleControl::ShiftUp() {
    const float now = Time::timeSinceLevelLoad();
    if (now < shiftDelay) return;
    if (currentGear < static_cast<int32_t>(carSetting.gears.size()) - 1) {
        currentGear += 1;
        shiftDelay = now + 1.0f;
    }
}

void VehicleControl::ShiftDown() {
    const float now = Time::timeSinceLevelLoad();
    if (now < shiftDelay) return;
    if (currentGear >= 1) {
        currentGear -= 1;
        shiftDelay = now + 0.1f;
    }
}

// The physics-facing parts (set-up of the wheel colliders, the physics step, contacts) follow in
// the next change; until then the car only keeps its fields.
void VehicleControl::Awake() {}
void VehicleControl::OnEnable() {}
void VehicleControl::Update() {}
void VehicleControl::FixedUpdate() {}
void VehicleControl::OnTriggerEnter(Collider&) {}
void VehicleControl::OnCollisionEnter(const Collision&) {}
void VehicleControl::AutomaticGears() {}
void VehicleControl::UpdateWantedRPM() { wantedRPM = 5500.0f * accel * 0.1f + 0.9f * wantedRPM; }
void VehicleControl::UpdateBoost(float) {}
void VehicleControl::UpdateEngine(float, int) {}
void VehicleControl::UpdateEngineSound() {}

}  // namespace lap::game
