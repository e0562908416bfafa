#pragma once
// The renderer's shaders and their variants. Sources carry no #version line: the loader puts
// "#version 330 core" or "#version 300 es" (with default precisions) in front, then the quality
// and feature #defines. The sources stay within GLSL ES 3.00: float literals, no
// layout(binding=), no uniform initialisers, outputs as layout(location=0) out.
#include "platform/render/Material.h"
#include "platform/render/QualitySettings.h"

#include <string>

namespace lap::gl {

enum class ShaderFamily {
    Mesh,          // every material kind (variant: kind, textured, shadowed)
    Depth,         // sun shadow map
    Sky,           // full-screen gradient + sun, at the far plane
    Particle,      // camera-facing quads and car blob shadows
    BlurPass,      // one direction of the separable blur
    BlurComposite, // the blurred picture, tinted and darkened
    Ui,            // screen-space UI draw list
    UiWorld,       // 3D text of the UI draw list
};

struct ShaderVariant {
    ShaderFamily family = ShaderFamily::Mesh;
    MaterialKind kind = MaterialKind::LitOpaque;
    bool textured = false;
    bool shadowed = false;
    bool glossy = false;  // the material's specular reaches QualityLevel::specularFloor
};

// Full vertex and fragment sources of a variant under a quality level.
std::string VertexSource(const ShaderVariant& v, const QualityLevel& q, bool es);
std::string FragmentSource(const ShaderVariant& v, const QualityLevel& q, bool es);

inline constexpr int kMaxShaderLights = 8;

}  // namespace lap::gl
