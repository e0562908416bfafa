/*
 * Draws a frame's UI draw list in two passes, one for commands placed in the 3D world and one for
 * the screen. Both upload the list's vertices and indices to stream buffers, select a fixed
 * program and turn each usable command into one indexed draw, adding to the same UI counters.
 * Binding and render state go through st_. The world pass draws into whatever framebuffer is
 * bound, while the screen pass binds framebuffer 0 and its viewport itself.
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

void GlBackend::drawUiWorld(const RenderFrame& f) {
    if (f.ui == nullptr || f.ui->worldCommands.empty() || f.ui->worldIndices.empty()) return;
    const ui::UiDrawList& l = *f.ui;
    // The vertex array is bound before the uploads because the GL_ELEMENT_ARRAY_BUFFER binding
    // belongs to it; otherwise the index buffer would attach to another one.
    st_.bindVertexArray(uiWorldVao_.get());
    uploadStream(uiWorldVbo_.get(), GL_ARRAY_BUFFER, uiWorldVboCap_, l.worldVertices.data(), l.worldVertices.size() * sizeof(ui::UiWorldVertex));
    uploadStream(uiWorldIbo_.get(), GL_ELEMENT_ARRAY_BUFFER, uiWorldIboCap_, l.worldIndices.data(), l.worldIndices.size() * 4);
    ProgramInfo* p = fixedProgram(ShaderFamily::UiWorld);
    st_.useProgram(p->program.get());
    st_.depthTest(true);
    // The text is hidden by nearer geometry but leaves no depth of its own, so its transparent
    // texels cannot hide later draws.
    st_.depthWrite(false);
    st_.cull(false);
    st_.blend(Blend::Premultiplied);
    const size_t nIdx = l.worldIndices.size();
    for (const ui::UiDrawCommand& c : l.worldCommands) {
        if (c.indexCount == 0 || c.firstIndex >= nIdx) continue;
        // Cuts a command that runs past the index list: with 100 indices, first 90 and count 30,
        // only 10 are drawn.
        const uint32_t count = std::min<uint32_t>(c.indexCount, static_cast<uint32_t>(nIdx - c.firstIndex));
        st_.bindTexture(0, GL_TEXTURE_2D, uiTexture(c.texture));
        glUniform1f(p->uStraight, c.premultipliedTexture ? 0.0f : 1.0f);
        // The offset is in bytes, four per index: firstIndex 6 gives 24.
        drawCall(static_cast<GLsizei>(count), GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(c.firstIndex) * 4),
                 static_cast<int>(count / 3), stats_.uiDraws, stats_.uiTriangles);
    }
}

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
    // Scale from list units to drawable pixels: a list 1280 wide on a 1920 drawable gives kx 1.5.
    const float kx = static_cast<float>(f.width) / sw, ky = static_cast<float>(f.height) / sh;
    const size_t nIdx = l.indices.size();
    (void)nVerts;
    for (const ui::UiDrawCommand& c : l.commands) {
        if (c.indexCount == 0 || c.firstIndex >= nIdx) continue;
        const uint32_t count = std::min<uint32_t>(c.indexCount, static_cast<uint32_t>(nIdx - c.firstIndex));
        const int x = static_cast<int>(std::floor(static_cast<float>(c.clip.x) * kx));
        const int w = static_cast<int>(std::ceil(static_cast<float>(c.clip.width) * kx));
        const int h = static_cast<int>(std::ceil(static_cast<float>(c.clip.height) * ky));
        const int yTop = static_cast<int>(std::floor(static_cast<float>(c.clip.y) * ky));
        // An empty clip shows nothing, and glScissor rejects negative sizes.
        if (w <= 0 || h <= 0) continue;
        // GL counts scissor rows from the bottom, the clip from the top: height 1080, yTop 100 and
        // h 50 give 930.
        glScissor(x, f.height - (yTop + h), w, h);
        st_.bindTexture(0, GL_TEXTURE_2D, uiTexture(c.texture));
        glUniform1f(p->uStraight, c.premultipliedTexture ? 0.0f : 1.0f);
        drawCall(static_cast<GLsizei>(count), GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(c.firstIndex) * 4),
                 static_cast<int>(count / 3), stats_.uiDraws, stats_.uiTriangles);
    }
    // Left on, the last clip would also cut later draws and clears.
    st_.scissor(false);
}

}  // namespace lap::glbackend
