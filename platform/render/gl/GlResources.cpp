/*
 * Creates and caches the GL objects the backend draws with, and frees them when they fall idle or
 * at the end. init() checks the context and builds what lasts: uniform buffers, vertex layouts,
 * the white texture and the fixed shaders. Meshes, textures and material programs are built on
 * first request, then found again by key; lastUsed stamps on meshes and textures tell sweep() what
 * to drop. Render targets are remade when their size changes. init(), link(), the ensure functions
 * and sweep() invalidate st_ after their work, because they change bindings or delete names
 * without going through it.
 */
#include "platform/render/gl/GlBackend.h"

#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/render/Screenshot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lap::glbackend {

namespace {

// Packs a normal into three signed 10-bit fields, x lowest, for the GL_INT_2_10_10_10_REV
// attribute set up in mesh(); the top two bits stay 0. With the factor 511, 1 becomes 511 and -1
// becomes -511, stored in two's complement as 513. Up, (0, 1, 0), packs to 511 << 10 = 523264.
uint32_t packNormal(const Vector3& n) {
    auto q = [](float v) {
        // An infinite component counts as 0 too, instead of being clamped to an end of the range.
        if (!std::isfinite(v)) v = 0.0f;
        const int i = static_cast<int>(std::lround(Clamp(v, -1.0f, 1.0f) * 511.0f));
        // The mask cuts off the sign extension of a negative value, which would otherwise spill
        // into the neighbouring fields.
        return static_cast<uint32_t>(i) & 0x3FFu;
    };
    return q(n.x) | (q(n.y) << 10) | (q(n.z) << 20);
}

// init() asks for synchronous output, so this runs inside the GL call that caused the message.
void APIENTRY debugCallback(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message, const void*) {
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
    if (type == GL_DEBUG_TYPE_ERROR) Log::Error("GL: {}", message);
    else Log::Debug("GL: {}", message);
}

}  // namespace

