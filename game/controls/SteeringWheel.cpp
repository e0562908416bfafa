/*
 * Turns finger movement on a graphic into a wheel angle and a published axis value. The pointer
 * hooks only record the hold and the finger position; Update does the turning once per frame, then
 * rotates the graphic and publishes. Start has to find the graphic's parts and attach the hooks
 * first, since without them no press reaches the wheel. While nothing is held, Update unwinds the
 * angle back to zero.
 */
#include "game/controls/SteeringWheel.h"

#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

namespace lap::game {

namespace {
// Rounds to the nearest integer, halves to the even neighbour, whatever the FPU mode.
float roundHalfEven(float v) {
    const float f = std::floor(v);
    const float d = v - f;
    if (d > 0.5f) return f + 1.0f;
    if (d < 0.5f) return f;
    // Only exact halves get here: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2 because its floor,
    // -3, is odd.
    return std::fmod(f, 2.0f) == 0.0f ? f : f + 1.0f;
}
}  // namespace

// The result has no sign, so left and right look alike here; Update tells them apart by comparing
// x positions.
float SteeringWheel::FingerAngle(Vector2 centre, Vector2 finger) {
    const Vector2 v = finger - centre;
    const Vector2 up{0.0f, 1.0f};
    const float n = std::sqrt(up.sqrMagnitude() * v.sqrMagnitude());
    if (n < 1e-15f) return 0.0f;
    // Rounding can push the cosine slightly past 1, where acos would return NaN and spoil
    // wheelAngle for good.
    const float c = Clamp(Vector2::Dot(up, v) / n, -1.0f, 1.0f);
    return std::acos(c) * kRad2Deg;
}

float SteeringWheel::effectiveMaxAngle() {
    if (std::isfinite(maxAngle) && maxAngle > 0.0f) {
        validMaxAngle_ = maxAngle;
        return maxAngle;
    }
    // Warns once per refused value rather than on each call. NaN never equals itself, so it counts
    // as new whenever it is set again.
    if (!refusedLogged_ || !(lastRefusedMaxAngle_ == maxAngle)) {
        Log::Warn("SteeringWheel on '{}': maxAngle {} refused (it must be a positive number of degrees); using {}",
                  gameObject().name, maxAngle, validMaxAngle_);
        refusedLogged_ = true;
        lastRefusedMaxAngle_ = maxAngle;
    }
    // Writing the valid value back means the next call takes the early return, until someone sets
    // a bad value again.
    maxAngle = validMaxAngle_;
    return validMaxAngle_;
}

float SteeringWheel::GetInput() {
    const float m = effectiveMaxAngle();
    // Scaling by 100 before rounding gives steps of 0.01: 123 of 500 degrees is 24.6, rounded to
    // 25, so 0.25.
    return roundHalfEven(wheelAngle / m * 100.0f) / 100.0f;
}

int SteeringWheel::GetAngle() const { return static_cast<int>(std::floor(wheelAngle)); }

void SteeringWheel::refreshCenter() {
    if (ui::RectTransform* rt = wheelRect.get()) {
        const Vector3 p = rt->transform().position();
        wheelCenter = {p.x, p.y};
    }
}

void SteeringWheel::Start() {
    effectiveMaxAngle();
    // The name is read once, here; with an empty name control_ stays unregistered and publish does
    // nothing.
    if (!touchControlName.empty()) control_ = TouchControl(touchControlName);
    ui::Image* graphic = steeringWheel.get();
    if (graphic == nullptr) {
        Log::Warn("SteeringWheel on '{}': no wheel graphic (steeringWheel); the wheel stays centred", gameObject().name);
        return;
    }
    GameObject& go = graphic->gameObject();
    wheelRect = Ref<ui::RectTransform>(go.GetComponent<ui::RectTransform>());
    canvasGroup = Ref<ui::CanvasGroup>(go.GetComponent<ui::CanvasGroup>());
    if (!canvasGroup) {
        Log::Warn("SteeringWheel on '{}': the wheel graphic '{}' has no CanvasGroup; adding one", gameObject().name, go.name);
        canvasGroup = Ref<ui::CanvasGroup>(go.AddComponent<ui::CanvasGroup>());
    }
    if (ui::RectTransform* rt = wheelRect.get(); rt != nullptr && (rt->pivot.x != 0.5f || rt->pivot.y != 0.5f))
        Log::Warn("SteeringWheel on '{}': the wheel graphic's pivot is ({}, {}), not its centre; it turns about that point",
                  gameObject().name, rt->pivot.x, rt->pivot.y);
    // The first centre is taken before any press can arrive; later presses and frames take it
    // again.
    refreshCenter();
    canvasGroup->alpha = defaultAlpha;
    SetupListeners();
}

// Each call adds another set of four hooks, so it should run once per graphic; Start already does
// so.
void SteeringWheel::SetupListeners() {
    ui::Image* graphic = steeringWheel.get();
    if (graphic == nullptr) return;
    GameObject& go = graphic->gameObject();
    eventTrigger = Ref<ui::EventTrigger>(go.GetComponent<ui::EventTrigger>());
    if (!eventTrigger) {
        Log::Warn("SteeringWheel on '{}': the wheel graphic '{}' has no EventTrigger; adding one", gameObject().name, go.name);
        eventTrigger = Ref<ui::EventTrigger>(go.AddComponent<ui::EventTrigger>());
    }
    // The hooks live on the graphic's object, which may outlive this component: a checked handle.
    Ref<SteeringWheel> self(this);
    using ui::EventTriggerType;
    eventTrigger->AddListener(EventTriggerType::PointerDown, [self](ui::PointerEventData& d) {
        if (SteeringWheel* w = self.get()) w->onPointerDown(d);
    });
    eventTrigger->AddListener(EventTriggerType::Drag, [self](ui::PointerEventData& d) {
        if (SteeringWheel* w = self.get()) w->onDrag(d);
    });
    eventTrigger->AddListener(EventTriggerType::EndDrag, [self](ui::PointerEventData& d) {
        if (SteeringWheel* w = self.get()) w->onEndDrag(d);
    });
    // A press that ends without a drag gets no end of drag: release on pointer up too.
    eventTrigger->AddListener(EventTriggerType::PointerUp, [self](ui::PointerEventData& d) {
        if (SteeringWheel* w = self.get()) w->onPointerUp(d);
    });
}

void SteeringWheel::onPointerDown(ui::PointerEventData& d) {
    d.Use();
    refreshCenter();
    isHold = true;
    touchPos = d.position;
    // Measuring from the grab point keeps the wheel from jumping: a grab at 90 degrees turns
    // nothing until the finger moves away from 90.
    wheelTempAngle = FingerAngle(wheelCenter, touchPos);
}

void SteeringWheel::onDrag(ui::PointerEventData& d) {
    d.Use();
    // Several drags within one frame collapse into the last position, which Update then reads.
    touchPos = d.position;
}

// Both release hooks may fire for one gesture; clearing the flag twice is harmless, and Update
// does the unwinding.
void SteeringWheel::onEndDrag(ui::PointerEventData&) { isHold = false; }

void SteeringWheel::onPointerUp(ui::PointerEventData&) { isHold = false; }

void SteeringWheel::Update() {
    refreshCenter();
    const float limit = effectiveMaxAngle();
    if (!isHold) {
        if (ui::CanvasGroup* g = canvasGroup.get()) g->alpha = defaultAlpha;
        if (!Approximately(wheelAngle, 0.0f)) {
            // Without this snap the wheel would swing around zero: at 10 per frame, 25 goes to 15,
            // 5, then straight to 0 instead of -5.
            if (std::fabs(wheelFreeSpeed) > std::fabs(wheelAngle)) {
                // Snaps to centre; the graphic is turned on the next frame.
                wheelAngle = 0.0f;
                publish();
                return;
            }
            if (wheelAngle > 0.0f) wheelAngle -= wheelFreeSpeed;
            else wheelAngle += wheelFreeSpeed;
        }
    } else if (Interactable) {
        if (ui::CanvasGroup* g = canvasGroup.get()) g->alpha = activeAlpha;
        wheelNewAngle = FingerAngle(wheelCenter, touchPos);
        // Close to the centre a tiny movement swings the finger angle widely, so such turns are
        // ignored.
        if (Vector2::Distance(wheelCenter, touchPos) > centerDeadZoneRadius) {
            const float delta = wheelNewAngle - wheelTempAngle;
            // Clockwise means a growing angle on the right (80 to 90 adds 10) but a shrinking one
            // on the left (90 to 80 also adds 10).
            if (touchPos.x > wheelCenter.x) wheelAngle += delta;
            else wheelAngle -= delta;
        }
        // Excess turn past the stop is discarded, so turning back responds at once.
        if (wheelAngle > limit) wheelAngle = limit;
        else if (wheelAngle < -limit) wheelAngle = -limit;
        // Advances inside the dead zone too; otherwise the turn skipped there would be applied in
        // one jump on leaving it.
        wheelTempAngle = wheelNewAngle;
    }
    // wheelAngle counts clockwise as positive and the z rotation counts the other way, hence the
    // minus sign.
    if (ui::RectTransform* rt = wheelRect.get()) rt->transform().setEulerAngles({0.0f, 0.0f, -wheelAngle});
    publish();
}

void SteeringWheel::publish() {
    if (control_.registered()) control_.SetAxis("Horizontal", GetInput());
}

void SteeringWheel::OnDisable() {
    // A hidden wheel gets no pointer up: let go, and stop steering through the touch control.
    isHold = false;
    // wheelAngle is kept, so a wheel shown again unwinds from where it was hidden.
    control_.Release();
}

}  // namespace lap::game
