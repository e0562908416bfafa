#pragma once
// VehicleCamera: the chase camera on the race scene's main camera, beside GameUI. It follows
// `target` (set by RacePath) with a pitched view that pulls in when a masked layer blocks the line
// of sight, widens the field of view with speed (60 at rest to 90 from speed 300), cycles through
// the car's fixed viewpoints (C key or CameraSwitch), and every frame writes the race HUD (position,
// clock, best time, wrong-way sign) into GameUI's labels and the speed and gear into CarUI.
// It sets GameUI::gameFinish once the followed car's tracker has counted a lap.
//
// The public Car* hooks are what the on-screen controls call: pedals, steering buttons, hand
// brake, boost. RestCar pushes the car upright (at most once per 2 s, only while the race runs).
//
// The camera follows the car's drawn pose (Transform::renderPosition: between its last two
// physics steps), so it moves evenly at any frame rate; of the race only RestCar reads the
// camera (its yaw, for the upright car).
//
// Sound behaviour: when the viewpoint list shrinks below `Switch` while a fixed view is shown, the
// camera returns to the chase view (Switch = 0) instead of indexing past the list.
// Main thread only; angles in degrees, distances in metres.
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lap {
class GameObject;
class Transform;
class Rigidbody;
class Camera;
namespace ui {
class Text;
}
}  // namespace lap

namespace lap::game {

class VehicleControl;
class AIVehicle;

class VehicleCamera : public Behaviour {
public:
    struct CarUIClass {
        Ref<ui::Text> speedText;  // the speed figure
        Ref<ui::Text> GearText;   // gear number, "R" or "N"
    };

    Ref<Transform> target;            // the followed car (RacePath sets it)
    Ref<GameObject> topArrow;         // scene reference, not used by the camera
    float smooth = 0.3f;              // s, smoothing time of the chase follow
    float distance = 5.0f;            // m, preferred distance behind the look point
    float height = 1.0f;              // m, look point above the car's origin
    float Angle = 20.0f;              // deg, fixed downward pitch of the chase view
    Ref<ui::Text> cameraText;         // number of the current view (1 = chase)
    uint32_t lineOfSightMask = 0;     // layer bits that block the line of sight (0: nothing blocks)
    std::vector<Ref<Transform>> cameraSwitchView;  // fixed viewpoints, copied from the car each frame
    CarUIClass CarUI;
    float yVelocity = 0.0f, xVelocity = 0.0f;  // smoothing state of yaw and pitch
    int32_t Switch = 0;               // 0 chase, k >= 1 fixed viewpoint k
    int32_t gearst = 0;               // gear shown
    Ref<VehicleControl> VScript;      // the followed car's controller
    Ref<Rigidbody> myRigidbody;       // the followed car's rigid body
    float restTime = 0.0f;            // s, reset cooldown

    void Start() override;
    void Update() override;

    // On-screen control hooks (write into the followed car's input fields).
    void CarAccelForward(float amount);  // forward pedal, 0..1
    void CarAccelBack(float amount);     // reverse pedal, -1..0
    void CarSteer(float amount);         // steering buttons, -1..1 (negative left)
    void CarHandBrake(bool HBrakeing);
    void CarShift(bool Shifting);        // boost button
    void RestCar();
    void CameraSwitch();
    // One frame of the chase view behind a car drawn at (carPosition, carRotation): yaw smoothed
    // toward the car's over `smooth` s, pitch fixed at Angle, `distance` back from the look point
    // (less when the line of sight is blocked). Moves this object; the replay's chase view calls it
    // with a recorded pose.
    void ChaseFollow(const Vector3& carPosition, const Quaternion& carRotation, float dt);
    void ShowCarUI();
    std::string FormatSeconds(float elapsed) const;
    // Usable camera distance from `target` along `direction`: the hit distance on a masked layer
    // within `distance`, else `distance`.
    float AdjustLineOfSight(const Vector3& target, const Vector3& direction) const;

    // The gear label colours.
    static constexpr float kGreen[4] = {0.3607f, 0.7843f, 0.3254f, 1.0f};

private:
    // Binds VScript and myRigidbody to the current target (Start, and when the target changes).
    void bindTarget();
    Transform* boundTarget_ = nullptr;
    Ref<AIVehicle> targetTracker_;  // the followed car's own tracker (the wrong-way sign)
    Ref<Camera> camera_;
};

}  // namespace lap::game