// Builds the lasting objects in the current context. On false, `error` (if given) holds the
// reason, and whatever was already made stays with its owning members.
bool GlBackend::init(std::string* error) {
    const bool desktop = epoxy_is_desktop_gl();
    // The version is ten times the major number plus the minor: 3.3 is 33, and the message below
    // splits 21 into "2.1".
    const int version = epoxy_gl_version();
    if ((desktop && version < 33) || (!desktop && version < 30)) {
        if (error) *error = "OpenGL " + std::string(desktop ? "3.3" : "ES 3.0") + " is needed; this context offers " +
                            std::to_string(version / 10) + "." + std::to_string(version % 10);
        return false;
    }
    // The context decides this, whatever the caller passed. It must be set before the first
    // link(), which picks the shader dialect by it.
    options_.es = !desktop;
    info_ = QueryGlInfo();
    uboAlign_ = std::max(16, info_.uniformBufferAlignment);
    // Rounds the size of DrawUbo up to a multiple of the alignment, because a uniform buffer range
    // may only start at such an offset. A 300-byte block with alignment 256 would take (300 + 255)
    // / 256 * 256 = 512 bytes.
    drawStride_ = (sizeof(DrawUbo) + static_cast<size_t>(uboAlign_) - 1) / static_cast<size_t>(uboAlign_) *
                  static_cast<size_t>(uboAlign_);
    const char* threads = std::getenv("LP_NUM_THREADS");
    Log::Info("GL renderer \"{}\", version \"{}\"{}{}", info_.renderer, info_.version,
              info_.software ? ", software" : "",
              info_.software ? fmt::format(" (LP_NUM_THREADS={})", threads ? threads : "default") : std::string());
    // Called before the settings version is recorded at the end, so a version change made by this
    // call does not cause a full rebuild in the first frame.
    QualitySettings::SetSoftwareRenderer(info_.software);
    anisotropic_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                   epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");

    // Debug output is core from GL 4.3 and ES 3.2; older contexts need the extension.
    if (options_.debugOutput && (epoxy_has_gl_extension("GL_KHR_debug") || (desktop && version >= 43) || (!desktop && version >= 32))) {
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(debugCallback, nullptr);
        debugGroups_ = true;
    }

    frameUbo_ = gl::MakeBuffer();
    glBindBuffer(GL_UNIFORM_BUFFER, frameUbo_.get());
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameUbo), nullptr, GL_DYNAMIC_DRAW);
    // Gets a name but no storage yet, unlike frameUbo_, whose size is fixed.
    drawUbo_ = gl::MakeBuffer();
    emptyVao_ = gl::MakeVertexArray();

    white_ = gl::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, white_.get());
    const uint32_t px = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &px);
    // GL's default minifying filter expects mipmaps. With this single level the texture would be
    // incomplete and would not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Particles (and blobs): position, colour, corner uv.
    particleVao_ = gl::MakeVertexArray();
    particleVbo_ = gl::MakeBuffer();
    particleIbo_ = gl::MakeBuffer();
    // The vertex array records the element buffer bound while it is current, and each
    // glVertexAttribPointer records the array buffer of that moment, so both buffers are bound
    // before the attributes are described.
    glBindVertexArray(particleVao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_.get());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, particleIbo_.get());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(offsetof(ParticleVertex, position)));
    // Attribute numbers agree with mesh(): 0 position, 2 uv, 3 colour. Number 1, the normal, stays
    // disabled here.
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
    // Unbound so that a later element buffer binding does not land in uiWorldVao_.
    glBindVertexArray(0);

    glFrontFace(GL_CW);  // engine space is left-handed; front faces are clockwise
    glCullFace(GL_BACK);
    // Image rows are tightly packed. Under GL's default alignment of 4, a one-byte-per-texel image
    // 13 wide would be read as if each row took 16 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    // Fixed programs must build now: a failure here is a broken driver or shader, reported once.
    const ShaderFamily fixedFamilies[] = {ShaderFamily::Depth,         ShaderFamily::Sky, ShaderFamily::Particle,
                                          ShaderFamily::BlurPass,      ShaderFamily::BlurComposite,
                                          ShaderFamily::Ui,            ShaderFamily::UiWorld};
    for (ShaderFamily f : fixedFamilies) {
        std::string log;
        ShaderVariant v;
        v.family = f;
        if (!link(v, fixed_[static_cast<int>(f)], &log)) {
            if (error) *error = "shader build failed: " + log;
            return false;
        }
    }
    lastQualityVersion_ = QualitySettings::version();
    st_.invalidate();
    return true;
}

