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

void GlBackend::blurPasses(const RenderFrame& f, GLuint sourceFbo, int sw, int sh) {
    Group group(debugGroups_, "panel blur");
    const int bw = blurSize(f.width, f.blur.scale), bh = blurSize(f.height, f.blur.scale);
    ensureTarget(blurA_, bw, bh, false, true);
    ensureTarget(blurB_, bw, bh, false, true);
    // The scene at the blur's size (a copy) or larger (a linear downsample).
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sourceFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blurA_.fbo.get());
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, bw, bh, GL_COLOR_BUFFER_BIT, sw == bw && sh == bh ? GL_NEAREST : GL_LINEAR);
    st_.invalidate();
    ++stats_.blurPasses;
    st_.scissor(false);
    blurDraws(f, bw, bh);
    blurValid_ = true;
}

void GlBackend::blurDraws(const RenderFrame& f, int bw, int bh) {
    ProgramInfo* p = fixedProgram(ShaderFamily::BlurPass);
    st_.useProgram(p->program.get());
    st_.bindVertexArray(emptyVao_.get());
    st_.depthTest(false);
    st_.depthWrite(false);
    st_.blend(Blend::Off);
    st_.cull(false);
    st_.viewport(0, 0, bw, bh);
    const float spread = f.blur.spread;
    for (int it = 0; it < std::max(1, f.blur.iterations); ++it) {
        st_.bindFramebuffer(blurB_.fbo.get());
        st_.bindTexture(0, GL_TEXTURE_2D, blurA_.color.get());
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
}

void GlBackend::warmBlur(const RenderFrame& f, int bw, int bh) {
    // One program a frame, drawn into a single pixel before the scene covers it: the software
    // rasteriser compiles a program's code at its first draw, which would otherwise all land on
    // the frame a panel opens.
    Group group(debugGroups_, "panel blur warm-up");
    st_.scissor(true);
    glScissor(0, 0, 1, 1);
    if (blurWarmed_ == 1) {
        ensureTarget(blurA_, bw, bh, false, true);
        ensureTarget(blurB_, bw, bh, false, true);
        // The copy of the back buffer into the blur's target is drawn by the driver too.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blurA_.fbo.get());
        glBlitFramebuffer(0, 0, 1, 1, 0, 0, 1, 1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        st_.invalidate();
        st_.scissor(true);
        blurDraws(f, bw, bh);
    } else {
        compositeBlur(f);
    }
    st_.scissor(false);
    ++blurWarmed_;
}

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
    st_.bindTexture(0, GL_TEXTURE_2D, blurA_.color.get());
    glUniform4f(p->uTintDarken, f.blur.tint.r, f.blur.tint.g, f.blur.tint.b, f.blur.darken);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    ++stats_.triangles;
    ++stats_.blurPasses;
}

}  // namespace lap::glbackend
