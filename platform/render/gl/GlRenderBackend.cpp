/*
 * Turns a RenderFrame into GL calls and keeps the GPU copies those calls draw from. init() checks
 * the context and builds the shared buffers and fixed programs; after that Render() fills the
 * uniform buffers, draws the shadow map, the scene, the blur and the UI in that order, and swaps
 * if asked. Meshes, textures and material programs are built on first use, and sweep() drops
 * meshes and textures that have been idle. Most state goes through the cache st_, so direct GL
 * calls that change the same state must be followed by st_.invalidate(). ReadPixels() needs a
 * frame rendered without presenting.
 */
#include "platform/render/gl/GlRenderBackend.h"

#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/render/Screenshot.h"
#include "platform/render/gl/GlObjects.h"
#include "platform/render/gl/GlShaders.h"
#include "platform/ui/UiDrawList.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace lap {

namespace {

using gl::Blend;
using gl::ShaderFamily;
using gl::ShaderVariant;

// Linear from the authored (display-encoded) colour: the c*c decode the shaders also use.
inline void linear4(float out[4], const Color& c, float alphaOut) {
    // Squares each colour channel, so 0.5 becomes 0.25. Alpha is stored as given, since callers
    // also use that slot for values such as the sun size or the fog density.
    out[0] = c.r * c.r;
    out[1] = c.g * c.g;
    out[2] = c.b * c.b;
    out[3] = alphaOut;
}
inline void vec4(float out[4], float x, float y, float z, float w) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// CPU image of the PerFrame uniform block. It is made of 16-float matrices and 4-float vectors
// alone, so std140 rules would add no padding. Spare fourth components carry scalars, such as the
// time in cameraPos and the density in fog. Order and array sizes must match the block in the
// shaders.
struct FrameUbo {
    float viewProj[16], invViewProj[16], shadowMat[16];
    float cameraPos[4], sunDir[4], sunColor[4], skyTop[4], skyHorizon[4], skyGround[4], ambSky[4], ambGround[4];
    float fog[4], params[4], shadowInfo[4], shadowTexel[4], lightCount[4];
    float lightPos[gl::kMaxShaderLights][4], lightCol[gl::kMaxShaderLights][4], lightDir[gl::kMaxShaderLights][4];
};

// One item's PerDraw block, 128 bytes: 64 for the matrix and 16 for each of the four vectors. In
// drawUbo_ the copies lie drawStride_ bytes apart, which can be more than 128.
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
// Stops the build when a new member or padding changes the vertex size; the attribute formats in
// mesh() are set by hand and would need the same change.
static_assert(sizeof(MeshVertex) == 28);

struct UiVertexGl {
    float x, y, u, v;
    uint32_t color;
};
// Pins the UI vertex at 20 bytes, because drawUiScreen() copies the list's vertices to GL as they
// are.
static_assert(sizeof(UiVertexGl) == sizeof(ui::UiVertex));

// Packs each component as a signed 10-bit number, x lowest. 1.0 becomes 511 and -1.0 becomes -511,
// which the mask turns into 0x201 so that its sign bits do not spill into the next component. The
// up vector packs to 511 << 10. Non-finite components become 0, and the top two bits stay 0.
uint32_t packNormal(const Vector3& n) {
    auto q = [](float v) {
        if (!std::isfinite(v)) v = 0.0f;
        const int i = static_cast<int>(std::lround(Clamp(v, -1.0f, 1.0f) * 511.0f));
        return static_cast<uint32_t>(i) & 0x3FFu;
    };
    return q(n.x) | (q(n.y) << 10) | (q(n.z) << 20);
}

// A case-sensitive search in the GL_RENDERER text. A match turns MSAA off in Render() and is
// passed to QualitySettings.
bool isSoftwareRenderer(const std::string& r) {
    return r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
           r.find("Software") != std::string::npos || r.find("SWR") != std::string::npos;
}

// init() asks for synchronous output, so this runs inside the GL call that caused the message, and
// a breakpoint here shows that call on the stack.
void APIENTRY debugCallback(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message, const void*) {
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
    if (type == GL_DEBUG_TYPE_ERROR) Log::Error("GL: {}", message);
    else Log::Debug("GL: {}", message);
}

// A location stays -1 when the program has no such uniform, and GL ignores values set on -1, so
// callers need no check. failed marks a variant that did not build, so that it is not compiled
// again for each draw.
struct ProgramInfo {
    gl::Program program;
    GLint uLightViewProj = -1, uStep = -1, uTintDarken = -1, uScreen = -1, uStraight = -1;
    bool failed = false;
};

class GlBackend final : public RenderBackend {
public:
    // The listener captures this, so the destructor must remove it unless the surface has closed
    // already. On closing, the GL objects are freed while the context is still current; closed_
    // then makes Render() and ReadPixels() return before any GL call.
    GlBackend(RenderSurface& surface, const GlBackendOptions& o) : surface_(surface), options_(o) {
        closingId_ = surface_.AddClosingListener([this] {
            releaseAll();
            closed_ = true;
        });
    }
    ~GlBackend() override {
        // Once closed, the surface may be gone and is not touched. The owners released earlier
        // hold 0 by then, so the member destructors make no GL calls.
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
    // The delay gives the next scene time to claim what it shares with the old one. An unload at
    // frame 100 arms the sweep for frame 102, which drops entries last used at frame 99 or
    // earlier.
    void OnSceneUnloading() override { sweepAfter_ = frameCounter_ + 2; }

private:
    // valid stays false for a mesh that failed its checks. The entry is kept as a marker, so
    // mesh() does not test the mesh and warn again on each draw.
    struct GpuMesh {
        gl::VertexArray vao;
        gl::Buffer vbo, ibo;
        GLenum indexType = GL_UNSIGNED_SHORT;
        uint32_t indexCount = 0;
        uint64_t lastUsed = 0;
        bool valid = false;
    };
    // Keeps what was uploaded (image, imageId, mips) apart from how it is sampled (filter, wrap,
    // aniso, paramsVersion), so a changed wrap mode costs a few parameter calls and no new upload.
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
    };
    // depth stays empty for the blur targets, and for the scene target when MSAA is on and its own
    // renderbuffer holds the depth.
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
    void drawSky(const RenderFrame& f);
    void drawParticlesAndBlobs(const RenderFrame& f, bool blobsOnly, bool particlesOnly);
    void drawUiWorld(const RenderFrame& f);
    void drawUiScreen(const RenderFrame& f);
    void blurPasses(const RenderFrame& f, GLuint sourceTexture, int sw, int sh);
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
    // Counts Render() calls. The lastUsed stamps and sweepAfter_ are frame numbers on this count.
    uint64_t frameCounter_ = 0;
    // The frame from which an unload sweep is due; 0 means none is waiting.
    uint64_t sweepAfter_ = 0;
    uint64_t programsVersion_ = 0;
    // Starts at 1 so that a paramsVersion of 0 means the parameters are not set yet. A quality
    // change raises it, and texture() then sets the parameters again at the next use of each
    // texture.
    uint64_t texParamsVersion_ = 1;
    uint64_t lastQualityVersion_ = 0;
    bool anisotropic_ = false;
    bool debugGroups_ = false;
    // Names a pass in GL debuggers and debug output (debug contexts only).
    struct Group {
        // Push and pop are paired by scope, so an early return cannot leave a group open. With on
        // false neither call is made, which matters where the context has no debug functions.
        Group(bool on, const char* name) : on_(on) {
            if (on_) glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, name);
        }
        ~Group() {
            if (on_) glPopDebugGroup();
        }
        bool on_;
    };

    std::unordered_map<uint32_t, ProgramInfo> meshPrograms_;
    ProgramInfo fixed_[8];
    // unordered_map keeps its elements in place when others are added, so a pointer from mesh()
    // holds until the entry is erased. sweep() runs at the start of Render(), before such pointers
    // are taken.
    std::unordered_map<uint64_t, GpuMesh> meshes_;
    std::unordered_map<uint64_t, GpuTexture> textures_;
    // Keyed by image address, because UI commands carry an Image pointer and no Texture.
    std::unordered_map<const Image*, GpuTexture> uiTextures_;
    gl::Texture white_;

    gl::Buffer frameUbo_, drawUbo_;
    size_t drawUboCapacity_ = 0;
    GLint uboAlign_ = 256;
    size_t drawStride_ = 256;
    std::vector<unsigned char> drawStaging_;

