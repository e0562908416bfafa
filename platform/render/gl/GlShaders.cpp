/*
 * Keeps the GLSL stage bodies as strings and joins them into complete sources for a shader family,
 * material variant and quality level. A source is the version header, the defines, the shared
 * uniform blocks and helpers where used, then the stage body; the header must stay first because
 * GLSL wants the version line ahead of other code. The defines switch parts of the mesh stages on
 * and off, including their in and out variables, so both stages of a program must be built from
 * the same arguments. The uniform blocks must match the structures the CPU fills.
 */
#include "platform/render/gl/GlShaders.h"

#include <algorithm>

namespace lap::gl {

namespace {

// Shared by every stage that draws the 3D scene. Colours arrive linear (decoded on the CPU).
const char* kFrameBlock = R"GLSL(
layout(std140) uniform PerFrame {
    mat4 uViewProj;
    mat4 uInvViewProj;
    mat4 uShadowMat;     // world -> shadow map [0,1]^3
    vec4 uCameraPos;     // xyz, w = time
    vec4 uSunDir;        // xyz toward the sun, w = shadow map on
    vec4 uSunColor;      // rgb, w = sun size
    vec4 uSkyTop;
    vec4 uSkyHorizon;
    vec4 uSkyGround;
    vec4 uAmbSky;
    vec4 uAmbGround;
    vec4 uFog;           // rgb fog colour, w density (1/m)
    vec4 uParams;        // x exposure, y fog from sky, z fog on, w shadow texel (m)
    vec4 uShadowInfo;    // xyz centre of the covered sphere, w radius
    vec4 uShadowTexel;   // x 1/resolution
    vec4 uLightCount;    // x count
    vec4 uLightPos[8];   // xyz, w range
    vec4 uLightCol[8];   // rgb, w cos(half angle) (-2 for point lights)
    vec4 uLightDir[8];   // xyz, the way a spot shines
};
layout(std140) uniform PerDraw {
    mat4 uModel;
    vec4 uTint;          // linear rgb, a opacity
    vec4 uEmission;      // linear rgb
    vec4 uUvST;          // xy scale, zw offset
    vec4 uMat;           // x smoothness, y specular, z vertex colours on
};

vec3 skyColour(vec3 d) {
    float y = d.y;
    vec3 above = mix(uSkyHorizon.rgb, uSkyTop.rgb, pow(clamp(y, 0.0, 1.0), 0.42));
    vec3 below = mix(uSkyHorizon.rgb, uSkyGround.rgb, clamp(-y * 6.0, 0.0, 1.0));
    vec3 c = y >= 0.0 ? above : below;
    // Warm haze toward the sun, strongest at the horizon.
    float s = max(dot(d, uSunDir.xyz), 0.0);
    return c + uSunColor.rgb * (pow(s, 6.0) * 0.22 * (1.0 - clamp(abs(y) * 2.0, 0.0, 1.0)));
}

float fogFactor(float dist) {
    float k = dist * uFog.w;
    return uParams.z > 0.5 ? 1.0 - exp(-k * k) : 0.0;
}

vec3 fogColour(vec3 viewDir) {
    return uParams.y > 0.5 ? skyColour(viewDir) : uFog.rgb;
}

// Fitted filmic curve, then the display encoding (inverse of the c*c decode).
// A little extra saturation afterwards: the curve flattens colour toward white.
vec3 tonemap(vec3 c) {
    c = max(c * uParams.x, vec3(0.0));
    vec3 t = (c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14);
    float l = dot(t, vec3(0.2126, 0.7152, 0.0722));
    t = mix(vec3(l), t, 1.18);
    return sqrt(clamp(t, 0.0, 1.0));
}
)GLSL";

// Positions are invariant in the mesh and depth programs, and computed by the same expression
// (model, then view-projection): the depth pre-pass and the shading pass must agree to the bit.
const char* kMeshVs = R"GLSL(
invariant gl_Position;
in vec3 aPosition;
in vec4 aNormal;
in vec2 aUv;
in vec4 aColor;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
#ifdef VERTEX_LIGHT
out vec3 vLight;
#endif
#ifdef VERTEX_FOG
out vec4 vFog;
#endif
void main() {
    vec4 w = uModel * vec4(aPosition, 1.0);
    vWorld = w.xyz;
    vec3 n = mat3(uModel) * aNormal.xyz;
    float nl = length(n);
    vNormal = nl > 1e-6 ? n / nl : vec3(0.0, 1.0, 0.0);
    vUv = aUv * uUvST.xy + uUvST.zw;
    vec4 c = aColor;
    c.rgb = uMat.z > 0.5 ? c.rgb * c.rgb : vec3(1.0);
    vColor = c;
#ifdef VERTEX_LIGHT
    float ndl = max(dot(vNormal, uSunDir.xyz), 0.0);
    vec3 amb = mix(uAmbGround.rgb, uAmbSky.rgb, vNormal.y * 0.5 + 0.5) * c.a;
    vLight = amb + uSunColor.rgb * ndl * mix(1.0, c.a, 0.5);
#endif
#ifdef VERTEX_FOG
    vec3 toEye = w.xyz - uCameraPos.xyz;
    float d = length(toEye);
    vFog = vec4(fogColour(toEye / max(d, 1e-4)), fogFactor(d));
#endif
    gl_Position = uViewProj * w;
}
)GLSL";

