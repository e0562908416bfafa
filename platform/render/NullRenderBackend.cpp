/*
 * Works out what a frame would cost to draw without drawing it. Render hands the frame to Count,
 * which walks its lists pass by pass, then copies the frame's camera, environment, shadow and
 * settings for the accessors. Count touches no member state, so the running frame number is
 * carried over by Render alone.
 */
#include "platform/render/NullRenderBackend.h"

#include "platform/ui/UiDrawList.h"

namespace lap {

RenderStats NullRenderBackend::Count(const RenderFrame& f) {
    RenderStats s;
    s.culled = f.culled;
    // Passes with their own counters tally those first and pass the sums here once, so the totals
    // stay equal to the sum of the passes.
    auto add = [&](int draws, int tris) {
        s.drawCalls += draws;
        s.triangles += tris;
    };
    // Without a camera the 3D passes and the blur count nothing, but the UI below still does.
    if (f.camera.camera != nullptr) {
        if (f.shadow.enabled) {
            for (const DrawItem& d : f.shadowCasters) {
                ++s.shadowDraws;
                s.shadowTriangles += static_cast<int>(d.indexCount / 3);
            }
            add(s.shadowDraws, s.shadowTriangles);
        }
        // Opaque items count twice with the pre-pass on: 10 items make 10 pre-pass draws and 10
        // scene draws.
        if (f.quality.depthPrepass) {
            for (const DrawItem& d : f.opaque) {
                ++s.prepassDraws;
                s.prepassTriangles += static_cast<int>(d.indexCount / 3);
            }
            add(s.prepassDraws, s.prepassTriangles);
        }
        for (const auto* list : {&f.opaque, &f.translucent})
            for (const DrawItem& d : *list) {
                ++s.sceneDraws;
                s.sceneTriangles += static_cast<int>(d.indexCount / 3);
            }
        add(s.sceneDraws, s.sceneTriangles);
        if (f.camera.clear == CameraClearFlags::Skybox) add(1, 1);  // the sky's full-screen triangle
        // Blobs share one draw at two triangles each, so 8 blobs add 1 draw and 16 triangles.
        if (!f.blobs.empty()) add(1, static_cast<int>(f.blobs.size()) * 2);
        for (const ParticleBatch& b : f.particleBatches) {
            s.particleQuads += static_cast<int>(b.quadCount);
            add(1, static_cast<int>(b.quadCount) * 2);
        }
        if (f.quality.renderScale < 1.0f) add(1, 1);  // the upscale of the 3D view
        // Two iterations give 2 + 2 * 2 = 6 passes, each counted as one draw of one triangle.
        if (f.blur.enabled) {
            // Downsample, H and V per iteration, composite; a reused picture needs the composite only.
            s.blurPasses = f.blur.reuse ? 1 : 2 + 2 * f.blur.iterations;
            add(s.blurPasses, s.blurPasses);
        }
    }
    if (f.ui != nullptr) {
        s.uiDraws = static_cast<int>(f.ui->commands.size() + f.ui->worldCommands.size());
        s.uiTriangles = static_cast<int>(f.ui->triangleCount());
        add(s.uiDraws, s.uiTriangles);
    }
    return s;
}

void NullRenderBackend::Render(const RenderFrame& frame) {
    // Read before the assignment below, which replaces the whole struct with fresh counts.
    const uint64_t frames = stats_.frames + 1;
    stats_ = Count(frame);
    stats_.frames = frames;
    camera_ = frame.camera;
    env_ = frame.env;
    shadow_ = frame.shadow;
    blur_ = frame.blur.enabled;
    quality_ = frame.qualityIndex;
    width_ = frame.width;
    height_ = frame.height;
}

bool NullRenderBackend::ReadPixels(Image&, std::string* error) {
    if (error) *error = "the headless renderer has no pixels (run with a window to take screenshots)";
    return false;
}

}  // namespace lap