    // Core GL needs a bound vertex array even for draws that read no attributes, such as the sky
    // and the blur passes.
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
    // Set when blurA_ holds a finished blur. A quality change, a frame without blur and
    // releaseAll() clear it, and reuse is refused while it is clear.
    bool blurValid_ = false;

    bool haveReadable_ = false;
    int readW_ = 0, readH_ = 0;
    std::vector<std::string> warned_;
};

// Returns false with a message when the context is too old or a fixed shader fails. Objects made
// up to then are released by the destructor. The context must be current.
bool GlBackend::init(std::string* error) {
    const bool desktop = epoxy_is_desktop_gl();
    const int version = epoxy_gl_version();
    // epoxy_gl_version() returns ten times the major version plus the minor, so 33 stands for 3.3.
    if ((desktop && version < 33) || (!desktop && version < 30)) {
        if (error) *error = "OpenGL " + std::string(desktop ? "3.3" : "ES 3.0") + " is needed; this context offers " +
                            std::to_string(version / 10) + "." + std::to_string(version % 10);
        return false;
    }
    options_.es = !desktop;
    info_ = QueryGlInfo();
    uboAlign_ = std::max(16, info_.uniformBufferAlignment);
    // Rounds the block up to the next multiple of the offset alignment, since glBindBufferRange
    // rejects other offsets. The 128-byte block gives a stride of 256 with alignment 256, and
    // stays at 128 with alignment 64.
    drawStride_ = (sizeof(DrawUbo) + static_cast<size_t>(uboAlign_) - 1) / static_cast<size_t>(uboAlign_) *
                  static_cast<size_t>(uboAlign_);
    const char* threads = std::getenv("LP_NUM_THREADS");
    Log::Info("GL renderer \"{}\", version \"{}\"{}{}", info_.renderer, info_.version,
              info_.software ? ", software" : "",
              info_.software ? fmt::format(" (LP_NUM_THREADS={})", threads ? threads : "default") : std::string());
    QualitySettings::SetSoftwareRenderer(info_.software);
    anisotropic_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                   epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");

    // The debug entry points exist with the extension or from desktop GL 4.3 and ES 3.2, so one of
    // these must hold before they are called.
    if (options_.debugOutput && (epoxy_has_gl_extension("GL_KHR_debug") || (desktop && version >= 43) || (!desktop && version >= 32))) {
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(debugCallback, nullptr);
        debugGroups_ = true;
    }

    frameUbo_ = gl::MakeBuffer();
    glBindBuffer(GL_UNIFORM_BUFFER, frameUbo_.get());
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameUbo), nullptr, GL_DYNAMIC_DRAW);
    drawUbo_ = gl::MakeBuffer();
    emptyVao_ = gl::MakeVertexArray();

    // One opaque white texel, bound in place of a missing or empty image, so shaders can multiply
    // by it without effect. It has no mip levels, and the default minifying filter would make it
    // incomplete; hence the nearest filter.
    white_ = gl::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, white_.get());
    const uint32_t px = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Particles (and blobs): position, colour, corner uv.
    particleVao_ = gl::MakeVertexArray();
    particleVbo_ = gl::MakeBuffer();
    particleIbo_ = gl::MakeBuffer();
    // The vertex array records the element buffer and attribute pointers bound while it is bound,
    // so it has to come first.
    glBindVertexArray(particleVao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_.get());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, particleIbo_.get());
    // Locations 0, 2 and 3 are the position, uv and colour slots that LinkProgram() assigns. Slot
    // 1, the normal, has no data here and stays disabled.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(offsetof(ParticleVertex, position)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleVertex), reinterpret_cast<void*>(offsetof(ParticleVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(offsetof(ParticleVertex, u)));

    // The screen and world UI share one layout: position (2 or 3 floats), uv, RGBA8 colour.
    const auto uiVertexArray = [](gl::VertexArray& vao, gl::Buffer& vbo, gl::Buffer& ibo, GLint posComponents,
                                  GLsizei stride, size_t posOffset, size_t uvOffset, size_t colorOffset) {
        vao = gl::MakeVertexArray();
        vbo = gl::MakeBuffer();
        ibo = gl::MakeBuffer();
        glBindVertexArray(vao.get());
        glBindBuffer(GL_ARRAY_BUFFER, vbo.get());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo.get());
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, posComponents, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(posOffset));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(uvOffset));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(colorOffset));
    };
    uiVertexArray(uiVao_, uiVbo_, uiIbo_, 2, sizeof(ui::UiVertex), offsetof(ui::UiVertex, pos), offsetof(ui::UiVertex, uv),
                  offsetof(ui::UiVertex, color));
    uiVertexArray(uiWorldVao_, uiWorldVbo_, uiWorldIbo_, 3, sizeof(ui::UiWorldVertex), offsetof(ui::UiWorldVertex, pos),
                  offsetof(ui::UiWorldVertex, uv), offsetof(ui::UiWorldVertex, color));
    glBindVertexArray(0);

    glFrontFace(GL_CW);  // engine space is left-handed; front faces are clockwise
    glCullFace(GL_BACK);
    // Pixel rows are passed without padding in both directions.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    // Fixed programs must build now: a failure here is a broken driver or shader, reported once.
    const ShaderFamily fixedFamilies[] = {ShaderFamily::Depth,         ShaderFamily::Sky, ShaderFamily::Particle,
                                          ShaderFamily::BlurPass,      ShaderFamily::BlurComposite,
                                          ShaderFamily::Ui,            ShaderFamily::UiWorld};
    // Each family is stored at its own enum value, and fixedProgram() reads it back without a
    // check. A new family needs a value below the size of fixed_ and a place in this list as well
    // as in the rebuild list in Render().
    for (ShaderFamily f : fixedFamilies) {
        std::string log;
        ShaderVariant v;
        v.family = f;
        if (!link(v, fixed_[static_cast<int>(f)], &log)) {
            if (error) *error = "shader build failed: " + log;
            return false;
        }
    }
    // Taken after the builds, so the first Render() does not rebuild programs that already match
    // the current level.
    lastQualityVersion_ = QualitySettings::version();
    // The set-up above bound objects directly, so the cache must not assume anything.
    st_.invalidate();
    return true;
}

// Builds a variant for the current quality level and looks up its uniforms once, so drawing needs
// no lookups by name. On failure out is marked failed and holds no program.
bool GlBackend::link(const ShaderVariant& v, ProgramInfo& out, std::string* log) {
    const QualityLevel& q = QualitySettings::current();
    out.program = gl::LinkProgram(gl::VertexSource(v, q, options_.es), gl::FragmentSource(v, q, options_.es), log);
    if (!out.program) {
        out.failed = true;
        return false;
    }
    const GLuint p = out.program.get();
    // PerFrame goes to binding point 0 and PerDraw to 1, the points that fillFrameUbo() and the
    // draw loops bind to. A shader that does not use a block reports an invalid index and is
    // skipped.
    const GLuint fb = glGetUniformBlockIndex(p, "PerFrame");
    if (fb != GL_INVALID_INDEX) glUniformBlockBinding(p, fb, 0);
    const GLuint db = glGetUniformBlockIndex(p, "PerDraw");
    if (db != GL_INVALID_INDEX) glUniformBlockBinding(p, db, 1);
    // glUniform1i writes to the program in use. The sampler units are stored in the program, so
    // setting them once is enough: 0 for the colour texture, 1 for the shadow map.
    glUseProgram(p);
    if (GLint l = glGetUniformLocation(p, "uTex"); l >= 0) glUniform1i(l, 0);
    if (GLint l = glGetUniformLocation(p, "uShadowMap"); l >= 0) glUniform1i(l, 1);
    out.uLightViewProj = glGetUniformLocation(p, "uLightViewProj");
    out.uStep = glGetUniformLocation(p, "uStep");
    out.uTintDarken = glGetUniformLocation(p, "uTintDarken");
    out.uScreen = glGetUniformLocation(p, "uScreen");
    out.uStraight = glGetUniformLocation(p, "uStraight");
    glUseProgram(0);
    st_.invalidate();
    out.failed = false;
    return true;
}

