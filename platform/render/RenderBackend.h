#pragma once
// RenderBackend: what draws a RenderFrame. NullRenderBackend (headless: counts and records, no
// GL) and the GL 3.3 / GLES 3.0 backend (platform/render/gl) implement it.
// Main thread only.
#include "platform/core/Image.h"
#include "platform/render/RenderFrame.h"

#include <string>

namespace lap {

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual const char* name() const = 0;
    // Draws the frame (and presents it when frame.present). Must not allocate in steady state.
    virtual void Render(const RenderFrame& frame) = 0;
    // Reads the last rendered frame (before it was presented) into `out`, top row first.
    // False with a message when the backend has no pixels (headless).
    virtual bool ReadPixels(Image& out, std::string* error) = 0;
    virtual const RenderStats& stats() const = 0;
    // The scene is going away: GPU copies of its meshes and textures may be released.
    virtual void OnSceneUnloading() {}
};

}  // namespace lap
