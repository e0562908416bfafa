/*
 * Prices and applies the body and tire textures, with each lookup by index passing through
 * validIndex so that both lists share one fallback rule.
 */
#include "game/menu/Details.h"

namespace lap::game {

namespace {

int validIndex(const std::vector<CustomizeTexture>& list, int select) {
    if (list.empty()) return -1;
    return (select >= 0 && select < static_cast<int>(list.size())) ? select : 0;
}

int32_t priceOf(const std::vector<CustomizeTexture>& list, int select) {
    const int i = validIndex(list, select);
    if (i < 0) return 0;
    const CustomizeTexture& t = list[static_cast<size_t>(i)];
    // Ownership overrides the stored price, which stays unchanged in the list.
    return t.bought ? 0 : t.price;
}

void apply(const MaterialPtr& mat, const std::vector<CustomizeTexture>& list, int select) {
    const int i = validIndex(list, select);
    if (mat == nullptr || i < 0) return;
    mat->SetTexture("_MainTex", list[static_cast<size_t>(i)].mTexture);
}

}  // namespace

void Details::SetTextureDefaultValue(int price) {
    targetPrice = price;
    // Dividing first drops the remainder before multiplying: a price of 999 gives steps of 199, so
    // texture 2 costs 398, not 399. Starting at 1 leaves texture 0 alone and skips an empty list.
    for (size_t i = 1; i < bodyTextures.size(); ++i) bodyTextures[i].price = static_cast<int32_t>(i) * (price / 5);
    for (size_t j = 1; j < tireTextures.size(); ++j) tireTextures[j].price = static_cast<int32_t>(j) * (price / 10);
}

// Changes the material only; bodyCurrentText is not updated here.
void Details::BodyChangeTextures(int select) { apply(bodyMat, bodyTextures, select); }
void Details::TireChangeTextures(int select) { apply(tireMat, tireTextures, select); }

int Details::ValidBody(int select) const { return validIndex(bodyTextures, select); }
int Details::ValidTire(int select) const { return validIndex(tireTextures, select); }
int32_t Details::BodyPrice(int select) const { return priceOf(bodyTextures, select); }
int32_t Details::TirePrice(int select) const { return priceOf(tireTextures, select); }

}  // namespace lap::game