// The key is the kind times 4, plus 1 if textured and 2 if shadowed: kind 3 with a texture and
// shadows gives 15. Another on/off feature needs a larger factor, or keys would collide.
const ProgramInfo* GlBackend::program(const ShaderVariant& v) {
    const uint32_t key = static_cast<uint32_t>(v.kind) * 4u + (v.textured ? 1u : 0u) + (v.shadowed ? 2u : 0u);
    auto it = meshPrograms_.find(key);
    if (it == meshPrograms_.end()) {
        ProgramInfo info;
        std::string log;
        // The failed entry is stored too, so the error is logged once and not at each draw, until
        // a quality change clears the map.
        if (!link(v, info, &log)) Log::Error("renderer: a material shader failed to build; its draws are skipped\n{}", log);
        it = meshPrograms_.emplace(key, std::move(info)).first;
    }
    return it->second.failed ? nullptr : &it->second;
}

ProgramInfo* GlBackend::fixedProgram(ShaderFamily f) { return &fixed_[static_cast<int>(f)]; }

// Returns the GPU copy of a mesh, uploading it the first time its id() is seen, or null if it
// cannot be drawn. While the entry lives, the vertex data is not read again, so changed vertices
// show only under a new id.
GlBackend::GpuMesh* GlBackend::mesh(const Mesh& m) {
    auto it = meshes_.find(m.id());
    if (it != meshes_.end()) {
        it->second.lastUsed = frameCounter_;
        return it->second.valid ? &it->second : nullptr;
    }
    GpuMesh g;
    g.lastUsed = frameCounter_;
    const size_t n = m.positions.size();
    // One index past the vertices would make the GPU read outside the buffer, so such a mesh is
    // refused as a whole.
    bool ok = n > 0 && !m.indices.empty();
    for (uint32_t i : m.indices)
        if (i >= n) {
            ok = false;
            break;
        }
    if (!ok) {
        Log::Warn("renderer: mesh \"{}\" has {} vertices and an index outside them (or nothing to draw); not drawn",
                  m.name, n);
        it = meshes_.emplace(m.id(), std::move(g)).first;
        return nullptr;
    }
    std::vector<MeshVertex> verts(n);
    // An optional array counts only when it has one entry per vertex. Otherwise normals point up,
    // uvs are 0 and colours are white.
    const bool hasN = m.normals.size() == n, hasUv = m.uvs.size() == n, hasC = m.colors.size() == n;
    for (size_t i = 0; i < n; ++i) {
        MeshVertex& v = verts[i];
        const Vector3& p = m.positions[i];
        // A non-finite coordinate becomes 0, so NaN or infinity does not reach the vertex shader.
        v.px = std::isfinite(p.x) ? p.x : 0.0f;
        v.py = std::isfinite(p.y) ? p.y : 0.0f;
        v.pz = std::isfinite(p.z) ? p.z : 0.0f;
        v.normal = packNormal(hasN ? m.normals[i] : Vector3::up());
        v.u = hasUv && std::isfinite(m.uvs[i].x) ? m.uvs[i].x : 0.0f;
        v.v = hasUv && std::isfinite(m.uvs[i].y) ? m.uvs[i].y : 0.0f;
        v.color = hasC ? m.colors[i] : 0xFFFFFFFFu;
    }
    g.vao = gl::MakeVertexArray();
    g.vbo = gl::MakeBuffer();
    g.ibo = gl::MakeBuffer();
    // Must be bound before the index buffer, as the element buffer binding belongs to the vertex
    // array in use.
    st_.bindVertexArray(g.vao.get());
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(MeshVertex)), verts.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo.get());
    // Drops an incomplete last triangle: 8 indices become 6.
    const size_t count = m.indices.size() - m.indices.size() % 3;
    // With at most 65535 vertices the largest index is 65534, which fits 16 bits and halves the
    // index memory.
    if (n <= 65535) {
        std::vector<uint16_t> idx(count);
        for (size_t i = 0; i < count; ++i) idx[i] = static_cast<uint16_t>(m.indices[i]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * 2), idx.data(), GL_STATIC_DRAW);
        g.indexType = GL_UNSIGNED_SHORT;
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * 4), m.indices.data(), GL_STATIC_DRAW);
        g.indexType = GL_UNSIGNED_INT;
    }
    g.indexCount = static_cast<uint32_t>(count);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, px)));
    glEnableVertexAttribArray(1);
    // The packed format requires four components even though the shader input is a normal. Being
    // normalised, 511 reads back as 1.0.
    glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, u)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    g.valid = true;
    it = meshes_.emplace(m.id(), std::move(g)).first;
    return &it->second;
}

// Sets the sampling state on the texture itself. It binds directly, so callers first bind the same
// texture through st_.
void GlBackend::applyTextureParams(GpuTexture& g, const QualityLevel& q, bool forUi) {
    glBindTexture(GL_TEXTURE_2D, g.tex.get());
    const GLint wrap = g.wrap == TextureWrapMode::Clamp || forUi ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    GLint minF = GL_LINEAR, magF = GL_LINEAR;
    // A minifying filter that names mip levels is valid only if the levels exist, hence the test
    // of g.mips in each branch. Trilinear falls back to the nearest level when the quality level
    // does not allow it.
    if (g.filter == FilterMode::Point) {
        minF = g.mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
        magF = GL_NEAREST;
    } else if (g.mips) {
        minF = (g.filter == FilterMode::Trilinear && q.trilinear) ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minF);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magF);
    if (anisotropic_) {
        // The quality level caps the request, and the result stays within 1 to 16: a request of 16
        // under a cap of 4 gives 4, a request of 0 gives 1.
        const float a = static_cast<float>(std::clamp(std::min(g.aniso, q.maxAnisotropy), 1, 16));
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, a);
    }
    g.paramsVersion = texParamsVersion_;
}

// Returns a GL name that is ready to sample. Null textures and null or empty images get the white
// texel, so the caller need not test for them. Binding is left to the caller, though unit 0 may
// have changed when an upload was needed.
GLuint GlBackend::texture(const lap::Texture* t) {
    if (t == nullptr) return white_.get();
    const Image* img = t->image.get();
    if (img == nullptr || img->empty()) return white_.get();
    auto it = textures_.find(t->id());
    if (it == textures_.end()) it = textures_.emplace(t->id(), GpuTexture{}).first;
    GpuTexture& g = it->second;
    g.lastUsed = frameCounter_;
    const bool mips = t->mipmaps && t->filterMode != FilterMode::Point;
    // Uploads again when the image was swapped, its id changed or the need for mip levels changed.
    // The pixels are not compared, so an edit without touch() goes unseen.
    if (!g.tex || g.image != img || g.imageId != img->id() || g.mips != mips) {
        if (!g.tex) g.tex = gl::MakeTexture();
        st_.bindTexture(0, GL_TEXTURE_2D, g.tex.get());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width(), img->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, img->data());
        if (mips) glGenerateMipmap(GL_TEXTURE_2D);
        g.image = img;
        g.imageId = img->id();
        g.mips = mips;
        // Forces the parameter step below, because the minifying filter depends on whether mip
        // levels exist.
        g.paramsVersion = 0;
    }
    if (g.paramsVersion != texParamsVersion_ || g.filter != t->filterMode || g.wrap != t->wrapMode || g.aniso != t->anisoLevel) {
        g.filter = t->filterMode;
        g.wrap = t->wrapMode;
        g.aniso = t->anisoLevel;
        st_.bindTexture(0, GL_TEXTURE_2D, g.tex.get());
        applyTextureParams(g, QualitySettings::current(), false);
    }
    return g.tex.get();
}

// Same idea as texture(), for images that have no Texture around them: bilinear, clamped and
// without mip levels. Clamping keeps the far edge of an image from bleeding in at its border.
GLuint GlBackend::uiTexture(const Image* img) {
    if (img == nullptr || img->empty()) return white_.get();
    auto it = uiTextures_.find(img);
    if (it == uiTextures_.end()) it = uiTextures_.emplace(img, GpuTexture{}).first;
    GpuTexture& g = it->second;
    g.lastUsed = frameCounter_;
    // The address finds the entry, while the id tells whether the pixels at that address are the
    // ones uploaded.
    if (!g.tex || g.imageId != img->id() || g.image != img) {
        const bool fresh = !g.tex;
        if (fresh) g.tex = gl::MakeTexture();
        st_.bindTexture(0, GL_TEXTURE_2D, g.tex.get());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width(), img->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, img->data());
        g.image = img;
        g.imageId = img->id();
        g.filter = FilterMode::Bilinear;
        g.wrap = TextureWrapMode::Clamp;
        g.mips = false;
        applyTextureParams(g, QualitySettings::current(), true);
    }
    return g.tex.get();
}

