#pragma once
// RenderSystem: the renderer's place in the frame (an EngineSystem). In OnRender it
//   1. simulates every active particle system with the scaled frame time;
//   2. gathers the main camera (Camera::main()), the render settings, the enabled renderers,
//      lights and particles of the loaded scenes (the components register themselves, so
//      nothing walks the scene graph), each at its drawn pose (Transform::renderMatrix: what the
//      fixed step moves is drawn between its last two steps);
//   3. culls by frustum, draw distance and the quality level's scenery share; fills and sorts the
//      draw queue (opaque front to back by program and material, translucent far to near); fits
//      the sun's shadow map (texel-snapped so it does not shimmer); expands particle quads;
//   4. hands the RenderFrame to the backend, with the UI draw list last (after the blur).
// Buffers keep their capacity: no allocation per frame after the first frames.
//
//   auto* render = engine.AddSystem<RenderSystem>(std::make_unique<NullRenderBackend>());
//   render->SetUiDrawList(&ui->drawList());   // optional; add the UiSystem before this system
//
// Main thread only. With a surface the drawable size is read from it each frame; without one
// (headless) it is SetDrawableSize's (1280 x 720 until set).
#include "platform/core/Image.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/RenderSurface.h"
#include "platform/scene/EngineSystem.h"

#include <memory>
#include <string>
#include <vector>

namespace lap {

class MeshRenderer;

class RenderSystem final : public EngineSystem {
public:
    explicit RenderSystem(std::unique_ptr<RenderBackend> backend, RenderSurface* surface = nullptr);
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // The RenderSystem of the current engine (null when none).
    static RenderSystem* Find();

    RenderBackend& backend() { return *backend_; }
    const RenderBackend& backend() const { return *backend_; }

    // Headless size (ignored while a surface is attached). Non-positive sizes are ignored (logged).
    void SetDrawableSize(int width, int height);
    int drawableWidth() const;
    int drawableHeight() const;
    // The UI to draw on top (F's UiSystem::drawList()); null draws no UI. Kept by pointer.
    void SetUiDrawList(const ui::UiDrawList* list) { ui_ = list; }
    // Skip drawing (the window is minimised, or the game runs headless): OnRender then only
    // simulates the particles; nothing is gathered and lastFrame() keeps the last drawn frame.
    void SetPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    // Gathers and renders one frame now with `dt` seconds of particle time (tests, captures).
    void RenderNow(float dt, bool present = true);
    // Re-renders the current scene without advancing anything or presenting, and reads it back
    // into `out` (top row first). False with a message on a headless backend.
    bool CaptureFrame(Image& out, std::string* error = nullptr);

    const RenderFrame& lastFrame() const { return frame_; }
    const RenderStats& stats() const { return backend_->stats(); }

    // EngineSystem.
    void OnRender() override;
    void OnSceneUnloading(Scene& scene) override;

    // --- exposed for tests --------------------------------------------------------------------
    // The shadow projection for a camera position and sun direction: a sphere of `radius`
    // centred `ahead` of the camera, the light's view rotated to the sun, translation rounded to
    // whole texels of `resolution` so that moving the camera never shifts texel edges.
    static FrameShadow FitShadow(const Vector3& cameraPos, const Vector3& cameraForward, const Vector3& sunDir,
                                 float distance, int resolution);

private:
    void gather(float dt);
    void gatherCamera();
    void gatherEnvironment();
    void gatherRenderers();
    void gatherLights();
    void gatherParticles(float dt);
    void gatherGlows();
    void sortQueues();

    std::unique_ptr<RenderBackend> backend_;
    RenderSurface* surface_ = nullptr;
    const ui::UiDrawList* ui_ = nullptr;
    int width_ = 1280, height_ = 720;
    bool paused_ = false;
    uint64_t frameIndex_ = 0;
    RenderFrame frame_;
    // Frame buffers (capacity kept between frames).
    std::vector<Matrix4x4> transforms_;
    std::vector<DrawItem> opaque_, translucent_, casters_;
    std::vector<FrameLight> lights_;
    std::vector<ParticleVertex> particleVerts_;
    std::vector<ParticleBatch> particleBatches_;
    std::vector<BlobShadow> blobs_;
    struct LightCandidate {
        float score;
        FrameLight light;
    };
    std::vector<LightCandidate> lightCandidates_;
    struct ParticleSortEntry {
        float depth;
        const ParticleSystem* system;
    };
    std::vector<ParticleSortEntry> particleOrder_;
    bool blurFrozen_ = false;
    Vector3 blurCameraPos_;
    RenderSystem* previous_ = nullptr;
};

}  // namespace lap
