#pragma once
// The OpenGL backend (target platform_render_gl): GL 3.3 core on desktops, shaders kept within
// GLSL ES 3.00 so the same sources run on phones. Needs a current context (the window's, or an
// offscreen one in tests) on the main thread for its whole life.
//
//   std::string err;
//   auto gl = CreateGlRenderBackend(window, {}, &err);   // null + message on failure
//   engine.AddSystem<RenderSystem>(std::move(gl), &window);
//
// On creation it logs GL_RENDERER, GL_VERSION and (for llvmpipe) LP_NUM_THREADS, tells
// QualitySettings when the renderer is a software one (no MSAA there) and compiles every shader
// variant of the current quality level. Frames allocate nothing after warm-up.
#include "platform/render/RenderBackend.h"
#include "platform/render/RenderSurface.h"

#include <memory>
#include <string>

namespace lap {

struct GlBackendOptions {
#ifdef NDEBUG
    bool debugOutput = false;   // KHR_debug messages to the log and a debug group per pass
#else
    bool debugOutput = true;    // (on by default in debug builds)
#endif
    bool es = false;            // the context is GLES 3.0 (shader header "#version 300 es")
    // Time each pass with GL timer queries into RenderStats::passMs (benchmarks): every frame
    // then waits for its queries, so leave it off in the game.
    bool timePasses = false;
    // Off: never draw the depth pre-pass, whatever the quality level asks (a picture must come
    // out the same either way; tests compare the two).
    bool depthPrepass = true;
};

struct GlInfo {
    std::string vendor, renderer, version, glsl;
    bool software = false;      // llvmpipe / softpipe / swrast
    int uniformBufferAlignment = 256;
};

std::unique_ptr<RenderBackend> CreateGlRenderBackend(RenderSurface& surface, const GlBackendOptions& options,
                                                     std::string* error);

// Information about the current context (needs one current).
GlInfo QueryGlInfo();

// Compiles and links every shader variant of every quality level in the current context.
// False with the compiler log of the first failure.
bool CompileAllShaderVariants(bool es, std::string* log);

}  // namespace lap