// Makes t a w by h colour target, with depth on request, and does nothing if it already fits. A
// depth buffer that is present but not wanted does not force a rebuild. Contents are undefined
// after a rebuild.
void GlBackend::ensureTarget(Target& t, int w, int h, bool withDepth, bool linear) {
    if (t.fbo && t.w == w && t.h == h && (!withDepth || t.depth)) return;
    t.fbo = gl::MakeFramebuffer();
    t.color = gl::MakeTexture();
    t.depth.reset();
    glBindTexture(GL_TEXTURE_2D, t.color.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo.get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color.get(), 0);
    if (withDepth) {
        t.depth = gl::MakeRenderbuffer();
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth.get());
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth.get());
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Log::Error("renderer: an offscreen target is incomplete");
    t.w = w;
    t.h = h;
    // The direct binds above, and the deletion of the old names, leave the cache out of date.
    st_.invalidate();
}

// The multisampled buffers cannot be sampled as textures here; Render() resolves them into scene_
// before any later pass reads the picture.
void GlBackend::ensureMsaa(int w, int h, int samples) {
    if (msaaFbo_ && msaaW_ == w && msaaH_ == h && msaaSamples_ == samples) return;
    msaaFbo_ = gl::MakeFramebuffer();
    msaaColor_ = gl::MakeRenderbuffer();
    msaaDepth_ = gl::MakeRenderbuffer();
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_.get());
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_.get());
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_.get());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_.get());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_.get());
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Log::Error("renderer: the MSAA target is incomplete");
    msaaW_ = w;
    msaaH_ = h;
    msaaSamples_ = samples;
    st_.invalidate();
}

// Builds a square depth-only framebuffer of res texels a side.
void GlBackend::ensureShadowMap(int res) {
    if (shadowFbo_ && shadowRes_ == res) return;
    shadowFbo_ = gl::MakeFramebuffer();
    shadowTex_ = gl::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, shadowTex_.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, res, res, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // In compare mode a lookup returns the result of the test, not the depth: lit where the
    // reference is less than or equal to the stored depth. Linear filtering can then blend
    // neighbouring results into a softer edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_.get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_.get(), 0);
    // There is no colour attachment, so drawing and reading colour are both switched off for this
    // framebuffer.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Log::Error("renderer: the shadow map is incomplete");
    shadowRes_ = res;
    st_.invalidate();
}

// Replaces the content of a buffer that changes each frame. An index buffer attaches to the bound
// vertex array, so callers bind the right array first.
void GlBackend::uploadStream(GLuint buffer, GLenum target, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(target, buffer);
    // Capacity doubles from 4096 and does not shrink: 5000 bytes into a new buffer allocate 8192.
    // The buffer is therefore reallocated at a steady size once the peak has been reached.
    if (bytes > capacity) {
        size_t c = std::max<size_t>(capacity, 4096);
        while (c < bytes) c *= 2;
        capacity = c;
    }
    // Orphan, then fill: the driver never waits for the previous frame's copy.
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Collects the values shared by all draws of the frame and binds them to point 0. Must run before
// the shadow and scene passes.
void GlBackend::fillFrameUbo(const RenderFrame& f) {
    FrameUbo u{};
    const FrameCamera& c = f.camera;
    std::memcpy(u.viewProj, c.viewProj.m, sizeof u.viewProj);
    const Matrix4x4 inv = c.viewProj.inverse();
    std::memcpy(u.invViewProj, inv.m, sizeof u.invViewProj);
    if (f.shadow.enabled) {
        // Maps clip coordinates from -1..1 to the 0..1 range of texture coordinates and stored
        // depth: -1 gives 0, 0 gives 0.5, 1 gives 1. It multiplies from the left so that it
        // applies after the light's projection.
        Matrix4x4 bias = Matrix4x4::identity();
        bias(0, 0) = bias(1, 1) = bias(2, 2) = 0.5f;
        bias(0, 3) = bias(1, 3) = bias(2, 3) = 0.5f;
        const Matrix4x4 sm = bias * f.shadow.viewProj;
        std::memcpy(u.shadowMat, sm.m, sizeof u.shadowMat);
    }
    const FrameEnvironment& e = f.env;
    vec4(u.cameraPos, c.position.x, c.position.y, c.position.z, f.time);
    // The direction is stored reversed, and the fourth component tells the shaders whether there
    // is a shadow map.
    vec4(u.sunDir, -e.sunDirection.x, -e.sunDirection.y, -e.sunDirection.z, f.shadow.enabled ? 1.0f : 0.0f);
    linear4(u.sunColor, e.sunColor, e.sunSize);
    // The sun colour carries its intensity (possibly > 1): decode the hue, keep the energy.
    {
        // Splitting off the largest channel keeps brightness linear: (2, 1, 0.5) has m = 2 and hue
        // (1, 0.5, 0.25), which decodes to (1, 0.25, 0.0625) and ends as (2, 0.5, 0.125). Squaring
        // directly would turn the 2 into 4. The floor of 1e-6 avoids dividing by zero for black.
        const float m = std::max({e.sunColor.r, e.sunColor.g, e.sunColor.b, 1e-6f});
        const Color hue{e.sunColor.r / m, e.sunColor.g / m, e.sunColor.b / m};
        linear4(u.sunColor, hue, e.sunSize);
        for (int i = 0; i < 3; ++i) u.sunColor[i] *= m;
    }
    linear4(u.skyTop, e.skyTop, 1.0f);
    linear4(u.skyHorizon, e.skyHorizon, 1.0f);
    linear4(u.skyGround, e.skyGround, 1.0f);
    linear4(u.ambSky, e.ambientSky, 1.0f);
    linear4(u.ambGround, e.ambientGround, 1.0f);
    linear4(u.fog, e.fogColor, e.fogDensity);
    vec4(u.params, e.exposure, e.fogFromSky ? 1.0f : 0.0f, e.fog ? 1.0f : 0.0f, f.shadow.texelWorld);
    // Radius, light range and resolution have small positive floors, so empty or zero values do
    // not lead to a division by zero.
    vec4(u.shadowInfo, f.shadow.center.x, f.shadow.center.y, f.shadow.center.z, std::max(0.001f, f.shadow.radius));
    vec4(u.shadowTexel, 1.0f / static_cast<float>(std::max(1, f.shadow.resolution)), 0.0f, 0.0f, 0.0f);
    // The lowest of three limits applies, and kMaxShaderLights guards the arrays below. Surplus
    // lights are cut from the end, so the order of f.lights decides which ones stay.
    const int n = std::min(static_cast<int>(f.lights.size()), std::min(gl::kMaxShaderLights, f.quality.maxPointLights));
    vec4(u.lightCount, static_cast<float>(n), 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < n; ++i) {
        const FrameLight& l = f.lights[static_cast<size_t>(i)];
        vec4(u.lightPos[i], l.position.x, l.position.y, l.position.z, std::max(0.01f, l.range));
        const float m = std::max({l.color.r, l.color.g, l.color.b, 1e-6f});
        const Color hue{l.color.r / m, l.color.g / m, l.color.b / m};
        // Spot lights pass the cosine of their cone. Other types pass -2, below any real cosine,
        // so the two cases cannot be confused.
        linear4(u.lightCol[i], hue, l.type == LightType::Spot ? l.spotCos : -2.0f);
        for (int k = 0; k < 3; ++k) u.lightCol[i][k] *= m;
        vec4(u.lightDir[i], l.direction.x, l.direction.y, l.direction.z, 0.0f);
    }
    glBindBuffer(GL_UNIFORM_BUFFER, frameUbo_.get());
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameUbo), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameUbo), &u);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, frameUbo_.get());
}

