#pragma once
// Details: the paint shop of one garage car, a component on the car's model in the menu scene.
// It owns the car's three body textures and six tire textures with their prices and owned flags,
// and applies a texture by setting the main texture ("_MainTex") of the car's body or tire
// material.
//
// The materials are the car template's own (every copy of the template shares them), so what the
// garage applies is what the race car wears.
//
// Prices: SetTextureDefaultValue(P) sets body texture i (i >= 1) to i * (P / 5) and tire texture
// j (j >= 1) to j * (P / 10), integer division; texture 0 keeps the price it was given. A price
// is what a texture costs while it is not owned: an owned texture costs nothing (PriceOf).
//
// Indices outside the lists (only from damaged saved data) apply texture 0 instead, so a bad
// stored index never reaches past the list. Main thread only.
#include "platform/render/Material.h"
#include "platform/render/Texture.h"
#include "platform/scene/Behaviour.h"

#include <cstdint>
#include <vector>

namespace lap::game {

// One selectable texture.
struct CustomizeTexture {
    TexturePtr mTexture;  // applied as the material's main texture
    int32_t price = 0;    // money units; 0 once shown as owned
    bool bought = false;  // owned
};

class Details : public Behaviour {
public:
    MaterialPtr bodyMat;  // the car body's material
    MaterialPtr tireMat;  // the tires' material
    std::vector<CustomizeTexture> bodyTextures;  // three, index 0..2
    std::vector<CustomizeTexture> tireTextures;  // six, index 0..5
    int32_t targetPrice = 0;      // the car price the texture prices were computed from
    int32_t bodyCurrentText = 0;  // index of the body texture applied
    int32_t tireCurrentText = 0;  // index of the tire texture applied

    // targetPrice = price; prices textures 1 and up by the rule above.
    void SetTextureDefaultValue(int price);
    // Sets bodyMat's main texture to body texture `select` (texture 0 when out of range).
    void BodyChangeTextures(int select);
    // Sets tireMat's main texture to tire texture `select` (texture 0 when out of range).
    void TireChangeTextures(int select);

    // `select` when it is a valid index of the list, else 0 (an empty list gives -1).
    int ValidBody(int select) const;
    int ValidTire(int select) const;
    // What a texture costs now: 0 when owned, else its price. An index outside the list prices
    // texture 0 (the one shown instead); an empty list costs 0.
    int32_t BodyPrice(int select) const;
    int32_t TirePrice(int select) const;
};

}  // namespace lap::game
