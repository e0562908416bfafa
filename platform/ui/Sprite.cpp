/*
 * Makes sprites from a texture, turning down input that has nothing to show.
 */
#include "platform/ui/Sprite.h"

namespace lap::ui {

std::shared_ptr<Sprite> Sprite::Create(ImagePtr texture) {
    if (!texture || texture->empty()) return nullptr;
    // The size is read here because the move below empties the pointer.
    const Rect r{0.0f, 0.0f, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    return Create(std::move(texture), r);
}

std::shared_ptr<Sprite> Sprite::Create(ImagePtr texture, const Rect& rect, SpriteBorder border) {
    // Written as negated comparisons so a NaN size is refused too.
    if (!texture || texture->empty() || !(rect.width > 0.0f) || !(rect.height > 0.0f)) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->texture = std::move(texture);
    s->rect = rect;
    s->border = border;
    return s;
}

}  // namespace lap::ui