// Writes one PerDraw block per item into a single buffer: opaque first, then translucent, then
// shadow casters. The draw loops find their blocks by this order. With 3 opaque and 2 translucent
// items the casters start at slot 5, which is byte 1280 at a stride of 256.
void GlBackend::fillDrawUbo(const RenderFrame& f) {
    const size_t slots = f.opaque.size() + f.translucent.size() + f.shadowCasters.size();
    // Room for at least one slot, so the buffer is not empty in a frame without items.
    const size_t bytes = std::max<size_t>(slots, 1) * drawStride_;
    if (drawStaging_.size() < bytes) drawStaging_.resize(bytes);
    size_t slot = 0;
    for (const auto* list : {&f.opaque, &f.translucent, &f.shadowCasters})
        for (const DrawItem& d : *list) {
            DrawUbo u{};
            std::memcpy(u.model, f.transforms[d.transform].m, sizeof u.model);
            linear4(u.tint, d.tint, d.tint.a);
            {
                // Same split as for the sun colour, so emission above 1 keeps its strength.
                const float m = std::max({d.emission.r, d.emission.g, d.emission.b, 1e-6f});
                const Color hue{d.emission.r / m, d.emission.g / m, d.emission.b / m};
                linear4(u.emission, hue, 1.0f);
                for (int k = 0; k < 3; ++k) u.emission[k] *= m;
            }
            const Material& mat = *d.material;
            vec4(u.uvST, mat.mainTextureScale.x, mat.mainTextureScale.y, mat.mainTextureOffset.x, mat.mainTextureOffset.y);
            vec4(u.mat, Saturate(mat.smoothness), Saturate(mat.specular), mat.useVertexColor ? 1.0f : 0.0f, 0.0f);
            std::memcpy(drawStaging_.data() + slot * drawStride_, &u, sizeof u);
            ++slot;
        }
    uploadStream(drawUbo_.get(), GL_UNIFORM_BUFFER, drawUboCapacity_, drawStaging_.data(), bytes);
}

// Counts each indexed draw twice, in the frame totals and in the pass counters the caller hands
// in, so a pass can be reported on its own.
void GlBackend::drawCall(GLsizei count, GLenum type, const void* offset, int triangles, int& passDraws, int& passTris) {
    glDrawElements(GL_TRIANGLES, count, type, offset);
    ++stats_.drawCalls;
    stats_.triangles += triangles;
    ++passDraws;
    passTris += triangles;
}

// Draws the casters' depth as seen from the sun. firstSlot is the place of the first caster in the
// uniform buffer. The caller must fill that buffer first.
void GlBackend::shadowPass(const RenderFrame& f, uint32_t firstSlot) {
    Group group(debugGroups_, "sun shadow map");
    ensureShadowMap(f.shadow.resolution);
    st_.bindFramebuffer(shadowFbo_.get());
    st_.viewport(0, 0, shadowRes_, shadowRes_);
    // glClear respects the depth mask and the scissor, so writing must be on and the scissor off
    // before the map is cleared.
    st_.depthWrite(true);
    st_.depthTest(true);
    st_.depthFunc(GL_LEQUAL);
    st_.blend(Blend::Off);
    st_.scissor(false);
    glClear(GL_DEPTH_BUFFER_BIT);
    ProgramInfo* p = fixedProgram(ShaderFamily::Depth);
    st_.useProgram(p->program.get());
    glUniformMatrix4fv(p->uLightViewProj, 1, GL_FALSE, f.shadow.viewProj.m);
    // Pushes the stored depth slightly away from the light, more on slanted surfaces, so that lit
    // faces do not shadow themselves through rounding.
    st_.polygonOffset(true, 2.0f, 4.0f);
    uint32_t slot = firstSlot;
    for (const DrawItem& d : f.shadowCasters) {
        // The slot advances even when the item is skipped below, or the items after it would read
        // another item's matrix.
        const uint32_t s = slot++;
        GpuMesh* g = mesh(*d.mesh);
        if (g == nullptr) continue;
        st_.cull(!d.material->doubleSided);
        st_.bindVertexArray(g->vao.get());
        glBindBufferRange(GL_UNIFORM_BUFFER, 1, drawUbo_.get(), static_cast<GLintptr>(s * drawStride_), sizeof(DrawUbo));
        const size_t isz = g->indexType == GL_UNSIGNED_SHORT ? 2 : 4;
        // Clamps the range to the mesh. With 36 indices, a request for 12 from index 30 draws 6,
        // and one that starts at 40 draws none.
        const uint32_t count = std::min(d.indexCount, g->indexCount - std::min(d.firstIndex, g->indexCount));
        if (count == 0) continue;
        drawCall(static_cast<GLsizei>(count), g->indexType, reinterpret_cast<void*>(d.firstIndex * isz),
                 static_cast<int>(count / 3), stats_.shadowDraws, stats_.shadowTriangles);
    }
    st_.polygonOffset(false);
}

// Draws items in the order given; sorting has been done before. A program or mesh that could not
// be built costs just that item, and its slot is still counted.
void GlBackend::drawItems(const RenderFrame& f, std::span<const DrawItem> items, uint32_t firstSlot, bool translucent) {
    uint32_t slot = firstSlot;
    st_.depthTest(true);
    st_.depthFunc(GL_LEQUAL);
    for (const DrawItem& d : items) {
        const uint32_t s = slot++;
        const Material& mat = *d.material;
        ShaderVariant v;
        v.kind = mat.kind;
        // Must agree with the fallback in texture(), so an empty image takes the untextured
        // variant and the white texel together.
        v.textured = mat.mainTexture && mat.mainTexture->image && !mat.mainTexture->image->empty();
        v.shadowed = f.shadow.enabled && d.receiveShadows;
        const ProgramInfo* p = program(v);
        if (p == nullptr) continue;
        GpuMesh* g = mesh(*d.mesh);
        if (g == nullptr) continue;
        st_.useProgram(p->program.get());
        st_.bindTexture(0, GL_TEXTURE_2D, v.textured ? texture(mat.mainTexture.get()) : white_.get());
        if (v.shadowed) st_.bindTexture(1, GL_TEXTURE_2D, shadowTex_.get());
        st_.cull(!mat.doubleSided);
        // Translucent items test against the depth buffer but do not write to it: opaque geometry
        // hides them, while they do not cut holes into what is drawn behind or after them.
        if (translucent) {
            st_.blend(mat.kind == MaterialKind::Additive ? Blend::Premultiplied : Blend::Premultiplied);
            st_.depthWrite(false);
        } else {
            st_.blend(Blend::Off);
            st_.depthWrite(true);
        }
        st_.bindVertexArray(g->vao.get());
        glBindBufferRange(GL_UNIFORM_BUFFER, 1, drawUbo_.get(), static_cast<GLintptr>(s * drawStride_), sizeof(DrawUbo));
        const size_t isz = g->indexType == GL_UNSIGNED_SHORT ? 2 : 4;
        const uint32_t count = std::min(d.indexCount, g->indexCount - std::min(d.firstIndex, g->indexCount));
        if (count == 0) continue;
        drawCall(static_cast<GLsizei>(count), g->indexType, reinterpret_cast<void*>(d.firstIndex * isz),
                 static_cast<int>(count / 3), stats_.sceneDraws, stats_.sceneTriangles);
    }
}

// Runs after the opaque items, so that the depth test rejects sky pixels which geometry already
// covers.
void GlBackend::drawSky(const RenderFrame& f) {
    if (f.camera.clear != CameraClearFlags::Skybox) return;
    ProgramInfo* p = fixedProgram(ShaderFamily::Sky);
    st_.useProgram(p->program.get());
    st_.bindVertexArray(emptyVao_.get());
    st_.depthTest(true);
    // The depth buffer was cleared to 1.0. Sky placed exactly at the far plane passes with
    // less-or-equal, where a strict less would fail.
    st_.depthFunc(GL_LEQUAL);
    st_.depthWrite(false);
    st_.blend(Blend::Off);
    st_.cull(false);
    // No vertex data is bound; the shader has just the vertex index to place these three points.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    ++stats_.triangles;
}

