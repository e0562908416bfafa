#pragma once
// GlBackend: the OpenGL RenderBackend behind CreateGlRenderBackend, private to platform_render_gl.
// Its work is split by job: GL objects and caches (GlResources.cpp), the 3D scene with shadows,
// sky and particles (GlScenePass.cpp), the UI draw lists (GlUiPass.cpp), the pause/results blur
// (GlBlur.cpp), and the frame that runs them in order (GlRenderBackend.cpp).
// Main thread only, with the surface's context current.
#include "platform/render/gl/GlRenderBackend.h"

#include "platform/render/gl/GlObjects.h"
#include "platform/render/gl/GlShaders.h"
#include "platform/ui/UiDrawList.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace lap::glbackend {

using gl::Blend;
using gl::ShaderFamily;
using gl::ShaderVariant;

struct FrameUbo {
    float viewProj[16], invViewProj[16], shadowMat[16];
    float cameraPos[4], sunDir[4], sunColor[4], skyTop[4], skyHorizon[4], skyGround[4], ambSky[4], ambGround[4];
    float fog[4], params[4], shadowInfo[4], shadowTexel[4], lightCount[4];
    float lightPos[gl::kMaxShaderLights][4], lightCol[gl::kMaxShaderLights][4], lightDir[gl::kMaxShaderLights][4];
};

struct DrawUbo {
    float model[16];
    float tint[4];
    float emission[4];
    float uvST[4];
    float mat[4];
};

// The 28-byte mesh vertex: position, packed normal, uv, RGBA8 colour (AO in alpha).
struct MeshVertex {
    float px, py, pz;
    uint32_t normal;
    float u, v;
    uint32_t color;
};
static_assert(sizeof(MeshVertex) == 28);

struct UiVertexGl {
    float x, y, u, v;
    uint32_t color;
};
static_assert(sizeof(UiVertexGl) == sizeof(ui::UiVertex));

inline bool isSoftwareRenderer(const std::string& r) {
    return r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
           r.find("Software") != std::string::npos || r.find("SWR") != std::string::npos;
}

struct ProgramInfo {
    gl::Program program;
    GLint uLightViewProj = -1, uStep = -1, uTintDarken = -1, uScreen = -1, uStraight = -1;
    bool failed = false;
};

class GlBackend final : public RenderBackend {
public:
    GlBackend(RenderSurface& surface, const GlBackendOptions& o) : surface_(surface), options_(o) {
        closingId_ = surface_.AddClosingListener([this] {
            releaseAll();
            closed_ = true;
        });
    }
    ~GlBackend() override {
        if (!closed_) {
            surface_.RemoveClosingListener(closingId_);
            releaseAll();
        }
    }
    // Frees every GL object now (the context is current and about to go).
    void releaseAll();

    bool init(std::string* error);
    const char* name() const override { return "gl"; }
    void Render(const RenderFrame& frame) override;
    bool ReadPixels(Image& out, std::string* error) override;
    const RenderStats& stats() const override { return stats_; }
    void OnSceneUnloading() override { sweepAfter_ = frameCounter_ + 2; }

private:
    struct GpuMesh {
        gl::VertexArray vao;
        gl::Buffer vbo, ibo;
        GLenum indexType = GL_UNSIGNED_SHORT;
        uint32_t indexCount = 0;
        uint64_t lastUsed = 0;
        bool valid = false;
    };
    struct GpuTexture {
        gl::Texture tex;
        const Image* image = nullptr;
        uint64_t imageId = 0;
        uint64_t paramsVersion = 0;
        uint64_t lastUsed = 0;
        FilterMode filter = FilterMode::Bilinear;
        TextureWrapMode wrap = TextureWrapMode::Repeat;
        bool mips = false;
        int aniso = 1;
        int width = 0, height = 0;  // UI textures: the size and format uploaded
        bool coverage = false;
    };
    struct Target {
        gl::Framebuffer fbo;
        gl::Texture color;
        gl::Renderbuffer depth;
        int w = 0, h = 0;
    };

    const ProgramInfo* program(const ShaderVariant& v);
    ProgramInfo* fixedProgram(ShaderFamily f);
    bool link(const ShaderVariant& v, ProgramInfo& out, std::string* log);
    GpuMesh* mesh(const Mesh& m);
    GLuint texture(const lap::Texture* t);
    GLuint uiTexture(const Image* img);
    void applyTextureParams(GpuTexture& g, const QualityLevel& q, bool forUi);
    void ensureTarget(Target& t, int w, int h, bool withDepth, bool linear);
    void ensureMsaa(int w, int h, int samples);
    void ensureShadowMap(int res);
    void fillFrameUbo(const RenderFrame& f);
    void fillDrawUbo(const RenderFrame& f);
    void drawItems(const RenderFrame& f, std::span<const DrawItem> items, uint32_t firstSlot, bool translucent);
    void shadowPass(const RenderFrame& f, uint32_t firstSlot);
    void depthPrepass(const RenderFrame& f);
    void depthDraws(std::span<const DrawItem> items, uint32_t firstSlot, int& draws, int& triangles);
    void drawSky(const RenderFrame& f);
    void drawParticlesAndBlobs(const RenderFrame& f, bool blobsOnly, bool particlesOnly);
    void drawUiWorld(const RenderFrame& f);
    void drawUiScreen(const RenderFrame& f);
    void blurPasses(const RenderFrame& f, GLuint sourceFbo, int sw, int sh);
    void blurDraws(const RenderFrame& f, int bw, int bh);
    void warmBlur(const RenderFrame& f, int bw, int bh);
    static int blurSize(int screen, float scale) { return std::max(1, static_cast<int>(std::lround(static_cast<float>(screen) * scale))); }
    void compositeBlur(const RenderFrame& f);
    void uploadStream(GLuint buffer, GLenum target, size_t& capacity, const void* data, size_t bytes);
    void sweep();
    void drawCall(GLsizei count, GLenum type, const void* offset, int triangles, int& passDraws, int& passTris);