// Lights in linear space, then adds fog and tonemaps. The shadow lookup moves 1.5 shadow texels
// along the normal against self-shadowing, treats points outside the map as lit and fades to lit
// over the last fifth of the covered radius. A light's falloff reaches zero at its range: with
// range 2 and distance 1, x is 0.75 and the result 0.5625 / 2, about 0.28. Additive output has
// alpha 0, so premultiplied blending adds it; transparent colour is multiplied by alpha after
// tonemapping to suit the same blend.
const char* kMeshFs = R"GLSL(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
#ifdef VERTEX_LIGHT
in vec3 vLight;
#endif
#ifdef VERTEX_FOG
in vec4 vFog;
#endif
uniform sampler2D uTex;
#ifdef SHADOWED
uniform highp sampler2DShadow uShadowMap;
#endif
layout(location = 0) out vec4 oColor;

#ifdef SHADOWED
float shadowTerm(vec3 world, vec3 n) {
    vec3 p = world + n * (uParams.w * 1.5);
    // The sun's projection is orthographic: w is exactly 1, no divide.
    vec3 c = (uShadowMat * vec4(p, 1.0)).xyz;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
#if SHADOW_TAPS >= 4
    float o = uShadowTexel.x * 0.75;
    float sh = 0.25 * (texture(uShadowMap, c + vec3(-o, -o, 0.0)) + texture(uShadowMap, c + vec3(o, -o, 0.0)) +
                       texture(uShadowMap, c + vec3(-o, o, 0.0)) + texture(uShadowMap, c + vec3(o, o, 0.0)));
#else
    float sh = texture(uShadowMap, c);
#endif
    float edge = length(world - uShadowInfo.xyz) / uShadowInfo.w;
    return mix(sh, 1.0, smoothstep(0.8, 1.0, edge));
}
#endif

void main() {
    vec3 albedo = uTint.rgb * vColor.rgb;
    float alpha = uTint.a;
#ifdef TEXTURED
    vec4 t = texture(uTex, vUv);
    albedo *= t.rgb * t.rgb;
    alpha *= t.a;
#endif
    vec3 toEye = uCameraPos.xyz - vWorld;
    float dist = length(toEye);
    vec3 V = toEye / max(dist, 1e-4);
    vec3 col;
#if defined(KIND_UNLIT) || defined(KIND_ADDITIVE) || defined(KIND_EMISSIVE)
    col = albedo;
#elif defined(VERTEX_LIGHT)
    col = albedo * vLight;
#else
    vec3 N = normalize(vNormal);
    if (!gl_FrontFacing) N = -N;
    vec3 L = uSunDir.xyz;
    float ndl = max(dot(N, L), 0.0);
    float ao = vColor.a;
    float sh = 1.0;
#ifdef SHADOWED
    if (ndl > 0.0) sh = shadowTerm(vWorld, N);
#endif
    vec3 diffuse = mix(uAmbGround.rgb, uAmbSky.rgb, N.y * 0.5 + 0.5) * ao + uSunColor.rgb * (ndl * sh * mix(1.0, ao, 0.5));
    vec3 specular = vec3(0.0);
#ifdef SPECULAR
    float e = exp2(uMat.x * 10.0 + 1.0);
    vec3 H = normalize(L + V);
    specular = uSunColor.rgb * (uMat.y * (e + 8.0) / 25.1327 * pow(max(dot(N, H), 0.0), e) * ndl * sh);
#endif
    int count = int(uLightCount.x);
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (i >= count) break;
        vec3 d = uLightPos[i].xyz - vWorld;
        float r = length(d);
        vec3 l = d / max(r, 1e-4);
        float x = clamp(1.0 - (r * r) / (uLightPos[i].w * uLightPos[i].w), 0.0, 1.0);
        float att = x * x / (1.0 + r * r);
        if (uLightCol[i].w > -1.5) att *= smoothstep(uLightCol[i].w, uLightCol[i].w + 0.08, dot(-l, uLightDir[i].xyz));
        float nl = max(dot(N, l), 0.0);
        diffuse += uLightCol[i].rgb * (att * nl);
#ifdef SPECULAR
        specular += uLightCol[i].rgb * (uMat.y * att * nl * pow(max(dot(N, normalize(l + V)), 0.0), e) * 0.5);
#endif
    }
    col = albedo * diffuse + specular;