// Draws either the blob shadows or the particles through the same program and buffers. Both are
// quads of four consecutive vertices, so 12 vertices make 3 quads.
void GlBackend::drawParticlesAndBlobs(const RenderFrame& f, bool blobsOnly, bool particlesOnly) {
    (void)particlesOnly;
    const size_t quads = blobsOnly ? f.blobs.size() : f.particleVertices.size() / 4;
    if (quads == 0) return;
    if (blobsOnly) {
        blobStaging_.clear();
        for (const BlobShadow& b : f.blobs) {
            // Colour is zero and strength goes to the alpha byte, so premultiplied blending only
            // darkens: a strength of 0.5 becomes 127 and lets about half of the ground through.
            const uint32_t c = static_cast<uint32_t>(Saturate(b.strength) * 255.0f) << 24;  // premultiplied black
            blobStaging_.push_back({b.center - b.axisX - b.axisZ, c, -1.0f, -1.0f});
            blobStaging_.push_back({b.center - b.axisX + b.axisZ, c, -1.0f, 1.0f});
            blobStaging_.push_back({b.center + b.axisX + b.axisZ, c, 1.0f, 1.0f});
            blobStaging_.push_back({b.center + b.axisX - b.axisZ, c, 1.0f, -1.0f});
        }
    }
    // A shared index buffer of quads, grown (rarely) to the largest count seen.
    if (quads > particleIboQuads_) {
        // Doubles from 256, so 300 quads make room for 512. Quad 1 uses indices 4, 5, 6 and 4, 6,
        // 7; the pattern does not depend on the vertices and can be reused from frame to frame.
        uint32_t n = std::max<uint32_t>(particleIboQuads_, 256);
        while (n < quads) n *= 2;
        quadIndexStaging_.resize(static_cast<size_t>(n) * 6);
        for (uint32_t q = 0; q < n; ++q) {
            const uint32_t b = q * 4;
            uint32_t* i = &quadIndexStaging_[static_cast<size_t>(q) * 6];
            i[0] = b;
            i[1] = b + 1;
            i[2] = b + 2;
            i[3] = b;
            i[4] = b + 2;
            i[5] = b + 3;
        }
        // No index buffer is bound explicitly: binding this vertex array brings particleIbo_ with
        // it, and the upload goes there.
        st_.bindVertexArray(particleVao_.get());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndexStaging_.size() * 4), quadIndexStaging_.data(),
                     GL_STATIC_DRAW);
        particleIboQuads_ = n;
    }
    st_.bindVertexArray(particleVao_.get());
    const void* data = blobsOnly ? static_cast<const void*>(blobStaging_.data()) : static_cast<const void*>(f.particleVertices.data());
    uploadStream(particleVbo_.get(), GL_ARRAY_BUFFER, particleVboCap_, data, quads * 4 * sizeof(ParticleVertex));
    ProgramInfo* p = fixedProgram(ShaderFamily::Particle);
    st_.useProgram(p->program.get());
    st_.depthTest(true);
    st_.depthFunc(GL_LEQUAL);
    st_.depthWrite(false);
    st_.cull(false);
    st_.blend(Blend::Premultiplied);
    int draws = 0, tris = 0;
    if (blobsOnly) {
        // Pulls the blobs towards the camera in depth, as they lie on the ground and would flicker
        // against it.
        st_.polygonOffset(true, -1.0f, -4.0f);
        drawCall(static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr, static_cast<int>(quads * 2), draws, tris);
        st_.polygonOffset(false);
        return;
    }
    for (const ParticleBatch& b : f.particleBatches) {
        // A quad takes 6 indices of 4 bytes, so a batch starts 24 bytes further on for each quad
        // before it.
        drawCall(static_cast<GLsizei>(b.quadCount * 6), GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(b.firstQuad) * 24),
                 static_cast<int>(b.quadCount * 2), draws, tris);
        stats_.particleQuads += static_cast<int>(b.quadCount);
    }
}

// Draws UI placed in the scene. It is tested against scene depth, so geometry can cover it, and it
// goes to whichever framebuffer the scene is using.
void GlBackend::drawUiWorld(const RenderFrame& f) {
    if (f.ui == nullptr || f.ui->worldCommands.empty() || f.ui->worldIndices.empty()) return;
    const ui::UiDrawList& l = *f.ui;
    st_.bindVertexArray(uiWorldVao_.get());
    uploadStream(uiWorldVbo_.get(), GL_ARRAY_BUFFER, uiWorldVboCap_, l.worldVertices.data(), l.worldVertices.size() * sizeof(ui::UiWorldVertex));
    uploadStream(uiWorldIbo_.get(), GL_ELEMENT_ARRAY_BUFFER, uiWorldIboCap_, l.worldIndices.data(), l.worldIndices.size() * 4);
    ProgramInfo* p = fixedProgram(ShaderFamily::UiWorld);
    st_.useProgram(p->program.get());
    st_.depthTest(true);
    st_.depthWrite(false);
    st_.cull(false);
    st_.blend(Blend::Premultiplied);
    const size_t nIdx = l.worldIndices.size();
    for (const ui::UiDrawCommand& c : l.worldCommands) {
        // A command that starts past the end is skipped, and one that runs past it is shortened to
        // the indices available.
        if (c.indexCount == 0 || c.firstIndex >= nIdx) continue;
        const uint32_t count = std::min<uint32_t>(c.indexCount, static_cast<uint32_t>(nIdx - c.firstIndex));
        st_.bindTexture(0, GL_TEXTURE_2D, uiTexture(c.texture));
        // Tells the shader to multiply colour by alpha itself when the texture is not
        // premultiplied, because the blend mode expects premultiplied colour.
        glUniform1f(p->uStraight, c.premultipliedTexture ? 0.0f : 1.0f);
        drawCall(static_cast<GLsizei>(count), GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(c.firstIndex) * 4),
                 static_cast<int>(count / 3), stats_.uiDraws, stats_.uiTriangles);
    }
}

// Draws the screen UI straight to the window at full resolution, so the render scale and the blur
// do not touch it. Commands are drawn in list order, later ones on top.
void GlBackend::drawUiScreen(const RenderFrame& f) {
    if (f.ui == nullptr || f.ui->commands.empty() || f.ui->indices.empty()) return;
    Group group(debugGroups_, "ui");
    const ui::UiDrawList& l = *f.ui;
    // Indices must stay inside the vertices: a broken list is skipped, never read out of bounds.
    const uint32_t nVerts = static_cast<uint32_t>(l.vertices.size());
    st_.bindFramebuffer(0);
    st_.viewport(0, 0, f.width, f.height);
    st_.bindVertexArray(uiVao_.get());
    uploadStream(uiVbo_.get(), GL_ARRAY_BUFFER, uiVboCap_, l.vertices.data(), l.vertices.size() * sizeof(ui::UiVertex));
    uploadStream(uiIbo_.get(), GL_ELEMENT_ARRAY_BUFFER, uiIboCap_, l.indices.data(), l.indices.size() * 4);
    ProgramInfo* p = fixedProgram(ShaderFamily::Ui);
    st_.useProgram(p->program.get());
    // The list was built for its own screen size; map it onto the drawable.
    const float sw = static_cast<float>(l.screenWidth > 0 ? l.screenWidth : f.width);
    const float sh = static_cast<float>(l.screenHeight > 0 ? l.screenHeight : f.height);
    glUniform2f(p->uScreen, sw, sh);
    st_.depthTest(false);
    st_.depthWrite(false);
    st_.cull(false);
    st_.blend(Blend::Premultiplied);
    st_.scissor(true);
    // Ratio of drawable pixels to list units. A list built for 640 x 360 on a 1280 x 720 drawable
    // gives 2 on both axes.
    const float kx = static_cast<float>(f.width) / sw, ky = static_cast<float>(f.height) / sh;
    const size_t nIdx = l.indices.size();
    (void)nVerts;
    for (const ui::UiDrawCommand& c : l.commands) {
        if (c.indexCount == 0 || c.firstIndex >= nIdx) continue;
        const uint32_t count = std::min<uint32_t>(c.indexCount, static_cast<uint32_t>(nIdx - c.firstIndex));
        // Offsets round down and sizes round up, so a fractional scale does not shave pixels off
        // the clip width or height.
        const int x = static_cast<int>(std::floor(static_cast<float>(c.clip.x) * kx));
        const int w = static_cast<int>(std::ceil(static_cast<float>(c.clip.width) * kx));
        const int h = static_cast<int>(std::ceil(static_cast<float>(c.clip.height) * ky));
        const int yTop = static_cast<int>(std::floor(static_cast<float>(c.clip.y) * ky));
        if (w <= 0 || h <= 0) continue;
        // GL counts scissor rows from the bottom, the list from the top. At height 720 and ky = 2,
        // a clip at y 10 with height 50 becomes yTop 20 and h 100, so the scissor starts at 600.
        glScissor(x, f.height - (yTop + h), w, h);
        st_.bindTexture(0, GL_TEXTURE_2D, uiTexture(c.texture));
        glUniform1f(p->uStraight, c.premultipliedTexture ? 0.0f : 1.0f);
        drawCall(static_cast<GLsizei>(count), GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(c.firstIndex) * 4),
                 static_cast<int>(count / 3), stats_.uiDraws, stats_.uiTriangles);
    }
    // Left on, the scissor would also clip the clears and blits of the next frame.
    st_.scissor(false);
}

