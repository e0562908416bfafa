/*
 * Numbers materials and maps property names such as "_Color" to their plain fields. Setters and
 * getters compare the name with the ones they know; any other name is logged and otherwise
 * ignored.
 */
#include "platform/render/Material.h"

#include "platform/core/Log.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>

namespace lap {

namespace {
uint32_t nextMaterialId() {
    static std::atomic<uint32_t> next{1};
    // fetch_add returns the old value, so ids start at 1, and materials made on different threads
    // get different ones.
    return next.fetch_add(1);
}

void warnUnknown(std::string_view property) {
    static std::mutex m;
    static std::set<std::string, std::less<>> warned;
    // The set is shared by all materials and threads. Each unknown name is logged once, so a wrong
    // name used every frame does not flood the log.
    std::lock_guard<std::mutex> lock(m);
    if (warned.find(property) != warned.end()) return;
    warned.emplace(property);
    Log::Warn("Material: unknown property \"{}\" ignored", property);
}
}  // namespace

Material::Material() : id_(nextMaterialId()) {}

Material::Material(MaterialKind k, Color c, std::string n) : name(std::move(n)), kind(k), color(c), id_(nextMaterialId()) {}

std::shared_ptr<Material> Material::Create(MaterialKind k, Color c, std::string n) {
    return std::make_shared<Material>(k, c, std::move(n));
}

void Material::SetTexture(std::string_view property, TexturePtr texture) {
    if (property == "_MainTex") {
        mainTexture = std::move(texture);
        return;
    }
    warnUnknown(property);
}

TexturePtr Material::GetTexture(std::string_view property) const {
    if (property == "_MainTex") return mainTexture;
    warnUnknown(property);
    // An unknown name reads as null here, as a clear colour in GetColor and as 0 in GetFloat.
    return nullptr;
}

void Material::SetColor(std::string_view property, const Color& c) {
    if (property == "_Color") color = c;
    else if (property == "_EmissionColor") emissionColor = c;
    else warnUnknown(property);
}

Color Material::GetColor(std::string_view property) const {
    if (property == "_Color") return color;
    if (property == "_EmissionColor") return emissionColor;
    warnUnknown(property);
    return Color::clear();
}

void Material::SetFloat(std::string_view property, float v) {
    if (property == "_Glossiness") smoothness = v;
    else if (property == "_Emission") emissionIntensity = v;
    else warnUnknown(property);
}

float Material::GetFloat(std::string_view property) const {
    if (property == "_Glossiness") return smoothness;
    if (property == "_Emission") return emissionIntensity;
    warnUnknown(property);
    return 0.0f;
}

// Asks without logging a warning. A property added to the setters and getters must be added here
// too.
bool Material::HasProperty(std::string_view p) const {
    return p == "_MainTex" || p == "_Color" || p == "_EmissionColor" || p == "_Glossiness" || p == "_Emission";
}

}  // namespace lap
