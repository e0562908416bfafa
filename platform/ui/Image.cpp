/*
 * Hit-tests images by shape and hands drawing to the painter.
 */
#include "platform/ui/Image.h"

#include "platform/ui/RectTransform.h"
#include "platform/ui/UiPainter.h"

namespace lap::ui {

Image::Image() = default;

bool Image::HitTest(Vector2 screenPoint) const {
    const RectTransform* rt = rectTransform();
    if (rt == nullptr) return false;
    if (shape != ShapeKind::Circle && shape != ShapeKind::Ring) return rt->ContainsScreenPoint(screenPoint, hitSlop);
    Vector2 l;
    if (!rt->ScreenToLocal(screenPoint, l)) return false;
    const Rect& r = rt->rect();
    const float rx = r.width * 0.5f + hitSlop, ry = r.height * 0.5f + hitSlop;
    if (!(rx > 0.0f) || !(ry > 0.0f)) return false;
    const Vector2 d = l - r.center();
    // Ellipse test around the centre: in a 100x50 rect without slop, offset (30, 15) gives 0.72
    // and hits, while the corner gives 2 and misses. A ring's hole also counts as a hit.
    return (d.x * d.x) / (rx * rx) + (d.y * d.y) / (ry * ry) <= 1.0f;
}

void Image::Paint(UiPainter& painter) const { painter.PaintImage(*this); }

}  // namespace lap::ui
