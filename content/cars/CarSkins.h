#pragma once
// The paint and wheel textures a car's paint shop offers, and putting a car's stored choice on it.
//
// The garage shows these textures on its cars; the race car shares its template's body and tyre
// materials with the garage car, so a choice made in the menu is already on it. A race started
// straight from the command line never passes the menu, and ApplyStoredPaint does there what the
// menu's start does for every car.
#include "content/cars/CarData.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"

#include <array>

namespace lap {
class GameObject;
}

namespace lap::content {

struct CarSkins {
    std::array<TexturePtr, 3> body;
    std::array<TexturePtr, 6> tire;

    // Made once per car design (`designIndex` = its place in its garage list) and kept for the
    // process, so every garage and race copy shows the same Texture objects. Main thread only.
    static const CarSkins& For(const CarData& car, int designIndex);
};

// The body and tyre materials of a car made from the templates; null when the car lacks one.
MaterialPtr BodyMaterial(GameObject& car);
MaterialPtr TyreMaterial(GameObject& car);

// Puts the stored body and tyre texture of garage car `designIndex` (its name's "bodyTexture" and
// "tireTexture" keys) on `car`. A stored index outside the lists shows texture 0; nothing is
// written to the store.
void ApplyStoredPaint(GameObject& car, const CarData& data, int designIndex);

}  // namespace lap::content
