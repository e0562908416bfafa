/*
 * Keeps the list of enabled canvases and works out the scale from reference units to device
 * pixels. Awake numbers each canvas and makes sure it has a RectTransform, while OnEnable and
 * OnDisable keep the list current. ForceUpdateCanvases leaves the layout itself to UiSystem.
 */
#include "platform/ui/Canvas.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace lap::ui {

namespace {
uint64_t gCanvasSequence = 0;
std::vector<Canvas*>& registry() {
    static std::vector<Canvas*> all;
    return all;
}
}  // namespace

const std::vector<Canvas*>& Canvas::all() { return registry(); }
void Canvas::OnEnable() { registry().push_back(this); }
void Canvas::OnDisable() { std::erase(registry(), this); }

void Canvas::Awake() {
    creationIndex_ = ++gCanvasSequence;
    if (gameObject().GetComponent<RectTransform>() == nullptr) gameObject().AddComponent<RectTransform>();
}

RectTransform* Canvas::rectTransform() const { return gameObject().GetComponent<RectTransform>(); }

float Canvas::ComputeScale(float width, float height) const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize)
        return (std::isfinite(scaleFactor) && scaleFactor > 0.0f) ? scaleFactor : 1.0f;
    // The negated comparisons also catch NaN sizes, which give 1 as well.
    if (!(width > 0.0f) || !(height > 0.0f) || !(referenceResolution.x > 0.0f) || !(referenceResolution.y > 0.0f))
        return 1.0f;
    const float sx = width / referenceResolution.x;
    const float sy = height / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Shrink: return std::min(sx, sy);
        case ScreenMatchMode::Expand: return std::max(sx, sy);
        case ScreenMatchMode::MatchWidthOrHeight: {
            const float t = std::clamp(std::isfinite(matchWidthOrHeight) ? matchWidthOrHeight : 0.0f, 0.0f, 1.0f);
            // Blending logarithms treats doubling and halving as equal steps: sx = 2, sy = 1 and t
            // = 0.5 give 2^0.5, about 1.41, where a plain average would give 1.5.
            const float lx = std::log2(sx), ly = std::log2(sy);
            return std::exp2(lx + (ly - lx) * t);
        }
    }
    return 1.0f;
}

void Canvas::ForceUpdateCanvases() { UiSystem::LayoutEverything(); }

}  // namespace lap::ui
