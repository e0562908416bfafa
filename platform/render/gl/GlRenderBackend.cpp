/*
 * Draws one RenderFrame from clear to present, reads an unpresented frame back into an Image, and
 * holds the free functions that query the context, create the backend and test-build the shaders.
 * Render works in a fixed order: quality rebuild, sweep of idle GPU objects, shadow map, scene,
 * copy to the window, blur, UI, present. Framebuffer 0 receives the picture whichever target the
 * scene used. Where Render blits, it binds framebuffers directly and invalidates st_ afterwards.
 * ReadPixels depends on haveReadable_, which Render sets and a present clears.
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

void GlBackend::Render(const RenderFrame& f) {
    if (closed_) return;
    const auto t0 = std::chrono::steady_clock::now();
    ++frameCounter_;
    // The stats start from zero each frame; the running frame count is carried across the reset.
    const uint64_t frames = stats_.frames + 1;
    stats_ = RenderStats{};
    stats_.frames = frames;
    stats_.culled = f.culled;
    if (QualitySettings::version() != lastQualityVersion_) {
        lastQualityVersion_ = QualitySettings::version();
        meshPrograms_.clear();  // variants rebuild lazily under the new level
        for (ShaderFamily fam : {ShaderFamily::Depth, ShaderFamily::Sky, ShaderFamily::Particle, ShaderFamily::BlurPass,
                                 ShaderFamily::BlurComposite, ShaderFamily::Ui, ShaderFamily::UiWorld}) {
            std::string log;
            ShaderVariant v;
            v.family = fam;
            // Links into a temporary because link() overwrites its output even when the build
            // fails. Building straight into fixed_ would lose the working program that the error
            // path keeps.
            ProgramInfo fresh;
            if (link(v, fresh, &log)) fixed_[static_cast<int>(fam)] = std::move(fresh);
            else Log::Error("renderer: shader rebuild failed, keeping the previous one\n{}", log);
        }
        // The new version makes texture() apply filters and anisotropy again when a texture is
        // next used.
        ++texParamsVersion_;
        blurValid_ = false;
        if (blurWarmed_ != 0) blurWarmed_ = 1;  // new programs: warm them again
    }
    // Runs before this frame draws anything. With a sweep each 120 frames and a limit of 600 idle
    // frames, an unused mesh goes 601 to 720 frames after its last use, unless sweepAfter_ brings
    // a sweep forward.
    if ((frameCounter_ % 120) == 0 || (sweepAfter_ != 0 && frameCounter_ >= sweepAfter_)) sweep();

    const int W = f.width, H = f.height;
    const bool has3D = f.camera.camera != nullptr;
    const QualityLevel& q = f.quality;
    const int samples = info_.software ? 0 : q.msaaSamples;
    const float scale = Clamp(q.renderScale, 0.25f, 1.0f);
    const int bw = blurSize(W, f.blur.scale), bh = blurSize(H, f.blur.scale);
    // Reuse needs a valid blur of exactly this size, so a resize that changes bw or bh draws the
    // scene again. On reuse the shadow, scene and blur passes are skipped, leaving the composite
    // and the UI.
    const bool reuseBlur = f.blur.enabled && f.blur.reuse && blurValid_ && blurA_.w == bw && blurA_.h == bh;
    if (!f.blur.enabled) blurValid_ = false;
    // Behind a panel (pause, results) the scene is drawn straight at the blur's size, in a corner
    // of the window's own back buffer: a sixteenth of the pixels at 1/4 (the blur takes the
    // detail anyway), and the framebuffer formats of every other frame, so the software
    // rasteriser compiles no new shader variants on the frame a panel opens.
    const bool blurNow = has3D && f.blur.enabled && !reuseBlur;
    const bool offscreen = has3D && !blurNow && (scale < 1.0f || samples > 0);
    // Rounded and kept at 1 or more: 1920x1080 at scale 0.75 gives a 1440x810 target. With MSAA at
    // scale 1 the target has the window's size.
    int sw = offscreen ? std::max(1, static_cast<int>(std::lround(static_cast<float>(W) * scale))) : W;
    int sh = offscreen ? std::max(1, static_cast<int>(std::lround(static_cast<float>(H) * scale))) : H;
    if (blurNow) {
        sw = bw;
        sh = bh;
    }
    // The blur is warmed in the first 3D frames whether or not a panel was announced
    // (f.blur.prepare): a pause can open one at any time, and a program built late costs that
    // frame its build and brings the shader compiler's pages back into memory for the race.
    if (has3D && !f.blur.enabled && blurWarmed_ == 0) blurWarmed_ = 1;
    if (blurWarmed_ == 1 || blurWarmed_ == 2) warmBlur(f, bw, bh);

    // glClear and glBlitFramebuffer both obey the scissor box, so one left enabled would clip the
    // passes below.
    st_.scissor(false);
    if (has3D && !reuseBlur) {
        fillFrameUbo(f);
        fillDrawUbo(f);
        // Draw blocks are numbered opaque, then translucent, then casters: with 100 opaque and 20
        // translucent items, the translucent ones start at slot 100 and the casters at 120. The
        // order has to agree with fillDrawUbo.
        const uint32_t translucentSlot = static_cast<uint32_t>(f.opaque.size());
        const uint32_t casterSlot = translucentSlot + static_cast<uint32_t>(f.translucent.size());
        if (f.shadow.enabled && !f.shadowCasters.empty()) shadowPass(f, casterSlot);
        else if (f.shadow.enabled) {
            // No casters in range: an empty map still answers "lit" to the receivers.
            ensureShadowMap(f.shadow.resolution);
            st_.bindFramebuffer(shadowFbo_.get());
            st_.viewport(0, 0, shadowRes_, shadowRes_);
            // glClear leaves depth untouched while depth writes are masked, so the mask is opened
            // first.
            st_.depthWrite(true);
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        GLuint target = 0;
        if (offscreen) {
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
        st_.depthWrite(true);
        if (f.camera.clear == CameraClearFlags::SolidColor) {
            const Color& c = f.camera.background;
            glClearColor(c.r, c.g, c.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        Group scene(debugGroups_, "scene");
        depthLaid_ = false;
        if (q.depthPrepass && options_.depthPrepass && !f.opaque.empty()) depthPrepass(f);
        {
            const PassTimer timer(this, RenderStats::Opaque);
            drawItems(f, f.opaque, 0, false);
            if (!f.blobs.empty()) drawParticlesAndBlobs(f, true, false);
        }
        // The flag belongs to the opaque items; dropping it here lets the sky and translucent
        // passes start without it.
        depthLaid_ = false;
        {
            const PassTimer timer(this, RenderStats::Sky);
            drawSky(f);
        }
        {
            const PassTimer timer(this, RenderStats::Translucent);
            drawItems(f, f.translucent, translucentSlot, true);
            drawUiWorld(f);
            drawParticlesAndBlobs(f, false, true);
        }
        if (offscreen) {
            // MSAA reaches the window in two blits. A multisample resolve needs source and
            // destination rectangles of equal size, so the samples are first resolved into scene_
            // at sw x sh, and the second blit does the scaling with a linear filter.
            if (samples > 0) {
                glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_.get());
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_.fbo.get());
                glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                st_.invalidate();
            }
            glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.fbo.get());
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, sw, sh, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            // st_ did not see the bindings made for the blit. If it kept its record, a later
            // bindFramebuffer could be skipped as redundant while another framebuffer is bound.
            st_.invalidate();
            ++stats_.drawCalls;
            ++stats_.triangles;
        }
        if (blurNow) {
            const PassTimer timer(this, RenderStats::Blur);
            blurPasses(f, 0, sw, sh);
        }
    } else if (!has3D) {
        st_.bindFramebuffer(0);
        st_.viewport(0, 0, W, H);
        st_.depthWrite(true);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (has3D && f.blur.enabled) {
        const PassTimer timer(this, RenderStats::Blur);
        st_.scissor(false);
        compositeBlur(f);
    }
    {
        const PassTimer timer(this, RenderStats::Ui);
        drawUiScreen(f);
    }
    haveReadable_ = true;
    stats_.cpuMilliseconds = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // A presented frame's back buffer is undefined after the swap; only an unpresented one is read.
    if (f.present) {
        surface_.Present();
        haveReadable_ = false;
    }
    readW_ = W;
    readH_ = H;
}

// Copies framebuffer 0 as Render left it. The image is replaced only when its size differs, and on
// failure `out` stays as it was.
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
    // GL delivers the bottom row first. The row length is in bytes, 4 for each pixel.
    Screenshot::FlipRows(out.data(), readW_ * 4, readH_);
    // The window's framebuffer may have no alpha: the picture is opaque.
    uint32_t* px = out.data();
    // Alpha is the top byte of the pixel word: 0x00332211 becomes 0xFF332211.
    for (size_t i = 0, n = static_cast<size_t>(readW_) * readH_; i < n; ++i) px[i] |= 0xFF000000u;
    out.touch();
    return true;
}

}  // namespace lap::glbackend

namespace lap {

using glbackend::GlBackend;
using glbackend::isSoftwareRenderer;
using gl::ShaderFamily;
using gl::ShaderVariant;

GlInfo QueryGlInfo() {
    GlInfo i;
    // glGetString returns null on an error; that becomes an empty string.
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    };
    i.vendor = str(GL_VENDOR);
    i.renderer = str(GL_RENDERER);
    i.version = str(GL_VERSION);
    i.glsl = str(GL_SHADING_LANGUAGE_VERSION);
    i.software = isSoftwareRenderer(i.renderer);
    // Preset to 256, so a query that fails or reports zero still leaves a usable alignment.
    GLint a = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &a);
    i.uniformBufferAlignment = a > 0 ? a : 256;
    return i;
}

std::unique_ptr<RenderBackend> CreateGlRenderBackend(RenderSurface& surface, const GlBackendOptions& options,
                                                     std::string* error) {
    auto b = std::make_unique<GlBackend>(surface, options);
    // On failure b goes out of scope and takes the half-built backend with it; init() has already
    // filled `error`.
    if (!b->init(error)) return nullptr;
    return b;
}

// Each quality level builds 6 kinds times 8 flag combinations plus 7 fixed families, 55 programs
// in all. The first failure ends the whole run.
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
            // Built only to see whether it links: p deletes the program when the lambda returns.
            gl::Program p = gl::LinkProgram(gl::VertexSource(v, q, es), gl::FragmentSource(v, q, es), &l);
            if (!p) {
                if (log) *log = fmt::format("quality {} ({}), {}: {}", level, q.name, what, l);
                return false;
            }
            return true;
        };
        for (MaterialKind k : kinds)
            for (int t = 0; t < 2; ++t)
                for (int s = 0; s < 2; ++s)
                    for (int g = 0; g < 2; ++g) {
                        ShaderVariant v;
                        v.kind = k;
                        v.textured = t != 0;
                        v.shadowed = s != 0;
                        v.glossy = g != 0;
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
