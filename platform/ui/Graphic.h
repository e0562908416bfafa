#pragma once
// Graphic: a drawn UI element (Text, Image). Needs a RectTransform on its object (the UI builder
// functions add one) and a Canvas above it to be drawn or hit.
//   color          multiplies the element (vertex colour); alpha 0 still takes touches
//   raycastTarget  whether pointer hit testing sees this graphic (the top-most hit receives the
//                  pointer; a graphic that is not a target lets touches through)
//   hitSlop        grows the hit area by this many reference px on every side, without changing
//                  what is drawn (touch targets of at least 9 mm on small screens)
// A graphic draws and takes hits only while active in the hierarchy and enabled.
// Selectables tint their target graphic (stateTint, see Selectable.h); drawing multiplies
// color * stateTint * the alpha of the CanvasGroups above.
// Main thread only.
#include "platform/core/Color.h"
#include "platform/core/Vector2.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/PaintCache.h"

namespace lap::ui {

class Canvas;
class RectTransform;
class UiPainter;

class Graphic : public Behaviour {
public:
    ~Graphic() override = default;

    Color color = Color::white();
    bool raycastTarget = true;
    float hitSlop = 0.0f;

    RectTransform* rectTransform() const;
    Canvas* canvas() const;

    // True when the screen point (device px, y up, as laid out last) hits this graphic's area:
    // its rect grown by hitSlop; Image refines this for circles and rings.
    virtual bool HitTest(Vector2 screenPoint) const;

    // Selectable state colour, eased toward `target` over `duration` seconds of unscaled time.
    void CrossFadeTint(const Color& target, float duration);
    void SetTintImmediate(const Color& c);
    const Color& stateTint() const { return tint_; }
    // Advances the tint easing (UiSystem, once per frame).
    void TickTint(float unscaledDt);

    // Emits this graphic's geometry (UiSystem's draw pass).
    virtual void Paint(UiPainter& painter) const = 0;

private:
    friend class UiPainter;
    mutable PaintCache paintCache_;  // the last paint's triangles (UiPainter)
    Color tint_ = Color::white();
    Color tintFrom_ = Color::white();
    Color tintTo_ = Color::white();
    float tintTime_ = 0.0f;
    float tintDuration_ = 0.0f;
};

}  // namespace lap::ui
