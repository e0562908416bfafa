/*
 * Looks up a graphic's layout and canvas through its object, and eases its state tint over time.
 */
#include "platform/ui/Graphic.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace lap::ui {

RectTransform* Graphic::rectTransform() const { return gameObject().GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const {
    const RectTransform* rt = rectTransform();
    return rt != nullptr ? rt->canvas() : nullptr;
}

bool Graphic::HitTest(Vector2 screenPoint) const {
    const RectTransform* rt = rectTransform();
    return rt != nullptr && rt->ContainsScreenPoint(screenPoint, hitSlop);
}

void Graphic::CrossFadeTint(const Color& target, float duration) {
    // Repeating the current target each frame doesn't restart the fade.
    if (target == tintTo_) return;
    if (!(duration > 0.0f)) {
        SetTintImmediate(target);
        return;
    }
    // Starts from the tint shown now, so interrupting a fade causes no jump.
    tintFrom_ = tint_;
    tintTo_ = target;
    tintTime_ = 0.0f;
    tintDuration_ = duration;
}

void Graphic::SetTintImmediate(const Color& c) {
    tint_ = tintFrom_ = tintTo_ = c;
    tintTime_ = tintDuration_ = 0.0f;
}

void Graphic::TickTint(float dt) {
    if (tintDuration_ <= 0.0f) return;
    tintTime_ += std::max(dt, 0.0f);
    const float t = std::min(tintTime_ / tintDuration_, 1.0f);
    // Fading red from 1 to 0.5 over 0.2 s gives t = 0.25 and 0.875 after 0.05 s. Zero duration
    // then marks the fade finished.
    tint_ = {tintFrom_.r + (tintTo_.r - tintFrom_.r) * t, tintFrom_.g + (tintTo_.g - tintFrom_.g) * t,
             tintFrom_.b + (tintTo_.b - tintFrom_.b) * t, tintFrom_.a + (tintTo_.a - tintFrom_.a) * t};
    if (t >= 1.0f) tintDuration_ = 0.0f;
}

}  // namespace lap::ui