#ifdef KIND_PAINT
    float ndv = max(dot(N, V), 0.0);
    float fres = 0.04 + 0.96 * pow(1.0 - ndv, 5.0);
    vec3 refl = skyColour(reflect(-V, N)) * mix(0.55, 1.0, sh);
    col = mix(col, refl, clamp(fres * (0.3 + 0.7 * uMat.x), 0.0, 1.0)) + specular;
#endif
#endif
#ifdef VERTEX_FOG
    float f = vFog.a;
    vec3 fc = vFog.rgb;
#else
    float f = fogFactor(dist);
    vec3 fc = fogColour(-V);
#endif
#ifdef KIND_ADDITIVE
    oColor = vec4(tonemap(col + uEmission.rgb) * (alpha * (1.0 - f)), 0.0);
#else
    col = mix(col, fc, f) + uEmission.rgb * (1.0 - 0.3 * f);
#ifdef KIND_TRANSPARENT
    oColor = vec4(tonemap(col) * alpha, alpha);
#else
    oColor = vec4(tonemap(col), 1.0);
#endif
#endif
}
)GLSL";

// Serves both the shadow map and the pre-pass; uLightViewProj holds the sun's matrix or the
// camera's. PerDraw is repeated because this stage is built without kFrameBlock, and it must keep
// the same layout since both read the same buffer. Folding the two matrix steps into one would
// change the rounding and make the later depth test drop pixels.
const char* kDepthVs = R"GLSL(
invariant gl_Position;
in vec3 aPosition;
uniform mat4 uLightViewProj;
layout(std140) uniform PerDraw {
    mat4 uModel;
    vec4 uTint;
    vec4 uEmission;
    vec4 uUvST;
    vec4 uMat;
};
void main() {
    vec4 w = uModel * vec4(aPosition, 1.0);
    gl_Position = uLightViewProj * w;
}
)GLSL";

// Depth comes from rasterisation, so there is nothing to write. No texture is sampled, so a
// caster's texture alpha does not change its shadow.
const char* kDepthFs = R"GLSL(
void main() {}
)GLSL";

// Needs no vertex data: ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), one triangle that covers
// the screen without a diagonal seam. vUv runs from 0 to 1 over the visible part. z equals w, so
// the depth is 1.0, the far plane, which the sky's LEQUAL test relies on.
const char* kFullscreenVs = R"GLSL(
out vec2 vNdc;
out vec2 vUv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)GLSL";

// Unprojects the pixel's far-plane point and subtracts the camera position to get the view ray.
// The sun is a narrow lobe plus a wider glow, both scaled by the sun size in uSunColor.w, so size
// 0 removes them. They are added here and not in skyColour, which keeps the disc out of fog and
// paint reflections.
const char* kSkyFs = R"GLSL(
in vec2 vNdc;
in vec2 vUv;
layout(location = 0) out vec4 oColor;
void main() {
    vec4 w = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(w.xyz / w.w - uCameraPos.xyz);
    vec3 c = skyColour(dir);
    float s = max(dot(dir, uSunDir.xyz), 0.0);
    c += uSunColor.rgb * ((pow(s, 1400.0) * 30.0 + pow(s, 90.0) * 0.6) * uSunColor.w);
    oColor = vec4(tonemap(c), 1.0);
}
)GLSL";

