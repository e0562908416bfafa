#pragma once
// NullRenderBackend: the headless twin of the GL backend. It draws nothing and counts what the
// GL backend would submit for the same frame (draws and triangles per pass, particle quads, UI
// commands, blur passes), and keeps the last frame's camera and environment so tests can check
// what would be seen. ReadPixels fails (no pixels without a GPU).
// Main thread only.
#include "platform/render/RenderBackend.h"

namespace lap {

class NullRenderBackend final : public RenderBackend {
public:
    const char* name() const override { return "null"; }
    void Render(const RenderFrame& frame) override;
    bool ReadPixels(Image& out, std::string* error) override;
    const RenderStats& stats() const override { return stats_; }

    // The last frame as seen: camera (camera == null when there was none) and environment.
    const FrameCamera& lastCamera() const { return camera_; }
    const FrameEnvironment& lastEnvironment() const { return env_; }
    const FrameShadow& lastShadow() const { return shadow_; }
    bool lastBlur() const { return blur_; }
    int lastQualityIndex() const { return quality_; }
    int lastWidth() const { return width_; }
    int lastHeight() const { return height_; }

    // The counting rule both backends share (exposed for tests of the GL backend's figures).
    static RenderStats Count(const RenderFrame& frame);

private:
    RenderStats stats_;
    FrameCamera camera_;
    FrameEnvironment env_;
    FrameShadow shadow_;
    bool blur_ = false;
    int quality_ = 2;
    int width_ = 0, height_ = 0;
};

}  // namespace lap
