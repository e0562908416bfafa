/*
 * Picks one scale, never above 1, then divides the box size by it so that the scaled extents match
 * the free space.
 */
#include "game/menu/FitFrame.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace lap::game {

void FitFrame::Fit() {
    auto* rt = GetComponent<ui::RectTransform>();
    Transform* parent = transform().parent();
    if (rt == nullptr || parent == nullptr) return;
    Vector2 size;
    if (auto* prt = parent->gameObject().GetComponent<ui::RectTransform>(); prt != nullptr && prt->layoutFrame() > 0) {
        size = {prt->rect().width, prt->rect().height};
    } else if (auto* canvas = parent->gameObject().GetComponent<ui::Canvas>()) {
        size = canvas->size();
    } else {
        return;
    }
    const float avail = size.y - reserveTop - reserveBottom;
    if (avail <= 1.0f || designHeight <= 1.0f || size.x <= 1.0f) return;
    // With 540 px free for a 1080 px design the scale is 0.5 and the box 1080 high; with 1200 free
    // the scale stays 1.
    scale_ = std::min(1.0f, avail / designHeight);
    rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
    rt->pivot = {0.5f, 0.5f};
    rt->sizeDelta = {size.x / scale_, avail / scale_};
    // Reserving 100 at the bottom only lifts the centre by 50.
    rt->anchoredPosition = {0.0f, 0.5f * (reserveBottom - reserveTop)};
    transform().setLocalScale({scale_, scale_, 1.0f});
}

}  // namespace lap::game