// Builds v for the current quality level and readies it for drawing: block PerFrame at binding 0,
// PerDraw at 1, uTex on texture unit 0, uShadowMap on unit 1. A failed build leaves `out` with an
// empty program and `failed` set, whatever it held before.
bool GlBackend::link(const ShaderVariant& v, ProgramInfo& out, std::string* log) {
    const QualityLevel& q = QualitySettings::current();
    out.program = gl::LinkProgram(gl::VertexSource(v, q, options_.es), gl::FragmentSource(v, q, options_.es), log);
    if (!out.program) {
        out.failed = true;
        return false;
    }
    const GLuint p = out.program.get();
    const GLuint fb = glGetUniformBlockIndex(p, "PerFrame");
    // A variant that does not use a block has no index for it, which is no error; the same goes
    // for the samplers below.
    if (fb != GL_INVALID_INDEX) glUniformBlockBinding(p, fb, 0);
    const GLuint db = glGetUniformBlockIndex(p, "PerDraw");
    if (db != GL_INVALID_INDEX) glUniformBlockBinding(p, db, 1);
    // glUniform1i acts on the program in use, so it is made current for the setup. The sampler
    // units then stay stored in the program.
    glUseProgram(p);
    if (GLint l = glGetUniformLocation(p, "uTex"); l >= 0) glUniform1i(l, 0);
    if (GLint l = glGetUniformLocation(p, "uShadowMap"); l >= 0) glUniform1i(l, 1);
    // A uniform the variant lacks gives -1, a location that glUniform calls ignore.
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

const ProgramInfo* GlBackend::program(const ShaderVariant& v) {
    // The three flags fill the low bits and the kind sits above them, so keys cannot collide: kind
    // 2, textured and glossy, gives 2 * 8 + 1 + 4 = 21. The family is not part of the key, so
    // fixed families must not be requested here.
    const uint32_t key = static_cast<uint32_t>(v.kind) * 8u + (v.textured ? 1u : 0u) + (v.shadowed ? 2u : 0u) + (v.glossy ? 4u : 0u);
    auto it = meshPrograms_.find(key);
    if (it == meshPrograms_.end()) {
        ProgramInfo info;
        std::string log;
        if (!link(v, info, &log)) Log::Error("renderer: a material shader failed to build; its draws are skipped\n{}", log);
        // A failed build is stored too, so it is logged once and not tried again on each draw.
        // Render clears the map on a quality change, which gives it another chance.
        it = meshPrograms_.emplace(key, std::move(info)).first;
    }
    return it->second.failed ? nullptr : &it->second;
}

ProgramInfo* GlBackend::fixedProgram(ShaderFamily f) { return &fixed_[static_cast<int>(f)]; }

// Returns the GPU copy of m, uploaded on first use, or null if it must not be drawn. The lookup
// goes by id alone: data changed under the same id is not uploaded again while the entry lives.
GlBackend::GpuMesh* GlBackend::mesh(const Mesh& m) {
    auto it = meshes_.find(m.id());
    if (it != meshes_.end()) {
        it->second.lastUsed = frameCounter_;
        return it->second.valid ? &it->second : nullptr;
    }
    GpuMesh g;
    g.lastUsed = frameCounter_;
    const size_t n = m.positions.size();
    bool ok = n > 0 && !m.indices.empty();
    // Checked once, at upload; an index past the end would make the GPU read outside the vertex
    // buffer.
    for (uint32_t i : m.indices)
        if (i >= n) {
            ok = false;
            break;
        }
    if (!ok) {
        Log::Warn("renderer: mesh \"{}\" has {} vertices and an index outside them (or nothing to draw); not drawn",
                  m.name, n);
        // The rejected mesh is cached as well, so later draws return null at the lookup without
        // repeating the check and the warning.
        it = meshes_.emplace(m.id(), std::move(g)).first;
        return nullptr;
    }
    std::vector<MeshVertex> verts(n);
    // An optional array counts only if it has one entry for each vertex. Otherwise the whole mesh
    // gets the up normal, uv 0 or white.
    const bool hasN = m.normals.size() == n, hasUv = m.uvs.size() == n, hasC = m.colors.size() == n;
    for (size_t i = 0; i < n; ++i) {
        MeshVertex& v = verts[i];
        const Vector3& p = m.positions[i];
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
    // Bound through st_, which therefore still knows the current vertex array, and no invalidate()
    // is needed. The element buffer bound below is recorded in this array.
    st_.bindVertexArray(g.vao.get());
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(MeshVertex)), verts.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo.get());
    // Indices that form no whole triangle are cut off: 10 become 9.
    const size_t count = m.indices.size() - m.indices.size() % 3;
    // With 65535 vertices the largest valid index is 65534, so each one fits in 16 bits and the
    // index data takes half the memory.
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
    // Normalised, so the packed integers reach the shader as floats between -1 and 1.
    glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, u)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    g.valid = true;
    it = meshes_.emplace(m.id(), std::move(g)).first;
    return &it->second;
}

// Works from the fields stored in g, so callers must update filter, wrap, aniso and mips before
// calling.
void GlBackend::applyTextureParams(GpuTexture& g, const QualityLevel& q, bool forUi) {
    glBindTexture(GL_TEXTURE_2D, g.tex.get());
    const GLint wrap = g.wrap == TextureWrapMode::Clamp || forUi ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    GLint minF = GL_LINEAR, magF = GL_LINEAR;
    if (g.filter == FilterMode::Point) {
        minF = g.mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
        magF = GL_NEAREST;
    } else if (g.mips) {
        // Blending between mip levels needs both the texture's request and the quality level's
        // consent; otherwise the nearest level is taken and filtered linearly.
        minF = (g.filter == FilterMode::Trilinear && q.trilinear) ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minF);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magF);
    if (anisotropic_) {
        // The lower of the texture's wish and the level's limit, held to 1..16: 8 against a limit
        // of 4 gives 4, and 0 becomes 1, since GL rejects values below 1.
        const float a = static_cast<float>(std::clamp(std::min(g.aniso, q.maxAnisotropy), 1, 16));
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, a);
    }
    g.paramsVersion = texParamsVersion_;
}

