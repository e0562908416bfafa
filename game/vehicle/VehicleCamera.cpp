/*
 * Moves the race camera once per frame and refreshes the labels that go with the followed car.
 * Update rebinds its component references when target has changed, writes the labels, and then
 * takes the pose either from a fixed viewpoint or from ChaseFollow. The Car hooks stand outside
 * that path: they write fields of the bound VehicleControl and do nothing while none is bound.
 * Switch is shared by the view key, the view button and Update; restTime is set by RestCar and
 * counted down by Update.
 */
#include "game/vehicle/VehicleCamera.h"

#include "game/common/FormatSeconds.h"
#include "game/common/MathHelpers.h"
#include "game/race/GameUI.h"
#include "game/race/RaceActions.h"
#include "game/track/AIVehicle.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace lap::game {

namespace {

// Writes a short decimal into a label without building a std::string on the heap.
void setNumber(ui::Text* label, long long value) {
    if (label == nullptr) return;
    // 24 characters hold a 64-bit number with its sign (at most 20), so r.size stays within the
    // buffer.
    char buf[24];
    const auto r = fmt::format_to_n(buf, sizeof buf, "{}", value);
    const std::string_view s(buf, r.size);
    if (label->text != s) label->text.assign(s.data(), s.size());
}

void setString(ui::Text* label, const std::string& s) {
    if (label != nullptr && label->text != s) label->text = s;
}

}  // namespace

void VehicleCamera::Start() {
    camera_ = GetComponent<Camera>();
    bindTarget();
}

void VehicleCamera::bindTarget() {
    Transform* t = target.get();
    // Remembered before the null test, so that Update can notice a later change of target by
    // comparing pointers.
    boundTarget_ = t;
    if (t == nullptr) {
        VScript.reset();
        myRigidbody.reset();
        return;
    }
    VScript = t->gameObject().GetComponent<VehicleControl>();
    myRigidbody = t->gameObject().GetComponent<Rigidbody>();
    targetTracker_ = t->gameObject().GetComponent<AIVehicle>();
}

// The game:: qualifier is needed: the plain name would find this method again and recurse without
// end.
std::string VehicleCamera::FormatSeconds(float elapsed) const { return game::FormatSeconds(elapsed); }

void VehicleCamera::Update() {
    Transform* car = target.get();
    if (car == nullptr) return;
    // A target assigned after Start is picked up here, so the controller read next belongs to this
    // frame's car.
    if (car != boundTarget_) bindTarget();
    VehicleControl* v = VScript.get();
    if (v == nullptr) return;
    const float dt = Time::deltaTime();

    // 1. The car's viewpoints (assignment keeps the capacity: no allocation once warmed up).
    cameraSwitchView = v->cameraSwitchView;
    // 2. Reset cooldown.
    if (restTime != 0.0f) restTime = MoveTowards(restTime, 0.0f, dt);

    // 3. Race HUD.
    AIVehicle* a = v->AIVehicleScript.get();
    GameUI* u = v->GameUIScript.get();
    if (a != nullptr && u != nullptr) {
        // Only raised here, never lowered. VehicleControl reads the flag and then holds the
        // player's car on the brake.
        if (a->currentLap >= 1) u->gameFinish = true;
        setNumber(u->poses.get(), a->playerNumber);
        setString(u->currentTime.get(), FormatSeconds(a->playerCurrentTime));
        // While the best time is 0 the label keeps the text it has.
        if (a->playerBestTime != 0.0f) setString(u->bestTime.get(), FormatSeconds(a->playerBestTime));
        if (GameObject* sign = u->wrongWay.get()) {
            const AIVehicle* own = targetTracker_.get();
            const bool show = own != nullptr && own->wrongWay;
            if (sign->activeSelf() != show) sign->SetActive(show);
        }
    }

    // 4. Speed and gear.
    ShowCarUI();

    // 5. Field of view widens with speed.
    if (Camera* cam = camera_.get()) cam->fieldOfView = std::clamp(v->speed / 10.0f + 60.0f, 60.0f, 90.0f);

    // 6. The view key.
    const int views = static_cast<int>(cameraSwitchView.size());
    // With three viewpoints the key steps through 0, 1, 2, 3 and back to 0. The wrap comes after
    // views, not at it, because 0 is the chase view and viewpoint k is stored at k - 1.
    if (Input::GetKeyDown(KeyCode::C)) {
        Switch += 1;
        if (Switch > views) Switch = 0;
    }
    // A list that shrank under a fixed view: back to the chase view.
    if (Switch > views || Switch < 0) Switch = 0;

    Transform& self = transform();
    // 7. A fixed viewpoint.
    if (Switch != 0) {
        Transform* view = cameraSwitchView[static_cast<size_t>(Switch - 1)].get();
        if (view == nullptr) return;  // a viewpoint that is gone: keep the pose this frame
        self.setPosition(view->renderPosition());
        // The position jumps to the viewpoint while the rotation eases: at 60 frames per second
        // each frame covers about 8% of the remaining turn.
        self.setRotation(Quaternion::Lerp(self.rotation(), view->renderRotation(), dt * 5.0f));
        return;
    }

    // 8. The chase view, following the car where it is drawn (between its last two physics steps),
    // so the camera moves as evenly as the frames come.
    ChaseFollow(car->renderPosition(), car->renderRotation(), dt);
}