    RenderSurface& surface_;
    int closingId_ = 0;
    bool closed_ = false;  // the surface and its context are gone: no GL calls any more
    GlBackendOptions options_;
    GlInfo info_;
    RenderStats stats_;
    gl::StateCache st_;
    uint64_t frameCounter_ = 0;
    uint64_t sweepAfter_ = 0;
    uint64_t programsVersion_ = 0;
    uint64_t texParamsVersion_ = 1;
    uint64_t lastQualityVersion_ = 0;
    bool anisotropic_ = false;
    bool debugGroups_ = false;
    // Names a pass in GL debuggers and debug output (debug contexts only).
    struct Group {
        Group(bool on, const char* name) : on_(on) {
            if (on_) glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, name);
        }
        ~Group() {
            if (on_) glPopDebugGroup();
        }
        bool on_;
    };

    // GL timer queries around the passes (options_.timePasses). Each is read as its pass ends,
    // which waits for the pass: timing serialises the frame, so benchmarks only.
    struct PassTimer {
        GlBackend* self;
        RenderStats::Pass pass;
        bool on;
        PassTimer(GlBackend* b, RenderStats::Pass p) : self(b), pass(p), on(b->options_.timePasses) {
            if (!on) return;
            if (self->passQuery_ == 0) glGenQueries(1, &self->passQuery_);
            glBeginQuery(GL_TIME_ELAPSED, self->passQuery_);
        }
        ~PassTimer() {
            if (!on) return;
            glEndQuery(GL_TIME_ELAPSED);
            GLuint64 ns = 0;
            glGetQueryObjectui64v(self->passQuery_, GL_QUERY_RESULT, &ns);
            // A pass can run twice in a frame (the blur's passes and its composite): they add up.
            float& ms = self->stats_.passMs[pass];
            ms = std::max(ms, 0.0f) + static_cast<float>(static_cast<double>(ns) * 1e-6);
        }
        PassTimer(const PassTimer&) = delete;
        PassTimer& operator=(const PassTimer&) = delete;
    };
    GLuint passQuery_ = 0;

    std::unordered_map<uint32_t, ProgramInfo> meshPrograms_;
    ProgramInfo fixed_[8];
    std::unordered_map<uint64_t, GpuMesh> meshes_;
    std::unordered_map<uint64_t, GpuTexture> textures_;
    std::unordered_map<const Image*, GpuTexture> uiTextures_;
    gl::Texture white_;

    gl::Buffer frameUbo_, drawUbo_;
    size_t drawUboCapacity_ = 0;
    GLint uboAlign_ = 256;
    size_t drawStride_ = 256;
    std::vector<unsigned char> drawStaging_;

    gl::VertexArray emptyVao_;
    gl::VertexArray particleVao_, uiVao_, uiWorldVao_;
    gl::Buffer particleVbo_, particleIbo_, uiVbo_, uiIbo_, uiWorldVbo_, uiWorldIbo_;
    size_t particleVboCap_ = 0, uiVboCap_ = 0, uiIboCap_ = 0, uiWorldVboCap_ = 0, uiWorldIboCap_ = 0;
    uint32_t particleIboQuads_ = 0;
    std::vector<ParticleVertex> blobStaging_;
    std::vector<uint32_t> quadIndexStaging_;

    Target scene_, blurA_, blurB_;
    gl::Framebuffer msaaFbo_;
    gl::Renderbuffer msaaColor_, msaaDepth_;
    int msaaW_ = 0, msaaH_ = 0, msaaSamples_ = 0;
    gl::Framebuffer shadowFbo_;
    gl::Texture shadowTex_;
    int shadowRes_ = 0;
    bool depthLaid_ = false;  // this frame's opaque depth is already in the target (pre-pass)
    bool blurValid_ = false;
    int blurWarmed_ = 0;  // 0 not asked, 1-2 warming (one program a frame), 3 warm

    bool haveReadable_ = false;
    int readW_ = 0, readH_ = 0;
    std::vector<std::string> warned_;
};

}  // namespace lap::glbackend
