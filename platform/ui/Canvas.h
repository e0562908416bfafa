#pragma once
// Canvas: the root of a screen-space UI tree. Put it on a ROOT object (no parent); UI objects
// are its descendants, each with a RectTransform. Panels are shown and hidden with SetActive and
// found by name like any object.
//
// Scaling: authored on a 1920x1080 reference canvas. With a screen of W x H device pixels the
// scale s (device px per reference px) is, by `screenMatchMode`:
//   Shrink (default)       s = min(W / refW, H / refH)   - everything fits; spare room at the sides
//   Expand                 s = max(W / refW, H / refH)
//   MatchWidthOrHeight     s = 2^lerp(log2(W / refW), log2(H / refH), matchWidthOrHeight)
//   (scaleMode ConstantPixelSize: s = scaleFactor)
// The canvas rect is (W / s) x (H / s) reference px, so anchors reach the real screen corners
// (HUD clusters) while fixed-size boxes keep their reference size. `useSafeArea` lays the
// children out in the safe rect of the screen (UiSystem::SetSafeArea) instead of the full screen.
//
// Draw and hit order: canvases by sortingOrder (higher on top; equal orders by creation),
// within a canvas depth-first in sibling order (later siblings on top).
// Layout writes the canvas Transform: position (W/2, H/2, 0) (the centre of its layout rect),
// no rotation, scale (s, s, 1). Main thread only.
#include "platform/core/Rect.h"
#include "platform/core/Vector2.h"
#include "platform/scene/Component.h"

#include <cstdint>
#include <vector>

namespace lap::ui {

class RectTransform;

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class ScreenMatchMode { Shrink, Expand, MatchWidthOrHeight };

class Canvas final : public Component {
public:
    int sortingOrder = 0;
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{1920.0f, 1080.0f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Shrink;
    float matchWidthOrHeight = 0.0f;  // 0 matches width, 1 height (MatchWidthOrHeight only)
    float scaleFactor = 1.0f;         // ConstantPixelSize only
    bool pixelPerfect = true;         // snap unrotated rect edges and glyphs to device pixels
    bool useSafeArea = false;

    // s for a screen of width x height device pixels (pure: no layout needed). A zero or
    // negative screen or reference size gives 1.
    float ComputeScale(float width, float height) const;
    // Scale of the last layout (1 before the first).
    float scale() const { return scale_; }
    // Size of the canvas rect in reference px after the last layout.
    Vector2 size() const { return size_; }
    RectTransform* rectTransform() const;
    // Creation sequence number (tie-break of equal sorting orders).
    uint64_t creationIndex() const { return creationIndex_; }

    // Lays out every canvas now with the current UiSystem's screen (or 1920x1080 when there is
    // no UiSystem): for code and tests that read rects right after building or moving widgets.
    static void ForceUpdateCanvases();

    // Internal: set by the layout pass.
    void setLayoutResult(float scale, Vector2 size) {
        scale_ = scale;
        size_ = size;
    }
    // Every enabled canvas on an active object, in enable order.
    static const std::vector<Canvas*>& all();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    float scale_ = 1.0f;
    Vector2 size_{1920.0f, 1080.0f};
    uint64_t creationIndex_ = 0;
};

}  // namespace lap::ui