// Shrinks the finished scene into blurA_ and blurs it there, with blurB_ as the second buffer.
// sourceFbo is a framebuffer to blit from and must not be multisampled, since the blit changes the
// size.
void GlBackend::blurPasses(const RenderFrame& f, GLuint sourceFbo, int sw, int sh) {
    Group group(debugGroups_, "panel blur");
    const int bw = std::max(1, static_cast<int>(std::lround(static_cast<float>(f.width) * f.blur.scale)));
    const int bh = std::max(1, static_cast<int>(std::lround(static_cast<float>(f.height) * f.blur.scale)));
    ensureTarget(blurA_, bw, bh, false, true);
    ensureTarget(blurB_, bw, bh, false, true);
    // Downsample with a linear blit.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sourceFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blurA_.fbo.get());
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, bw, bh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Read and draw framebuffers were bound separately, which the cache cannot express.
    st_.invalidate();
    ++stats_.blurPasses;
    ProgramInfo* p = fixedProgram(ShaderFamily::BlurPass);
    st_.useProgram(p->program.get());
    st_.bindVertexArray(emptyVao_.get());
    st_.depthTest(false);
    st_.depthWrite(false);
    st_.blend(Blend::Off);
    st_.cull(false);
    st_.scissor(false);
    st_.viewport(0, 0, bw, bh);
    const float spread = f.blur.spread;
    // Each round blurs horizontally from A into B and vertically from B back into A, so the result
    // ends in blurA_ for any number of rounds. Two one-axis passes take far fewer samples than one
    // square kernel. At least one round is run.
    for (int it = 0; it < std::max(1, f.blur.iterations); ++it) {
        st_.bindFramebuffer(blurB_.fbo.get());
        st_.bindTexture(0, GL_TEXTURE_2D, blurA_.color.get());
        // The step is in texture coordinates: a spread of 1 at a width of 320 is 1/320, one texel.
        glUniform2f(p->uStep, spread / static_cast<float>(bw), 0.0f);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        st_.bindFramebuffer(blurA_.fbo.get());
        st_.bindTexture(0, GL_TEXTURE_2D, blurB_.color.get());
        glUniform2f(p->uStep, 0.0f, spread / static_cast<float>(bh));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        stats_.drawCalls += 2;
        stats_.triangles += 2;
        stats_.blurPasses += 2;
    }
    blurValid_ = true;
}

// Covers the window with the blurred picture, tinted and darkened. It reads blurA_ alone, so it
// works equally for a blur made this frame and for one kept from an earlier frame.
void GlBackend::compositeBlur(const RenderFrame& f) {
    st_.bindFramebuffer(0);
    st_.viewport(0, 0, f.width, f.height);
    ProgramInfo* p = fixedProgram(ShaderFamily::BlurComposite);
    st_.useProgram(p->program.get());
    st_.bindVertexArray(emptyVao_.get());
    st_.depthTest(false);
    st_.depthWrite(false);
    st_.blend(Blend::Off);
    st_.cull(false);
    st_.scissor(false);
    st_.bindTexture(0, GL_TEXTURE_2D, blurA_.color.get());
    glUniform4f(p->uTintDarken, f.blur.tint.r, f.blur.tint.g, f.blur.tint.b, f.blur.darken);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    ++stats_.triangles;
    ++stats_.blurPasses;
}

// Frees GPU copies that have not been drawn lately. Something still in use is simply uploaded
// again if it was dropped too early.
void GlBackend::sweep() {
    const uint64_t now = frameCounter_;
    const bool afterUnload = sweepAfter_ != 0 && now >= sweepAfter_;
    // Normally an entry goes after more than 600 idle frames. In the sweep after an unload, more
    // than 2 are enough. UI textures keep their own limit of 300 in both cases.
    auto stale = [&](uint64_t last) { return afterUnload ? last + 2 < now : last + 600 < now; };
    for (auto it = meshes_.begin(); it != meshes_.end();) it = stale(it->second.lastUsed) ? meshes_.erase(it) : std::next(it);
    for (auto it = textures_.begin(); it != textures_.end();) it = stale(it->second.lastUsed) ? textures_.erase(it) : std::next(it);
    for (auto it = uiTextures_.begin(); it != uiTextures_.end();)
        it = it->second.lastUsed + 300 < now ? uiTextures_.erase(it) : std::next(it);
    if (afterUnload) sweepAfter_ = 0;
    // GL may reuse the erased names for new objects, and a cached name would then make a needed
    // bind look redundant.
    st_.invalidate();
}

// Needs the current context. A GL member added to this class must be reset here as well, or its
// destructor would call GL after the context is gone.
void GlBackend::releaseAll() {
    meshPrograms_.clear();
    for (ProgramInfo& p : fixed_) p = ProgramInfo{};
    meshes_.clear();
    textures_.clear();
    uiTextures_.clear();
    white_.reset();
    frameUbo_.reset();
    drawUbo_.reset();
    emptyVao_.reset();
    particleVao_.reset();
    uiVao_.reset();
    uiWorldVao_.reset();
    for (gl::Buffer* b : {&particleVbo_, &particleIbo_, &uiVbo_, &uiIbo_, &uiWorldVbo_, &uiWorldIbo_}) b->reset();
    for (Target* t : {&scene_, &blurA_, &blurB_}) *t = Target{};
    msaaFbo_.reset();
    msaaColor_.reset();
    msaaDepth_.reset();
    shadowFbo_.reset();
    shadowTex_.reset();
    shadowRes_ = 0;
    msaaW_ = msaaH_ = msaaSamples_ = 0;
    // The recorded sizes belong to the deleted buffers and must go back to zero with them.
    drawUboCapacity_ = particleVboCap_ = uiVboCap_ = uiIboCap_ = uiWorldVboCap_ = uiWorldIboCap_ = 0;
    particleIboQuads_ = 0;
    blurValid_ = false;
    haveReadable_ = false;
}

