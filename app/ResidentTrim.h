#pragma once
// ResidentTrim: keeps the window's run from carrying the pages that only start-up touched.
//
// Making the GL context loads the software rasteriser's compiler, whose set-up touches some
// 40 MiB of its code; building a scene's shaders touches some 25 MiB more. Neither runs again
// until new shaders are built, yet every page stays resident. This system hands those pages back
// (StartupPages::Release) when it is made, right after the renderer is, and again once a newly
// loaded scene has drawn for two seconds and its shaders are built. Later shader builds fault
// back in only what they use.
// Main thread only.
#include "platform/scene/EngineSystem.h"

namespace lap::app {

class ResidentTrim final : public EngineSystem {
public:
    // Frames a loaded scene draws before the second release: its shader variants are built on
    // first use, in the first frames.
    static constexpr int kWarmFrames = 120;

    ResidentTrim();  // releases at once
    void OnSceneLoaded(Scene&) override { framesLeft_ = kWarmFrames; }
    void OnEndOfFrame() override;

private:
    static void release(const char* when);
    int framesLeft_ = 0;
};

}  // namespace lap::app
