/*
 * Stores what the layout pass computed for a UI object and answers geometry questions from it. The
 * setters only write anchors, pivot, offset and size; rect_ and m_ change in setLayoutResult
 * alone, so the queries keep describing the old placement until the next layout. Hit tests invert
 * the stored affine, while corners and bounds apply it forwards.
 */
#include "platform/ui/RectTransform.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace lap::ui {

void RectTransform::Awake() {}

void RectTransform::SetAnchoredBox(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivotAt) {
    anchorMin = anchor;
    anchorMax = anchor;
    pivot = pivotAt;
    anchoredPosition = position;
    sizeDelta = size;
}

void RectTransform::SetStretch(float left, float bottom, float right, float top) {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    pivot = {0.5f, 0.5f};
    // With left 10 and right 30 in a parent 200 wide, sizeDelta.x is -40 (width 160) and the
    // offset is -10, so the centre lies at 90 and the box spans 10 to 170.
    sizeDelta = {-(left + right), -(bottom + top)};
    anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

void RectTransform::setLayoutResult(const Rect& localRect, const float affine[6], Canvas* c, uint64_t frame) {
    rect_ = localRect;
    std::copy(affine, affine + 6, m_);
    if (canvas_.get() != c) canvas_ = Ref<Canvas>(c);
    layoutFrame_ = frame;
}

Vector2 RectTransform::LocalToScreen(Vector2 p) const {
    return {m_[0] * p.x + m_[2] * p.y + m_[4], m_[1] * p.x + m_[3] * p.y + m_[5]};
}

bool RectTransform::ScreenToLocal(Vector2 s, Vector2& local) const {
    const float det = m_[0] * m_[3] - m_[2] * m_[1];
    // Written as a negated test so that a NaN determinant is refused too; `local` is then left
    // untouched.
    if (!(std::fabs(det) > 1e-12f)) return false;
    const float dx = s.x - m_[4], dy = s.y - m_[5];
    local = {(m_[3] * dx - m_[2] * dy) / det, (-m_[1] * dx + m_[0] * dy) / det};
    return true;
}

void RectTransform::GetWorldCorners(Vector2 out[4]) const {
    const Rect& r = rect_;
    out[0] = LocalToScreen({r.xMin(), r.yMin()});
    out[1] = LocalToScreen({r.xMin(), r.yMax()});
    out[2] = LocalToScreen({r.xMax(), r.yMax()});
    out[3] = LocalToScreen({r.xMax(), r.yMin()});
}

Rect RectTransform::screenRect() const {
    Vector2 c[4];
    GetWorldCorners(c);
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    // Under rotation any corner can be the extreme one, so all four are compared.
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x);
        x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y);
        y1 = std::max(y1, c[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::ContainsScreenPoint(Vector2 p, float slop) const {
    Vector2 l;
    if (!ScreenToLocal(p, l)) return false;
    const Rect& r = rect_;
    return l.x >= r.xMin() - slop && l.x <= r.xMax() + slop && l.y >= r.yMin() - slop && l.y <= r.yMax() + slop;
}

// Length of the transformed x axis, which rotation does not alter: scale 2 turned by 90 degrees
// gives (0, 2), still 2. The y scale plays no part.
float RectTransform::screenScale() const { return std::sqrt(m_[0] * m_[0] + m_[1] * m_[1]); }

}  // namespace lap::ui