// Draws one frame. The order is fixed: quality changes and sweeping first, then uniforms, shadow
// map and scene, then resolve, blur and UI, and the swap last. After the surface has closed it
// does nothing.
void GlBackend::Render(const RenderFrame& f) {
    if (closed_) return;
    const auto t0 = std::chrono::steady_clock::now();
    ++frameCounter_;
    // The frame count is carried over, while the other statistics start from zero each frame.
    const uint64_t frames = stats_.frames + 1;
    stats_ = RenderStats{};
    stats_.frames = frames;
    stats_.culled = f.culled;
    // Shader sources depend on the quality level, so a new version number outdates the programs,
    // the texture parameters and the kept blur.
    if (QualitySettings::version() != lastQualityVersion_) {
        lastQualityVersion_ = QualitySettings::version();
        meshPrograms_.clear();  // variants rebuild lazily under the new level
        for (ShaderFamily fam : {ShaderFamily::Depth, ShaderFamily::Sky, ShaderFamily::Particle, ShaderFamily::BlurPass,
                                 ShaderFamily::BlurComposite, ShaderFamily::Ui, ShaderFamily::UiWorld}) {
            std::string log;
            ShaderVariant v;
            v.family = fam;
            ProgramInfo fresh;
            // Built into a separate ProgramInfo first, so a failure leaves the working program in
            // place.
            if (link(v, fresh, &log)) fixed_[static_cast<int>(fam)] = std::move(fresh);
            else Log::Error("renderer: shader rebuild failed, keeping the previous one\n{}", log);
        }
        ++texParamsVersion_;
        blurValid_ = false;
    }
    // Sweeps every 120 frames, or as soon as an unload sweep is due.
    if ((frameCounter_ % 120) == 0 || (sweepAfter_ != 0 && frameCounter_ >= sweepAfter_)) sweep();

    const int W = f.width, H = f.height;
    const bool has3D = f.camera.camera != nullptr;
    const QualityLevel& q = f.quality;
    const int samples = info_.software ? 0 : q.msaaSamples;
    const float scale = Clamp(q.renderScale, 0.25f, 1.0f);
    // The scene can go straight to the window unless it needs scaling, blurring or multisampling.
    // A frame without a camera does not need the offscreen target.
    const bool offscreen = has3D && (scale < 1.0f || f.blur.enabled || samples > 0);
    const int sw = offscreen ? std::max(1, static_cast<int>(std::lround(static_cast<float>(W) * scale))) : W;
    const int sh = offscreen ? std::max(1, static_cast<int>(std::lround(static_cast<float>(H) * scale))) : H;
    // A kept blur counts only if its width still suits the frame: 1280 at a blur scale of 0.25
    // needs 320. When it is reused, the whole scene pass is skipped and just the composite and the
    // UI are drawn.
    const bool reuseBlur = f.blur.enabled && f.blur.reuse && blurValid_ && blurA_.w ==
                               std::max(1, static_cast<int>(std::lround(static_cast<float>(W) * f.blur.scale)));
    if (!f.blur.enabled) blurValid_ = false;

    st_.scissor(false);
    if (has3D && !reuseBlur) {
        fillFrameUbo(f);
        fillDrawUbo(f);
        // These starting slots repeat the order in which fillDrawUbo() wrote the lists; both
        // places must change together.
        const uint32_t translucentSlot = static_cast<uint32_t>(f.opaque.size());
        const uint32_t casterSlot = translucentSlot + static_cast<uint32_t>(f.translucent.size());
        if (f.shadow.enabled && !f.shadowCasters.empty()) shadowPass(f, casterSlot);
        else if (f.shadow.enabled) {
            // No casters in range: an empty map still answers "lit" to the receivers.
            ensureShadowMap(f.shadow.resolution);
            st_.bindFramebuffer(shadowFbo_.get());
            st_.viewport(0, 0, shadowRes_, shadowRes_);
            st_.depthWrite(true);
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        GLuint target = 0;
        if (offscreen) {
            // With MSAA the depth lives in the multisampled buffer, so scene_ gets a depth buffer
            // only without it.
            ensureTarget(scene_, sw, sh, samples == 0, true);
            if (samples > 0) {
                ensureMsaa(sw, sh, samples);
                target = msaaFbo_.get();
            } else {
                target = scene_.fbo.get();
            }
        }
        st_.bindFramebuffer(target);
        st_.viewport(0, 0, sw, sh);
        // Earlier passes leave depth writing off, and glClear would then leave the old depth in
        // place.
        st_.depthWrite(true);
        if (f.camera.clear == CameraClearFlags::SolidColor) {
            const Color& c = f.camera.background;
            glClearColor(c.r, c.g, c.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else {
            // Colour is not cleared here, because drawSky() fills the pixels that no geometry
            // covers.
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        Group scene(debugGroups_, "scene");
        // Blobs need the ground's depth, so they follow the opaque items. The sky comes before
        // anything that blends, since translucent surfaces, world UI and particles mix with what
        // is already behind them.
        drawItems(f, f.opaque, 0, false);
        if (!f.blobs.empty()) drawParticlesAndBlobs(f, true, false);
        drawSky(f);
        drawItems(f, f.translucent, translucentSlot, true);
        drawUiWorld(f);
        drawParticlesAndBlobs(f, false, true);
        if (offscreen) {
            if (samples > 0) {
                // Averages the samples into scene_. A multisampled blit needs equal sizes on both
                // sides, so scaling to the window is a separate step.
                glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_.get());
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_.fbo.get());
                glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                st_.invalidate();
            }
            if (f.blur.enabled) {
                blurPasses(f, scene_.fbo.get(), sw, sh);
            } else {
                // Stretches the scene to the window, with linear filtering for a render scale
                // below 1: 960 x 540 becomes 1280 x 720 at 0.75.
                glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.fbo.get());
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
                glBlitFramebuffer(0, 0, sw, sh, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_LINEAR);
                st_.invalidate();
                ++stats_.drawCalls;
                ++stats_.triangles;
            }
        }
    } else if (!has3D) {
        // Without a camera the window is cleared to black, so the UI is not drawn over leftovers
        // of an earlier frame.
        st_.bindFramebuffer(0);
        st_.viewport(0, 0, W, H);
        st_.depthWrite(true);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (has3D && f.blur.enabled) compositeBlur(f);
    drawUiScreen(f);
    haveReadable_ = true;
    // Measured before Present(), so waiting for the swap is not counted.
    stats_.cpuMilliseconds = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // A presented frame's back buffer is undefined after the swap; only an unpresented one is read.
    if (f.present) {
        surface_.Present();
        haveReadable_ = false;
    }
    readW_ = W;
    readH_ = H;
}

// Copies the last unpresented frame into out, resizing it when needed. It fails with a message
// after closing, before the first frame and once the frame has been presented.
bool GlBackend::ReadPixels(Image& out, std::string* error) {
    if (closed_) {
        if (error) *error = "the window is closed";
        return false;
    }
    if (!haveReadable_ || readW_ <= 0 || readH_ <= 0) {
        if (error) *error = "no frame to read (render one with present = false first)";
        return false;
    }
    if (out.width() != readW_ || out.height() != readH_) out = Image(readW_, readH_);
    st_.bindFramebuffer(0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, readW_, readH_, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    // GL returns the bottom row first, while an Image keeps its top row first.
    Screenshot::FlipRows(out.data(), readW_ * 4, readH_);
    // The window's framebuffer may have no alpha: the picture is opaque.
    uint32_t* px = out.data();
    for (size_t i = 0, n = static_cast<size_t>(readW_) * readH_; i < n; ++i) px[i] |= 0xFF000000u;
    // Gives the image a new id, so a texture made from it is uploaded again.
    out.touch();
    return true;
}

}  // namespace

// Needs a current context. glGetString can return null, which becomes an empty string, and an
// alignment that is not positive is replaced by 256.
GlInfo QueryGlInfo() {
    GlInfo i;
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    };
    i.vendor = str(GL_VENDOR);
    i.renderer = str(GL_RENDERER);
    i.version = str(GL_VERSION);
    i.glsl = str(GL_SHADING_LANGUAGE_VERSION);
    i.software = isSoftwareRenderer(i.renderer);
    GLint a = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &a);
    i.uniformBufferAlignment = a > 0 ? a : 256;
    return i;
}

// Returns null with the reason in error when init() fails. The half-built backend is then
// destroyed, which also removes its closing listener from the surface.
std::unique_ptr<RenderBackend> CreateGlRenderBackend(RenderSurface& surface, const GlBackendOptions& options,
                                                     std::string* error) {
    auto b = std::make_unique<GlBackend>(surface, options);
    if (!b->init(error)) return nullptr;
    return b;
}

// Builds each program the renderer can ask for at each quality level and stops at the first
// failure, naming level and shader kind in log. A level takes 31 programs: 6 kinds times 4 for
// textured and shadowed, plus 7 fixed ones. It needs a current context and keeps none of the
// programs.
bool CompileAllShaderVariants(bool es, std::string* log) {
    const MaterialKind kinds[] = {MaterialKind::LitOpaque,   MaterialKind::CarPaint, MaterialKind::Unlit,
                                  MaterialKind::Transparent, MaterialKind::Additive, MaterialKind::Emissive};
    const ShaderFamily fixedFamilies[] = {ShaderFamily::Depth,    ShaderFamily::Sky,           ShaderFamily::Particle,
                                          ShaderFamily::BlurPass, ShaderFamily::BlurComposite, ShaderFamily::Ui,
                                          ShaderFamily::UiWorld};
    for (int level = 0; level < QualitySettings::kLevelCount; ++level) {
        const QualityLevel& q = QualitySettings::level(level);
        auto build = [&](const ShaderVariant& v, const char* what) {
            std::string l;
            gl::Program p = gl::LinkProgram(gl::VertexSource(v, q, es), gl::FragmentSource(v, q, es), &l);
            if (!p) {
                if (log) *log = fmt::format("quality {} ({}), {}: {}", level, q.name, what, l);
                return false;
            }
            return true;
        };
        for (MaterialKind k : kinds)
            for (int t = 0; t < 2; ++t)
                for (int s = 0; s < 2; ++s) {
                    ShaderVariant v;
                    v.kind = k;
                    v.textured = t != 0;
                    v.shadowed = s != 0;
                    if (!build(v, "material shader")) return false;
                }
        for (ShaderFamily f : fixedFamilies) {
            ShaderVariant v;
            v.family = f;
            if (!build(v, "fixed shader")) return false;
        }
    }
    return true;
}

}  // namespace lap