void VehicleCamera::ChaseFollow(const Vector3& carPosition, const Quaternion& carRotation, float dt) {
    Transform& self = transform();
    const Vector3 camEuler = self.eulerAngles();
    const Vector3 carEuler = carRotation.eulerAngles();
    const float xa = SmoothDampAngle(camEuler.x, carEuler.x + Angle, xVelocity, smooth, dt);
    const float ya = SmoothDampAngle(camEuler.y, carEuler.y, yVelocity, smooth, dt);
    // A NaN written into the transform would be read back through eulerAngles on the next frame
    // and never leave, so this frame's pose is kept instead.
    if (std::isnan(xa) || std::isnan(ya)) return;
    // The rotation has to be set first, because dir is the camera's own backward axis. Moving
    // along it keeps the look point centred at any distance: with Angle 20 and distance 5 the
    // camera sits about 4.7 behind the look point and 1.7 above it.
    self.setEulerAngles({Angle, ya, 0.0f});
    const Vector3 dir = self.rotation() * Vector3{0.0f, 0.0f, -1.0f};
    const Vector3 look = carPosition + Vector3{0.0f, height, 0.0f};
    const float d = AdjustLineOfSight(look, dir);
    self.setPosition(look + dir * d);
}

float VehicleCamera::AdjustLineOfSight(const Vector3& from, const Vector3& direction) const {
    if (lineOfSightMask == 0) return distance;
    RaycastHit hit;
    // The ray starts at the look point, not at the camera, so the obstacle nearest to the car
    // decides the distance.
    if (Physics::Raycast(from, direction, hit, distance, static_cast<int>(lineOfSightMask))) return hit.distance;
    return distance;
}

void VehicleCamera::ShowCarUI() {
    VehicleControl* v = VScript.get();
    if (v == nullptr) return;
    gearst = v->currentGear;
    setNumber(CarUI.speedText.get(), static_cast<long long>(v->speed));
    ui::Text* gear = CarUI.GearText.get();
    if (gear == nullptr) return;
    // speed is a magnitude and cannot tell direction, so the gear does: gear 2 at speed 80 shows a
    // green 2, gear 0 at speed 15 a red R. At speed 1 or less the label is a white N in every
    // gear.
    if (gearst >= 1 && v->speed > 1.0f) {
        gear->color = Color{kGreen[0], kGreen[1], kGreen[2], kGreen[3]};
        setNumber(gear, gearst);
    } else if (v->speed > 1.0f) {
        gear->color = Color{1.0f, 0.0f, 0.0f, 1.0f};
        if (gear->text != "R") gear->text = "R";
    } else {
        gear->color = Color{1.0f, 1.0f, 1.0f, 1.0f};
        if (gear->text != "N") gear->text = "N";
    }
}

// --- on-screen control hooks -----------------------------------------------------------------------

void VehicleCamera::CarAccelForward(float amount) {
    if (VehicleControl* v = VScript.get()) v->accelFwd = amount;
}
void VehicleCamera::CarAccelBack(float amount) {
    if (VehicleControl* v = VScript.get()) v->accelBack = amount;
}
void VehicleCamera::CarSteer(float amount) {
    if (VehicleControl* v = VScript.get()) v->steerAmount = amount;
}
void VehicleCamera::CarHandBrake(bool HBrakeing) {
    if (VehicleControl* v = VScript.get()) {
        v->brake = HBrakeing;
        // Remembers the held button: the touch input stage clears brake on each step, and
        // mixKeysAndPad sets it again from this field.
        v->handBrakeButton = HBrakeing;
    }
}
void VehicleCamera::CarShift(bool Shifting) {
    if (VehicleControl* v = VScript.get()) {
        v->shift = Shifting;
        // mixKeysAndPad recomputes shift from this field and the Shift keys, so a held button is
        // not dropped when no key is down.
        v->boostButton = Shifting;
    }
}

void VehicleCamera::RestCar() {
    VehicleControl* v = VScript.get();
    Transform* car = target.get();
    if (v == nullptr || car == nullptr || restTime != 0.0f) return;
    const GameUI* u = v->GameUIScript.get();
    if (u == nullptr || !u->gameStart) return;
    // Emitted after the refusals above, so a press that is turned down emits nothing.
    RaceActions::Emit(RaceAction::ResetCar);
    if (Rigidbody* body = myRigidbody.get()) {
        body->AddForce(car->forward() * 1000000.0f, ForceMode::Force);
        body->AddForce(Vector3{0.0f, 3000000.0f, 0.0f}, ForceMode::Force);
        // Pitch and roll become 0 and the yaw is the camera's, so an overturned car ends up level
        // and facing the way the view does.
        body->MoveRotation(Quaternion::Euler(0.0f, transform().eulerAngles().y, 0.0f));
    }
    restTime = 2.0f;
}

void VehicleCamera::CameraSwitch() {
    // Count the car's viewpoints as they are now (the button may be pressed before a frame ran).
    if (VehicleControl* v = VScript.get()) cameraSwitchView = v->cameraSwitchView;
    Switch += 1;
    if (Switch > static_cast<int>(cameraSwitchView.size())) Switch = 0;
    // With two viewpoints, presses from the chase view show 2, 3 and then 1.
    setNumber(cameraText.get(), static_cast<long long>(Switch) + 1);
}

}  // namespace lap::game
