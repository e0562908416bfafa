/*
 * Compares the menu's displayed car with the last one handled and, on a change, rebuilds the
 * swatch sprites from that car's texture lists.
 */
#include "game/menu/PaintSwatchView.h"

#include "game/menu/Details.h"
#include "game/menu/MainMenu.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"

namespace lap::game {

void PaintSwatchView::LateUpdate() {
    const MainMenu* m = menu.get();
    if (m == nullptr || m->DefCarNumber == shownCar_) return;
    // Recorded before the Details lookup, so a car without Details is not looked up again until
    // the display moves on.
    shownCar_ = m->DefCarNumber;
    const Details* d = m->DetailsOf(shownCar_);
    if (d == nullptr) return;
    const auto show = [this](const Ref<ui::Image>& img, const std::vector<CustomizeTexture>& list, size_t k, bool wheel) {
        ui::Image* p = img.get();
        // A swatch with no texture at its index keeps its previous picture.
        if (p == nullptr || k >= list.size() || !list[k].mTexture || !list[k].mTexture->image) return;
        const ImagePtr& tex = list[k].mTexture->image;
        p->sprite = ui::Sprite::Create(picture ? picture(tex, wheel) : tex);
    };
    for (size_t k = 0; k < body.size(); ++k) show(body[k], d->bodyTextures, k, false);
    for (size_t k = 0; k < tire.size(); ++k) show(tire[k], d->tireTextures, k, true);
}

}  // namespace lap::game