// Positions are already in world space, so the per-draw matrix is not used. Fog scales all four
// channels of the premultiplied colour, which fades a particle out; scaling only rgb would leave a
// dark veil in the distance.
const char* kParticleVs = R"GLSL(
in vec3 aPosition;
in vec2 aUv;
in vec4 aColor;
out vec4 vColor;
out vec2 vUv;
void main() {
    float f = fogFactor(length(aPosition - uCameraPos.xyz));
    vColor = aColor * (1.0 - f);
    vUv = aUv;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)GLSL";

const char* kParticleFs = R"GLSL(
in vec4 vColor;
in vec2 vUv;
layout(location = 0) out vec4 oColor;
void main() {
    float r2 = dot(vUv, vUv);
    float a = clamp(1.0 - r2, 0.0, 1.0);
    oColor = vColor * a;
}
)GLSL";

// Blurs along one axis; a full blur takes a second draw with uStep on the other axis. The offsets
// fall between texels, so each fetch blends two of them and the source needs linear filtering. The
// weights add up to 1 (0.227 + 2 * 0.316 + 2 * 0.070), so brightness is kept.
const char* kBlurFs = R"GLSL(
in vec2 vNdc;
in vec2 vUv;
uniform sampler2D uTex;
uniform vec2 uStep;
layout(location = 0) out vec4 oColor;
void main() {
    vec3 c = texture(uTex, vUv).rgb * 0.2270270;
    c += (texture(uTex, vUv + uStep * 1.3846154).rgb + texture(uTex, vUv - uStep * 1.3846154).rgb) * 0.3162162;
    c += (texture(uTex, vUv + uStep * 3.2307692).rgb + texture(uTex, vUv - uStep * 3.2307692).rgb) * 0.0702703;
    oColor = vec4(c, 1.0);
}
)GLSL";

// Tints the image, then darkens it: an alpha of 0.25 in uTintDarken leaves 75 percent of the
// tinted colour. The source's own alpha is ignored and the output is opaque.
const char* kCompositeFs = R"GLSL(
in vec2 vNdc;
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uTintDarken;
layout(location = 0) out vec4 oColor;
void main() {
    oColor = vec4(texture(uTex, vUv).rgb * uTintDarken.rgb * (1.0 - uTintDarken.a), 1.0);
}
)GLSL";

// Takes positions in the units of uScreen with the origin at the top left and y pointing down,
// hence the flipped y. On a screen 800 wide, x = 200 becomes -0.5, and y = 0 becomes 1, the top
// edge. uScreen must not be zero.
const char* kUiVs = R"GLSL(
in vec2 aPosition;
in vec2 aUv;
in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)GLSL";

// For UI placed in the scene: positions are world coordinates already, so only the camera matrix
// is applied. The outputs must stay the same as in kUiVs because both are paired with kUiFs.
const char* kUiWorldVs = R"GLSL(
in vec3 aPosition;
in vec2 aUv;
in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)GLSL";

// Produces premultiplied colour. uStraight is set for textures whose rgb is not yet multiplied by
// alpha; setting it for a premultiplied one would darken its soft edges. vColor has to be
// premultiplied already, since its own alpha is not applied to its rgb here.
const char* kUiFs = R"GLSL(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform float uStraight;
layout(location = 0) out vec4 oColor;
void main() {
    vec4 t = texture(uTex, vUv);
    if (uStraight > 0.5) t.rgb *= t.a;
    oColor = t * vColor;
}
)GLSL";

// GLSL ES has no default precision for floats in fragment shaders, nor for shadow samplers, so
// they would not compile without these lines. Both stages get the same header, which also keeps
// the precision of shared uniforms equal between them.
std::string header(bool es) {
    if (es) return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
    return "#version 330 core\n";
}

