#pragma once
// SteeringWheel: the on-screen steering wheel. The player grabs the wheel graphic and turns it
// with a finger; released, it turns back to centre by itself. It reports its turn as GetInput()
// in [-1, 1] (steps of 0.01) and GetAngle() in whole degrees, and publishes GetInput() as the
// touch control named "steeringWheel", which the car's wheel steering scheme reads.
//
// The wheel graphic's object must carry a CanvasGroup and an EventTrigger; Start finds them and
// appends the press / drag / end-of-drag hooks (SetupListeners), plus a pointer-up hook that
// releases the wheel: a press that ends without any drag would otherwise leave the wheel held,
// opaque and steering.
//
// Turning is a ratchet on the finger's angle around the centre (see FingerAngle): on the right
// half an increase of that angle turns clockwise, on the left half a decrease does. Screen units
// are device pixels, y up (a UI object's Transform world position). The return to centre is
// wheelFreeSpeed degrees PER FRAME, so its duration depends on the frame rate.
// A maxAngle that is not a positive number is refused with a log line and replaced by the last
// valid value (initially 500), so GetInput never divides by zero.
// wheelCenter follows the graphic when the layout moves it (a resized window), and hiding the wheel
// releases it, so a hold never outlives the finger.
#include "platform/core/Vector2.h"
#include "platform/input/TouchControls.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <string>

namespace lap::ui {
class CanvasGroup;
class EventTrigger;
class Image;
class RectTransform;
struct PointerEventData;
}  // namespace lap::ui

namespace lap::game {

class SteeringWheel : public Behaviour {
public:
    Ref<ui::Image> steeringWheel;       // the wheel graphic (scene)
    float maxAngle = 500.0f;            // largest turn each way, degrees
    float wheelFreeSpeed = 10.0f;       // return speed while released, degrees per frame
    float centerDeadZoneRadius = 5.0f;  // screen units around the centre that do not turn
    float defaultAlpha = 0.5f;          // opacity while released
    float activeAlpha = 1.0f;           // opacity while held
    bool Interactable = true;           // false: a held wheel neither turns nor changes opacity
    Ref<ui::RectTransform> wheelRect;   // found at start
    Ref<ui::CanvasGroup> canvasGroup;   // found at start
    float wheelAngle = 0.0f;            // degrees, positive clockwise (right)
    float wheelTempAngle = 0.0f;        // finger angle of the previous frame
    float wheelNewAngle = 0.0f;         // finger angle of this frame
    bool isHold = false;
    Vector2 wheelCenter{};              // screen position of the wheel centre
    Vector2 touchPos{};                 // last finger position
    Ref<ui::EventTrigger> eventTrigger; // found at start

    // Name of the touch control this wheel publishes ("" publishes nothing).
    std::string touchControlName = "steeringWheel";

    // wheelAngle / maxAngle, rounded to hundredths (halves to even): [-1, 1].
    float GetInput();
    // floor(wheelAngle).
    int GetAngle() const;
    bool isPressed() const { return isHold; }

    void SetupListeners();
    // Unsigned angle in degrees between the screen's up (0, 1) and `finger - centre`: 0 straight
    // above, 180 straight below, 0 when the finger is on the centre.
    static float FingerAngle(Vector2 centre, Vector2 finger);

    // The maxAngle in use (the last valid one).
    float effectiveMaxAngle();

    void Start() override;
    void Update() override;

protected:
    void OnDisable() override;

private:
    void onPointerDown(ui::PointerEventData& data);
    void onDrag(ui::PointerEventData& data);
    void onEndDrag(ui::PointerEventData& data);
    void onPointerUp(ui::PointerEventData& data);
    void publish();
    void refreshCenter();
    TouchControl control_;
    float validMaxAngle_ = 500.0f;
    float lastRefusedMaxAngle_ = 0.0f;
    bool refusedLogged_ = false;
};

}  // namespace lap::game
