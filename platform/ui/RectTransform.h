#pragma once
// RectTransform: the layout rectangle of a UI object, a component next to its Transform.
//
// Units are REFERENCE PIXELS of the canvas (1920x1080 reference; see Canvas.h). The parent's rect
// (its RectTransform, or the canvas) and the anchors give an anchor box:
//     anchorBoxMin = parentRect.min + parentRect.size * anchorMin
//     anchorBoxMax = parentRect.min + parentRect.size * anchorMax
//     size         = (anchorBoxMax - anchorBoxMin) + sizeDelta
//     pivotPos     = anchorBoxMin + (anchorBoxMax - anchorBoxMin) * pivot + anchoredPosition
// so equal anchors place a fixed-size box at a point (e.g. top-right corner: anchors (1, 1)),
// and anchors (0, 0)-(1, 1) with sizeDelta (-2m, -2m) stretch with a margin m.
// y is UP: (0, 0) is the bottom-left of the parent, (1, 1) its top-right.
//
// Layout (UiSystem, every frame before events and before drawing; or Canvas::ForceUpdateCanvases)
// writes the pivot position into the Transform's local position (x, y; z untouched) in the
// parent's pivot-relative space. A screen-space canvas sits at the screen centre scaled by its
// scale factor, so a UI object's Transform world position IS its pivot's position in device
// pixels on the screen (origin bottom-left, y up), and rotations/scales set on the Transform turn
// and scale the drawn widget and its hit area about the pivot.
//
// The results of the last layout are read with rect(), GetWorldCorners(), screenRect().
// Main thread only.
#include "platform/core/Rect.h"
#include "platform/core/Vector2.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <cstdint>
#include <typeinfo>
#include <vector>

namespace lap::ui {

class Canvas;
class CanvasGroup;
class Graphic;
class Selectable;

// The UI components on a RectTransform's object as the layout and draw passes last found them,
// with the object's component list they were found in (each component's address and dynamic
// type): the passes re-classify only when that list changed.
struct UiComponentCensus {
    std::vector<const Component*> components;
    std::vector<const std::type_info*> types;
    Selectable* selectable = nullptr;  // the first one (GetComponent<Selectable>)
    std::vector<Graphic*> graphics;    // in component order
    std::vector<CanvasGroup*> groups;
};

class RectTransform final : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0.0f, 0.0f};  // reference px, pivot relative to the anchor reference point
    Vector2 sizeDelta{100.0f, 100.0f};     // reference px

    // Convenience setters for the common placements.
    // A fixed-size box whose pivot sits at `anchor` of the parent, offset by `position`.
    void SetAnchoredBox(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivotAt);
    void SetAnchoredBox(Vector2 anchor, Vector2 position, Vector2 size) { SetAnchoredBox(anchor, position, size, anchor); }
    // Stretch over the parent, inset by left, bottom, right, top (reference px).
    void SetStretch(float left = 0.0f, float bottom = 0.0f, float right = 0.0f, float top = 0.0f);

    // --- results of the last layout -------------------------------------------------------
    // Own rect in local reference px relative to the pivot (x, y = -size * pivot).
    const Rect& rect() const { return rect_; }
    // Corners in screen device pixels (bottom-left origin, y up), counter-clockwise from the
    // bottom-left corner: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right (local names:
    // under rotation they follow the box).
    void GetWorldCorners(Vector2 out[4]) const;
    // Axis-aligned bounds of the corners, device px, y up.
    Rect screenRect() const;
    // Pivot position on screen, device px, y up (equals the Transform's world position x, y).
    Vector2 screenPivot() const { return {m_[4], m_[5]}; }
    // True when the screen point (device px, y up) falls inside the rect grown by `slop`
    // reference px on every side (works under rotation and scale).
    bool ContainsScreenPoint(Vector2 p, float slop = 0.0f) const;
    // Screen point (device px, y up) to local reference px relative to the pivot. False when the
    // transform is degenerate (a zero scale).
    bool ScreenToLocal(Vector2 screen, Vector2& local) const;
    Vector2 LocalToScreen(Vector2 local) const;
    // Device px per reference px along the local x axis (canvas scale times Transform scales).
    float screenScale() const;
    // The local -> screen affine of the last layout: x' = a[0]x + a[2]y + a[4], y' = a[1]x + a[3]y + a[5].
    const float* affine() const { return m_; }

    // The canvas this object was laid out under (null when not under an active canvas).
    Canvas* canvas() const { return canvas_.get(); }
    // Frame number of the layout that last placed this rect (0: never laid out).
    uint64_t layoutFrame() const { return layoutFrame_; }

    // Internal: set by the layout pass.
    void setLayoutResult(const Rect& localRect, const float affine[6], Canvas* canvas, uint64_t frame);
    // Internal: the layout and draw passes' record of this object's UI components.
    UiComponentCensus& census() const { return census_; }

protected:
    void Awake() override;

private:
    Rect rect_{-50.0f, -50.0f, 100.0f, 100.0f};
    // Local reference px -> screen px: x' = m0*x + m2*y + m4, y' = m1*x + m3*y + m5.
    float m_[6] = {1, 0, 0, 1, 0, 0};
    Ref<Canvas> canvas_;
    uint64_t layoutFrame_ = 0;
    mutable UiComponentCensus census_;
};

}  // namespace lap::ui
