/*
 * Builds a car design's paint and wheel textures on the first request and hands out the same set
 * afterwards. Painting a car finds its body and tyre materials by object path, reads the stored
 * choices under the car's name and swaps each material's main texture. A car lacking one of the
 * two materials still gets the other painted.
 */
#include "content/cars/CarSkins.h"

#include "content/textures/ProceduralTextures.h"
#include "game/state/Keys.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"

#include <map>
#include <string>
#include <string_view>

namespace lap::content {

namespace {

// Null also when the object exists without a renderer: AddRenderer in the car templates adds none
// for an empty mesh.
MaterialPtr materialAt(GameObject& car, std::string_view path) {
    Transform* t = car.transform().Find(path);
    if (t == nullptr) return nullptr;
    auto* r = t->gameObject().GetComponent<MeshRenderer>();
    return r != nullptr ? r->material() : nullptr;
}

// With six tyre textures, 5 gives the last one, while 6 or -1 falls back to 0.
template <size_t N>
const TexturePtr& pick(const std::array<TexturePtr, N>& list, int index) {
    return list[index >= 0 && static_cast<size_t>(index) < N ? static_cast<size_t>(index) : 0];
}

}  // namespace

const CarSkins& CarSkins::For(const CarData& car, int designIndex) {
    // Map entries stay in place on insertion, so references returned earlier remain valid as other
    // designs are added.
    static std::map<std::string, CarSkins> cache;
    // The colours are not part of the key: the first call for an id and index fixes them.
    const std::string key = car.id + "#" + std::to_string(designIndex);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    CarSkins s;
    const auto bodies = ProceduralTextures::BodyDesigns(designIndex, car.body.color, car.body.secondColor);
    for (size_t i = 0; i < s.body.size(); ++i)
        s.body[i] = std::make_shared<Texture>(ProceduralTextures::Body(bodies[i]), car.id + " body " + std::to_string(i));
    const auto wheels = ProceduralTextures::WheelDesigns(designIndex);
    for (size_t i = 0; i < s.tire.size(); ++i)
        s.tire[i] = std::make_shared<Texture>(ProceduralTextures::Wheel(wheels[i]), car.id + " wheel " + std::to_string(i));
    return cache.emplace(key, std::move(s)).first->second;
}

MaterialPtr BodyMaterial(GameObject& car) { return materialAt(car, "Body"); }
// BuildCar gives all four tyres one wheel material, so the front left stands for the rest.
MaterialPtr TyreMaterial(GameObject& car) { return materialAt(car, "WheelFL/Tyre"); }

void ApplyStoredPaint(GameObject& car, const CarData& data, int designIndex) {
    const CarSkins& skins = CarSkins::For(data, designIndex);
    if (MaterialPtr body = BodyMaterial(car)) body->mainTexture = pick(skins.body, game::Keys::BodyTexture(data.Name).get());
    if (MaterialPtr tyre = TyreMaterial(car)) tyre->mainTexture = pick(skins.tire, game::Keys::TireTexture(data.Name).get());
}

}  // namespace lap::content