// Turns a variant and a quality level into the switches the stage bodies test. The two numeric
// limits go to every family, the rest to Mesh alone. Variants that differ only in a flag the level
// ignores end up with the same text.
std::string defines(const ShaderVariant& v, const QualityLevel& q) {
    std::string d;
    auto def = [&](const std::string& s) { d += "#define " + s + "\n"; };
    // Clamped to the size of the light arrays, so the loop cannot index past them. The CPU caps
    // the light count by the same two limits; a limit of 0 leaves a loop that does not run.
    def("MAX_LIGHTS " + std::to_string(std::clamp(q.maxPointLights, 0, kMaxShaderLights)));
    // The shader only asks whether this is at least 4: values 1 to 3 give one lookup, and 4 or
    // more give four.
    def("SHADOW_TAPS " + std::to_string(std::max(1, q.shadowTaps)));
    if (v.family != ShaderFamily::Mesh) return d;
    switch (v.kind) {
        case MaterialKind::LitOpaque: def("KIND_LIT"); break;
        case MaterialKind::CarPaint: def("KIND_PAINT"); break;
        case MaterialKind::Unlit: def("KIND_UNLIT"); break;
        case MaterialKind::Transparent: def("KIND_TRANSPARENT"); break;
        case MaterialKind::Additive: def("KIND_ADDITIVE"); break;
        case MaterialKind::Emissive: def("KIND_EMISSIVE"); break;
    }
    // The kinds whose colour depends on lights. The other three output albedo directly, so shadow,
    // vertex-light and specular switches would bring them cost without effect.
    const bool lit = v.kind == MaterialKind::LitOpaque || v.kind == MaterialKind::CarPaint ||
                     v.kind == MaterialKind::Transparent;
    if (v.textured) def("TEXTURED");
    // The shadow map is read only on the per-pixel path. With per-vertex lighting, a lit material
    // gets ambient and sun alone, without shadows, point lights, highlights or paint reflections.
    if (lit && v.shadowed && q.perPixelLighting) def("SHADOWED");
    if (lit && !q.perPixelLighting) def("VERTEX_LIGHT");
    // Below the level's floor a material's highlight is too faint to pay for per pixel; paint
    // keeps its highlight and fresnel.
    const bool highlight = v.glossy || v.kind == MaterialKind::CarPaint || q.specularFloor <= 0.0f;
    if (lit && q.specular && q.perPixelLighting && highlight) def("SPECULAR");
    // Applies to unlit kinds too. Fog is then interpolated across each triangle, which is cheaper
    // but coarse on large ones near the camera.
    if (q.perVertexFog) def("VERTEX_FOG");
    return d;
}

}  // namespace

// Builds the vertex stage. The shared block goes ahead of the body because GLSL needs functions
// and uniforms declared before use. The sky and both blur families use the same full-screen
// triangle.
std::string VertexSource(const ShaderVariant& v, const QualityLevel& q, bool es) {
    std::string s = header(es) + defines(v, q);
    switch (v.family) {
        case ShaderFamily::Mesh: return s + kFrameBlock + kMeshVs;
        case ShaderFamily::Depth: return s + kDepthVs;
        case ShaderFamily::Sky: return s + kFrameBlock + kFullscreenVs;
        case ShaderFamily::Particle: return s + kFrameBlock + kParticleVs;
        case ShaderFamily::BlurPass:
        case ShaderFamily::BlurComposite: return s + kFullscreenVs;
        case ShaderFamily::Ui: return s + kUiVs;
        case ShaderFamily::UiWorld: return s + kFrameBlock + kUiWorldVs;
    }
    // Reached only when the family matches no case; the text then has no main function and cannot
    // link into a program.
    return s;
}

// Builds the matching fragment stage. The mesh and sky bodies call skyColour and tonemap, so they
// need the shared block in front; the particle, blur and UI bodies work from their inputs and own
// uniforms, so a body that starts to use a frame value must also get the block here.
std::string FragmentSource(const ShaderVariant& v, const QualityLevel& q, bool es) {
    std::string s = header(es) + defines(v, q);
    switch (v.family) {
        case ShaderFamily::Mesh: return s + kFrameBlock + kMeshFs;
        case ShaderFamily::Depth: return s + kDepthFs;
        case ShaderFamily::Sky: return s + kFrameBlock + kSkyFs;
        case ShaderFamily::Particle: return s + kParticleFs;
        case ShaderFamily::BlurPass: return s + kBlurFs;
        case ShaderFamily::BlurComposite: return s + kCompositeFs;
        case ShaderFamily::Ui:
        case ShaderFamily::UiWorld: return s + kUiFs;
    }
    return s;
}

}  // namespace lap::gl
