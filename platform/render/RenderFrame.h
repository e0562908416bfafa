#pragma once
// RenderFrame: one frame as the render system hands it to a backend: the camera, the environment,
// culled and sorted draw items, lights, expanded particle quads, the blur and the UI draw list.
// Everything is gathered and decided here on the CPU (culling, sorting, shadow fitting, particle
// expansion), so the headless backend sees exactly what the GL backend would draw.
//
// The spans point into the render system's buffers and stay valid until the next frame is
// gathered. Matrices: engine world space; view/proj already give GL clip space.
// Main thread only.
#include "platform/core/Color.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Mesh.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"

#include <cstdint>
#include <span>

namespace lap {
namespace ui {
struct UiDrawList;
}

struct FrameCamera {
    const Camera* camera = nullptr;  // null: nothing but the UI is drawn
    Matrix4x4 view, proj, viewProj;
    Vector3 position, forward{0, 0, 1}, right{1, 0, 0}, up{0, 1, 0};
    float fovY = 60.0f, nearPlane = 0.3f, farPlane = 1000.0f, aspect = 16.0f / 9.0f;
    CameraClearFlags clear = CameraClearFlags::Skybox;
    Color background;
};

struct FrameEnvironment {
    Color skyTop, skyHorizon, skyGround;
    Vector3 sunDirection{0, -1, 0};  // unit, the way the light travels
    Color sunColor;                  // colour x intensity
    float sunSize = 1.0f;
    Color ambientSky, ambientGround; // x ambientIntensity
    bool fog = true;
    bool fogFromSky = true;
    Color fogColor;
    float fogDensity = 0.002f;
    float exposure = 1.0f;
};

struct FrameShadow {
    bool enabled = false;            // a dynamic sun map this frame
    bool blobs = false;              // low: dark blobs under the casters instead
    Matrix4x4 view, proj, viewProj;  // world -> shadow clip (texel-snapped)
    Vector3 center;                  // centre of the covered sphere (m)
    float radius = 30.0f;            // m
    int resolution = 1024;
    int taps = 1;
    float texelWorld = 0.06f;        // metres per shadow texel
};

// One draw: a mesh range with a material at a transform.
struct DrawItem {
    uint64_t key = 0;                // sort key (pass, order, program, material, depth)
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    uint32_t transform = 0;          // index into RenderFrame::transforms
    Color tint = Color::white();     // renderer tint x material colour
    Color emission = Color::black(); // material emission x intensity (x light drive), rgb
    float viewDepth = 0.0f;          // m along the view, of the bounds centre
    bool receiveShadows = true;
    bool blob = false;               // a dynamic caster that gets a blob shadow on low
};

struct FrameLight {
    LightType type = LightType::Point;
    Vector3 position;
    Vector3 direction{0, 0, 1};      // spot: the way it shines
    Color color;                     // colour x intensity
    float range = 10.0f;
    float spotCos = 0.0f;            // cos(half angle) for spots
};

// A camera-facing quad corner, expanded on the CPU. Colour is premultiplied RGBA8.
struct ParticleVertex {
    Vector3 position;
    uint32_t color = 0;
    float u = 0.0f, v = 0.0f;        // -1..1 across the quad (falloff 1 - r^2 in the shader)
};

struct ParticleBatch {
    ParticleBlend blend = ParticleBlend::AlphaBlended;
    uint32_t firstQuad = 0;
    uint32_t quadCount = 0;
};

// Soft dark blob under a car (quality "low"): a flat quad on the ground.
struct BlobShadow {
    Vector3 center;
    Vector3 axisX, axisZ;            // half extents on the ground plane
    float strength = 0.5f;
};

struct FrameBlur {
    bool enabled = false;
    Color tint = Color::white();
    float darken = 0.25f;
    float spread = 1.0f;
    float scale = 0.25f;
    int iterations = 1;
    bool reuse = false;              // the scene is frozen: the last blurred picture may be reused
    bool prepare = false;            // a panel will want the blur soon: make it ready ahead (once)
};

struct RenderFrame {
    uint64_t frameIndex = 0;
    int width = 0, height = 0;       // drawable, device px
    bool present = true;             // false for a capture re-render
    float time = 0.0f;               // scaled seconds (shader animation)
    int qualityIndex = 2;
    QualityLevel quality;
    FrameCamera camera;
    FrameEnvironment env;
    FrameShadow shadow;
    std::span<const Matrix4x4> transforms;
    std::span<const DrawItem> opaque;       // by Material::opaqueOrder, program and material, then front to back
    std::span<const DrawItem> translucent;  // sorted far to near
    std::span<const DrawItem> shadowCasters;
    std::span<const FrameLight> lights;     // point and spot, strongest first, <= quality count
    std::span<const ParticleVertex> particleVertices;  // 4 per quad
    std::span<const ParticleBatch> particleBatches;
    std::span<const BlobShadow> blobs;
    FrameBlur blur;
    const ui::UiDrawList* ui = nullptr;     // drawn last, after the blur; may be null
    int culled = 0;                         // renderers left out (frustum, distance, share)
};

// What a backend did with a frame (the headless one counts what would be drawn).
struct RenderStats {
    uint64_t frames = 0;
    int drawCalls = 0;               // every glDraw* of the frame (all passes)
    int triangles = 0;               // every triangle submitted (all passes)
    int sceneDraws = 0, sceneTriangles = 0;    // main pass, opaque + translucent
    int shadowDraws = 0, shadowTriangles = 0;  // sun map pass
    int prepassDraws = 0, prepassTriangles = 0;  // depth-only pass of the opaque draws
    int particleQuads = 0;
    int uiDraws = 0, uiTriangles = 0;
    int blurPasses = 0;
    int culled = 0;                  // renderers rejected by frustum, distance or share
    float cpuMilliseconds = 0.0f;    // gather + submit on the CPU
    // GPU time of each pass, ms (GL timer queries; only when the backend was asked to time
    // them, else -1). The rasteriser's work shows here, not in cpuMilliseconds.
    enum Pass { Shadow, Opaque, Sky, Translucent, Blur, Ui, Prepass, PassCount };
    float passMs[PassCount] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
};

}  // namespace lap