// Returns the GL name for t, bringing pixels and sampling settings up to date first. Without an
// image it falls back to the white texture, so the caller still has something to bind.
GLuint GlBackend::texture(const lap::Texture* t) {
    if (t == nullptr) return white_.get();
    const Image* img = t->image.get();
    if (img == nullptr || img->empty()) return white_.get();
    auto it = textures_.find(t->id());
    if (it == textures_.end()) it = textures_.emplace(t->id(), GpuTexture{}).first;
    GpuTexture& g = it->second;
    g.lastUsed = frameCounter_;
    const bool mips = t->mipmaps && t->filterMode != FilterMode::Point;
    // Another image, a new image id or a change in mipmap use uploads all the texels again into
    // the same GL name.
    if (!g.tex || g.image != img || g.imageId != img->id() || g.mips != mips) {
        if (!g.tex) g.tex = gl::MakeTexture();
        st_.bindTexture(0, GL_TEXTURE_2D, g.tex.get());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width(), img->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, img->data());
        // The smaller levels are computed from level 0, so this has to follow the upload.
        if (mips) glGenerateMipmap(GL_TEXTURE_2D);
        g.image = img;
        g.imageId = img->id();
        g.mips = mips;
        g.paramsVersion = 0;
    }
    // Checked apart from the pixels, so a new filter or quality level costs no upload.
    if (g.paramsVersion != texParamsVersion_ || g.filter != t->filterMode || g.wrap != t->wrapMode || g.aniso != t->anisoLevel) {
        g.filter = t->filterMode;
        g.wrap = t->wrapMode;
        g.aniso = t->anisoLevel;
        st_.bindTexture(0, GL_TEXTURE_2D, g.tex.get());
        applyTextureParams(g, QualitySettings::current(), false);
    }
    return g.tex.get();
}

// Like texture(), but keyed by the image's address, with clamped bilinear sampling and no mipmaps.
// After the first full upload, a new image id sends just the changed rectangle.
GLuint GlBackend::uiTexture(const Image* img) {
    if (img == nullptr || img->empty()) return white_.get();
    auto it = uiTextures_.find(img);
    if (it == uiTextures_.end()) it = uiTextures_.emplace(img, GpuTexture{}).first;
    GpuTexture& g = it->second;
    g.lastUsed = frameCounter_;
    const bool coverage = img->format() == PixelFormat::Coverage8;
    // An address can come back for another picture (a freed atlas): a new size or format is a
    // new upload.
    if (!g.tex || g.image != img || g.width != img->width() || g.height != img->height() || g.coverage != coverage) {
        if (!g.tex) g.tex = gl::MakeTexture();
        st_.bindTexture(0, GL_TEXTURE_2D, g.tex.get());
        if (coverage) {
            // One byte a texel, read as premultiplied white: (c, c, c, c).
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, img->width(), img->height(), 0, GL_RED, GL_UNSIGNED_BYTE, img->coverage());
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width(), img->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, img->data());
        }
        const GLint rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
        // Set for colour images as well: the same GL name may have held a coverage image before,
        // and its red-only swizzle would persist.
        for (GLenum c = 0; c < 4; ++c) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R + c, coverage ? GL_RED : rgba[c]);
        g.image = img;
        g.imageId = img->id();
        g.width = img->width();
        g.height = img->height();
        g.coverage = coverage;
        g.filter = FilterMode::Bilinear;
        g.wrap = TextureWrapMode::Clamp;
        g.mips = false;
        applyTextureParams(g, QualitySettings::current(), true);
    } else if (g.imageId != img->id()) {
        // Only the part that changed since the last upload (glyphs added to the atlas).
        const PixelRect r = img->changedSince(g.imageId);
        st_.bindTexture(0, GL_TEXTURE_2D, g.tex.get());
        // The rectangle lies inside a wider image, so GL must step a full image width from row to
        // row. For a rectangle at (10, 5) in an image 256 wide, the first texel is 5 * 256 + 10 =
        // 1290.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, img->width());
        if (coverage)
            glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RED, GL_UNSIGNED_BYTE,
                            img->coverage() + static_cast<size_t>(r.y) * img->width() + r.x);
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE,
                            img->data() + static_cast<size_t>(r.y) * img->width() + r.x);
        // The other uploads pass whole images and rely on a row length of 0, which means the width
        // of the upload itself.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // The next changedSince() measures from this id.
        g.imageId = img->id();
    }
    return g.tex.get();
}

