#pragma once
// Material: how a surface looks. An asset shared by renderers (MaterialPtr); changing a field
// changes every renderer that uses it (the garage repaints a car by setting its body material's
// main texture, and the race car shows it if it shares that material).
//
// Kinds (each a shader family; see the renderer's shader notes):
//   LitOpaque   sun (Lambert + Blinn-Phong by quality), hemispheric ambient x vertex AO, shadows, fog
//   CarPaint    LitOpaque + a Schlick fresnel reflection of the sky gradient and a sharper highlight
//   Unlit       colour x texture x vertex colour, fogged, no lighting
//   Transparent lit, alpha-blended (premultiplied), depth write off, drawn far to near (glass)
//   Additive    unlit, added to what is behind, depth write off (glows, light sprites)
//   Emissive    unlit colour + emission, takes only ~30 % of the fog (brake/reverse lights, lamps)
//
// Final colour (lit kinds) = light(albedo) + emission, with albedo = color x mainTexture(uv *
// mainTextureScale + mainTextureOffset) x vertex colour (when useVertexColor) and emission =
// emissionColor x emissionIntensity. Colours are sRGB-encoded as authored.
//
// Named properties, for scene data that addresses them by name: "_MainTex" (mainTexture),
// "_Color" (color), "_EmissionColor" (emissionColor), "_Glossiness" (smoothness), "_Emission"
// (emissionIntensity). An unknown name is ignored with one log line per name.
// Main thread only.
#include "platform/core/Color.h"
#include "platform/core/Vector2.h"
#include "platform/render/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lap {

enum class MaterialKind { LitOpaque, CarPaint, Unlit, Transparent, Additive, Emissive };

class Material {
public:
    Material();
    explicit Material(MaterialKind kind, Color color = Color::white(), std::string name = {});
    static std::shared_ptr<Material> Create(MaterialKind kind, Color color = Color::white(), std::string name = {});

    std::string name;
    MaterialKind kind = MaterialKind::LitOpaque;
    Color color = Color::white();            // albedo tint; alpha is opacity for Transparent
    TexturePtr mainTexture;                  // null: white
    Vector2 mainTextureScale{1.0f, 1.0f};
    Vector2 mainTextureOffset{0.0f, 0.0f};
    Color emissionColor = Color::black();
    float emissionIntensity = 1.0f;          // multiplies emissionColor (HDR: may exceed 1)
    float smoothness = 0.35f;                // 0 matte .. 1 mirror; sets the Blinn exponent
    float specular = 0.08f;                  // strength of the highlight, 0..1 (paint ~0.5)
    bool useVertexColor = true;              // multiply albedo by the mesh's vertex colours
    bool doubleSided = false;                // draw back faces too (foliage cards, banners)
    bool receiveShadows = true;
    // Opaque draws go in ascending order of this (0..3), each order by shader and material, then
    // front to back. 1 is for a large surface that mostly lies under others (the sea under the
    // land): what covers it is drawn first, so its hidden part fails the depth test unshaded.
    int opaqueOrder = 0;

    void SetTexture(std::string_view property, TexturePtr texture);
    TexturePtr GetTexture(std::string_view property) const;
    void SetColor(std::string_view property, const Color& c);
    Color GetColor(std::string_view property) const;
    void SetFloat(std::string_view property, float v);
    float GetFloat(std::string_view property) const;
    bool HasProperty(std::string_view property) const;

    // Blended kinds (Transparent, Additive) draw after opaque geometry, far to near.
    bool isTranslucent() const { return kind == MaterialKind::Transparent || kind == MaterialKind::Additive; }
    // Stable for this material's life: part of the draw sort key.
    uint32_t id() const { return id_; }

private:
    uint32_t id_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace lap