// Leaves t alone when it already fits; a target that has depth also serves a request without it.
// The contents of a remade target are undefined until it is drawn to.
void GlBackend::ensureTarget(Target& t, int w, int h, bool withDepth, bool linear) {
    if (t.fbo && t.w == w && t.h == h && (!withDepth || t.depth)) return;
    t.fbo = gl::MakeFramebuffer();
    t.color = gl::MakeTexture();
    // Dropped even when no depth is asked for now, so a buffer of the old size cannot pass for a
    // current one later.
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
    // Only logged. The size is recorded all the same, so a failing target is not rebuilt and
    // reported on each frame.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Log::Error("renderer: an offscreen target is incomplete");
    t.w = w;
    t.h = h;
    st_.invalidate();
}

// Renderbuffers cannot be sampled as textures, so Render resolves this target into scene_ by a
// blit. Both use RGBA8, because a multisample resolve needs matching colour formats.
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
    // A lookup returns the outcome of "reference depth <= stored depth" instead of the depth
    // itself, so shaders must read this texture through a shadow sampler.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_.get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_.get(), 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment. GL 3.3 would call the framebuffer incomplete if a draw or
    // read buffer still pointed at one.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Log::Error("renderer: the shadow map is incomplete");
    shadowRes_ = res;
    st_.invalidate();
}

// Replaces the buffer's contents with `bytes` of data. The caller keeps `capacity`, which doubles
// from at least 4096 and does not shrink here: 5000 bytes on a new buffer give 8192.
void GlBackend::uploadStream(GLuint buffer, GLenum target, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
        size_t c = std::max<size_t>(capacity, 4096);
        while (c < bytes) c *= 2;
        capacity = c;
    }
    // Orphan, then fill: the driver never waits for the previous frame's copy.
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

void GlBackend::sweep() {
    const uint64_t now = frameCounter_;
    const bool afterUnload = sweepAfter_ != 0 && now >= sweepAfter_;
    // At frame 1000 an ordinary sweep drops what was last used at frame 399 or earlier. After an
    // unload the limit is 2 frames, so anything last used at 997 or earlier goes.
    auto stale = [&](uint64_t last) { return afterUnload ? last + 2 < now : last + 600 < now; };
    for (auto it = meshes_.begin(); it != meshes_.end();) it = stale(it->second.lastUsed) ? meshes_.erase(it) : std::next(it);
    for (auto it = textures_.begin(); it != textures_.end();) it = stale(it->second.lastUsed) ? textures_.erase(it) : std::next(it);
    // UI textures keep their own limit of 300 frames, after an unload too.
    for (auto it = uiTextures_.begin(); it != uiTextures_.end();)
        it = it->second.lastUsed + 300 < now ? uiTextures_.erase(it) : std::next(it);
    if (afterUnload) sweepAfter_ = 0;
    // GL may hand out a deleted name again; the cache would then take the new object for one that
    // is already bound.
    st_.invalidate();
}

// Deletes the GL objects while the backend itself lives on, so the context must still be current.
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
    // Sizes and capacities go to zero along with the objects they describe. A size left over would
    // claim storage that no longer exists.
    shadowRes_ = 0;
    msaaW_ = msaaH_ = msaaSamples_ = 0;
    drawUboCapacity_ = particleVboCap_ = uiVboCap_ = uiIboCap_ = uiWorldVboCap_ = uiWorldIboCap_ = 0;
    particleIboQuads_ = 0;
    blurValid_ = false;
    blurWarmed_ = 0;
    // passQuery_ is a plain GL name without an owner, so it is deleted by hand.
    if (passQuery_ != 0) glDeleteQueries(1, &passQuery_);
    passQuery_ = 0;
    // ReadPixels now refuses until another frame has been rendered.
    haveReadable_ = false;
}

}  // namespace lap::glbackend
