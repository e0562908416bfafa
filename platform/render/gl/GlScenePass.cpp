/*
 * Turns one RenderFrame into GL work: uniform blocks, the sun's shadow map, a depth pre-pass,
 * shaded items, the sky, then blob shadows and particles. fillDrawUbo lays the opaque, translucent
 * and shadow-caster lists end to end in one buffer, and the passes find an item's block from a
 * first slot plus its index, so list order and slot counting must stay in step. Both uniform
 * blocks have to be filled before the passes that read them. The passes set their state through
 * st_ and share depthLaid_, which the pre-pass sets so that opaque shading stops writing depth.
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

// Linear from the authored (display-encoded) colour: the c*c decode the shaders also use.
inline void linear4(float out[4], const Color& c, float alphaOut) {
    out[0] = c.r * c.r;
    out[1] = c.g * c.g;
    out[2] = c.b * c.b;
    // The fourth value is stored as given, not squared, because callers put plain scalars there:
    // sun size, fog density, opacity or a spot cosine.
    out[3] = alphaOut;
}
inline void vec4(float out[4], float x, float y, float z, float w) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

}  // namespace

// Builds the per-frame block on the stack and uploads it whole to binding point 0. The member
// order must match the std140 PerFrame block in the shaders, where many w components carry
// unrelated scalars.
void GlBackend::fillFrameUbo(const RenderFrame& f) {
    FrameUbo u{};
    const FrameCamera& c = f.camera;
    std::memcpy(u.viewProj, c.viewProj.m, sizeof u.viewProj);
    const Matrix4x4 inv = c.viewProj.inverse();
    std::memcpy(u.invViewProj, inv.m, sizeof u.invViewProj);
    if (f.shadow.enabled) {
        // Maps the sun's clip range -1..1 to the 0..1 range of shadow map coordinates: x = -1
        // gives -0.5 + 0.5 = 0 and x = 1 gives 1. The bias multiplies from the left so that it
        // acts after the projection.
        Matrix4x4 bias = Matrix4x4::identity();
        bias(0, 0) = bias(1, 1) = bias(2, 2) = 0.5f;
        bias(0, 3) = bias(1, 3) = bias(2, 3) = 0.5f;
        const Matrix4x4 sm = bias * f.shadow.viewProj;
        std::memcpy(u.shadowMat, sm.m, sizeof u.shadowMat);
    }
    const FrameEnvironment& e = f.env;
    vec4(u.cameraPos, c.position.x, c.position.y, c.position.z, f.time);
    // The frame gives the way sunlight travels; the shaders want the vector toward the sun, hence
    // the minus signs.
    vec4(u.sunDir, -e.sunDirection.x, -e.sunDirection.y, -e.sunDirection.z, f.shadow.enabled ? 1.0f : 0.0f);
    linear4(u.sunColor, e.sunColor, e.sunSize);
    // The sun colour carries its intensity (possibly > 1): decode the hue, keep the energy.
    {
        // A sun colour of (2, 1, 0) gives m = 2 and hue (1, 0.5, 0), which decodes to (1, 0.25, 0)
        // and scales back to (2, 0.5, 0); squaring it directly would give (4, 1, 0). The 1e-6
        // floor keeps a black sun from dividing by zero.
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
    // The shader divides by this radius when it fades the shadow edge, so it must not reach zero.
    vec4(u.shadowInfo, f.shadow.center.x, f.shadow.center.y, f.shadow.center.z, std::max(0.001f, f.shadow.radius));
    vec4(u.shadowTexel, 1.0f / static_cast<float>(std::max(1, f.shadow.resolution)), 0.0f, 0.0f, 0.0f);
    // Lights beyond the limit are dropped in list order: with 12 lights and a quality limit of 4,
    // only the first 4 are sent. The cap also keeps the writes below inside the fixed light
    // arrays.
    const int n = std::min(static_cast<int>(f.lights.size()), std::min(gl::kMaxShaderLights, f.quality.maxPointLights));
    vec4(u.lightCount, static_cast<float>(n), 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < n; ++i) {
        const FrameLight& l = f.lights[static_cast<size_t>(i)];
        // The range is squared and divided by in the shader's falloff, so it is kept above zero.
        vec4(u.lightPos[i], l.position.x, l.position.y, l.position.z, std::max(0.01f, l.range));
        const float m = std::max({l.color.r, l.color.g, l.color.b, 1e-6f});
        const Color hue{l.color.r / m, l.color.g / m, l.color.b / m};
        // A cosine cannot go below -1, so -2 marks a light without a cone; the shader applies the
        // cone only when this value is above -1.5.
        linear4(u.lightCol[i], hue, l.type == LightType::Spot ? l.spotCos : -2.0f);
        for (int k = 0; k < 3; ++k) u.lightCol[i][k] *= m;
        vec4(u.lightDir[i], l.direction.x, l.direction.y, l.direction.z, 0.0f);
    }
    glBindBuffer(GL_UNIFORM_BUFFER, frameUbo_.get());
    // Asking for new storage before the write lets the driver keep the old contents for draws
    // still in flight instead of waiting for them.
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameUbo), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameUbo), &u);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, frameUbo_.get());
}

// Writes one block per item in the order opaque, translucent, shadow casters. With 10 opaque and 3
// translucent items, the translucent slots start at 10 and the caster slots at 13, and the passes
// must be given those numbers as firstSlot.
void GlBackend::fillDrawUbo(const RenderFrame& f) {
    const size_t slots = f.opaque.size() + f.translucent.size() + f.shadowCasters.size();
    // At least one slot is kept so that the buffer is not empty when the frame has no items. The
    // stride must hold a whole DrawUbo and be a multiple of GL's uniform offset alignment, because
    // slots are bound by byte offset.
    const size_t bytes = std::max<size_t>(slots, 1) * drawStride_;
    if (drawStaging_.size() < bytes) drawStaging_.resize(bytes);
    size_t slot = 0;
    for (const auto* list : {&f.opaque, &f.translucent, &f.shadowCasters})
        for (const DrawItem& d : *list) {
            DrawUbo u{};
            std::memcpy(u.model, f.transforms[d.transform].m, sizeof u.model);
            linear4(u.tint, d.tint, d.tint.a);
            {
                // Same split as for the sun colour, so emission above 1 grows in proportion and
                // not with its square.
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

// Issues one indexed draw and counts it both in the frame totals and in the caller's pass
// counters. The program, vertex array and draw block must be bound already; offset is a byte
// position in the bound index buffer, not a memory address.
void GlBackend::drawCall(GLsizei count, GLenum type, const void* offset, int triangles, int& passDraws, int& passTris) {
    glDrawElements(GL_TRIANGLES, count, type, offset);
    ++stats_.drawCalls;
    stats_.triangles += triangles;
    ++passDraws;
    passTris += triangles;
}

// Renders the casters' depth as seen from the sun. firstSlot must be the number of opaque plus
// translucent items, where the casters' blocks begin. The shadow framebuffer and viewport are
// still set on return, so the next pass has to choose its own target.
void GlBackend::shadowPass(const RenderFrame& f, uint32_t firstSlot) {
    Group group(debugGroups_, "sun shadow map");
    const PassTimer timer(this, RenderStats::Shadow);
    // Must come before shadowFbo_ and shadowRes_ are read below, so that both fit the resolution
    // asked for.
    ensureShadowMap(f.shadow.resolution);
    st_.bindFramebuffer(shadowFbo_.get());
    st_.viewport(0, 0, shadowRes_, shadowRes_);
    st_.depthWrite(true);
    st_.depthTest(true);
    st_.depthFunc(GL_LEQUAL);
    st_.blend(Blend::Off);
    st_.scissor(false);
    // The clear obeys the depth mask and the scissor, so both are set before it; with depth writes
    // off, the previous shadow map would remain.
    glClear(GL_DEPTH_BUFFER_BIT);
    ProgramInfo* p = fixedProgram(ShaderFamily::Depth);
    st_.useProgram(p->program.get());
    glUniformMatrix4fv(p->uLightViewProj, 1, GL_FALSE, f.shadow.viewProj.m);
    // Pushes the stored depth away from the sun, more on steep slopes, so that lit surfaces do not
    // shadow themselves. It is switched off again below so that the offset does not leak into
    // later passes.
    st_.polygonOffset(true, 2.0f, 4.0f);
    depthDraws(f.shadowCasters, firstSlot, stats_.shadowDraws, stats_.shadowTriangles);
    st_.polygonOffset(false);
}

// Draws `items` with the depth program in use: each item's per-draw block sits at slot
// firstSlot + its index in the frame's uniform buffer.
void GlBackend::depthDraws(std::span<const DrawItem> items, uint32_t firstSlot, int& draws, int& triangles) {
    uint32_t slot = firstSlot;
    for (const DrawItem& d : items) {
        // The slot advances before any skip: an item without a mesh still owns its block, and the
        // items after it would otherwise read the wrong matrix.
        const uint32_t s = slot++;
        GpuMesh* g = mesh(*d.mesh);
        if (g == nullptr) continue;
        st_.cull(!d.material->doubleSided);
        st_.bindVertexArray(g->vao.get());
        glBindBufferRange(GL_UNIFORM_BUFFER, 1, drawUbo_.get(), static_cast<GLintptr>(s * drawStride_), sizeof(DrawUbo));
        const size_t isz = g->indexType == GL_UNSIGNED_SHORT ? 2 : 4;
        // Clamps the range to the mesh. With 300 indices, a request for 120 from 240 draws 60; a
        // start at 400 is cut to 300 and leaves 0. The inner min keeps the unsigned subtraction
        // from wrapping.
        const uint32_t count = std::min(d.indexCount, g->indexCount - std::min(d.firstIndex, g->indexCount));
        if (count == 0) continue;
        drawCall(static_cast<GLsizei>(count), g->indexType, reinterpret_cast<void*>(d.firstIndex * isz),
                 static_cast<int>(count / 3), draws, triangles);
    }
}

// The opaque draws' depth alone, with the shadow map's depth program (the camera's matrix in
// place of the sun's). Both programs' positions are declared invariant and computed alike, so the
// shading pass after it, with LEQUAL, passes exactly the nearest surface of each pixel.
void GlBackend::depthPrepass(const RenderFrame& f) {
    Group group(debugGroups_, "depth pre-pass");
    const PassTimer timer(this, RenderStats::Prepass);
    ProgramInfo* p = fixedProgram(ShaderFamily::Depth);
    st_.useProgram(p->program.get());
    glUniformMatrix4fv(p->uLightViewProj, 1, GL_FALSE, f.camera.viewProj.m);
    st_.depthTest(true);
    st_.depthFunc(GL_LESS);
    st_.depthWrite(true);
    st_.blend(Blend::Off);
    // Only depth is wanted here. Colour writes must come back on afterwards, since the passes
    // below do not set them.
    st_.colorWrite(false);
    depthDraws(f.opaque, 0, stats_.prepassDraws, stats_.prepassTriangles);
    st_.colorWrite(true);
    // Makes drawItems leave depth alone for opaque items. It must be false again for a frame
    // without a pre-pass, or its opaque surfaces would not be written to depth.
    depthLaid_ = true;
}

// Shades the items in list order, choosing a program from the material, the shadow state and the
// quality level. Translucent results depend on that order, so the caller must pass the list
// already sorted.
void GlBackend::drawItems(const RenderFrame& f, std::span<const DrawItem> items, uint32_t firstSlot, bool translucent) {
    uint32_t slot = firstSlot;
    st_.depthTest(true);
    st_.depthFunc(GL_LEQUAL);
    for (const DrawItem& d : items) {
        const uint32_t s = slot++;
        const Material& mat = *d.material;
        ShaderVariant v;
        v.kind = mat.kind;
        v.textured = mat.mainTexture && mat.mainTexture->image && !mat.mainTexture->image->empty();
        v.shadowed = f.shadow.enabled && d.receiveShadows;
        // With a floor of 0 this stays false, because defines() then allows highlights for any lit
        // material. With a floor of 0.2, a specular of 0.1 gives false and 0.2 gives true.
        v.glossy = f.quality.specularFloor > 0.0f && mat.specular >= f.quality.specularFloor;
        const ProgramInfo* p = program(v);
        if (p == nullptr) continue;
        GpuMesh* g = mesh(*d.mesh);
        if (g == nullptr) continue;
        st_.useProgram(p->program.get());
        st_.bindTexture(0, GL_TEXTURE_2D, v.textured ? texture(mat.mainTexture.get()) : white_.get());
        if (v.shadowed) st_.bindTexture(1, GL_TEXTURE_2D, shadowTex_.get());
        st_.cull(!mat.doubleSided);
        if (translucent) {
            st_.blend(mat.kind == MaterialKind::Additive ? Blend::Premultiplied : Blend::Premultiplied);
            // Blended surfaces are tested against depth but do not write it, so one does not hide
            // another that is drawn later behind it.
            st_.depthWrite(false);
        } else {
            st_.blend(Blend::Off);
            // After the pre-pass the depth is final: the shading pass only tests it.
            st_.depthWrite(!depthLaid_);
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

// Covers the screen with one triangle at depth 1.0, so LEQUAL lets it through only where nothing
// nearer was written. It belongs after the opaque items and before the blended ones, which leave
// no depth and would be painted over.
void GlBackend::drawSky(const RenderFrame& f) {
    if (f.camera.clear != CameraClearFlags::Skybox) return;
    ProgramInfo* p = fixedProgram(ShaderFamily::Sky);
    st_.useProgram(p->program.get());
    // The triangle's corners come from gl_VertexID, but a core profile still needs a vertex array
    // bound to draw.
    st_.bindVertexArray(emptyVao_.get());
    st_.depthTest(true);
    st_.depthFunc(GL_LEQUAL);
    st_.depthWrite(false);
    st_.blend(Blend::Off);
    st_.cull(false);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    ++stats_.triangles;
}

// Draws blob shadows or particles, as blobsOnly selects, through the same buffers and program.
// Particles arrive as finished vertices, four to a quad; blobs are expanded here from a centre and
// two half axes.
void GlBackend::drawParticlesAndBlobs(const RenderFrame& f, bool blobsOnly, bool particlesOnly) {
    (void)particlesOnly;
    const size_t quads = blobsOnly ? f.blobs.size() : f.particleVertices.size() / 4;
    if (quads == 0) return;
    if (blobsOnly) {
        blobStaging_.clear();
        for (const BlobShadow& b : f.blobs) {
            // The strength becomes the alpha in the top byte: 0.5 gives 127, stored as 0x7F000000.
            // With the colour at zero, premultiplied blending can only darken.
            const uint32_t c = static_cast<uint32_t>(Saturate(b.strength) * 255.0f) << 24;  // premultiplied black
            blobStaging_.push_back({b.center - b.axisX - b.axisZ, c, -1.0f, -1.0f});
            blobStaging_.push_back({b.center - b.axisX + b.axisZ, c, -1.0f, 1.0f});
            blobStaging_.push_back({b.center + b.axisX + b.axisZ, c, 1.0f, 1.0f});
            blobStaging_.push_back({b.center + b.axisX - b.axisZ, c, 1.0f, -1.0f});
        }
    }
    // A shared index buffer of quads, grown (rarely) to the largest count seen.
    if (quads > particleIboQuads_) {
        // Doubles from at least 256, so 600 quads lead to room for 1024 and small rises in count
        // do not rebuild the buffer.
        uint32_t n = std::max<uint32_t>(particleIboQuads_, 256);
        while (n < quads) n *= 2;
        quadIndexStaging_.resize(static_cast<size_t>(n) * 6);
        for (uint32_t q = 0; q < n; ++q) {
            const uint32_t b = q * 4;
            uint32_t* i = &quadIndexStaging_[static_cast<size_t>(q) * 6];
            // Two triangles share the diagonal from corner 0 to corner 2; quad 1 gets 4, 5, 6 and
            // 4, 6, 7.
            i[0] = b;
            i[1] = b + 1;
            i[2] = b + 2;
            i[3] = b;
            i[4] = b + 2;
            i[5] = b + 3;
        }
        // The index buffer binding is part of the vertex array, so this one must be bound first or
        // the upload would land in another mesh's indices.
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
    // Local counters only satisfy drawCall; these draws show up in the frame totals but in no pass
    // counter.
    int draws = 0, tris = 0;
    if (blobsOnly) {
        // The negative offset pulls blobs toward the camera so that they win the depth test
        // against the ground they lie on.
        st_.polygonOffset(true, -1.0f, -4.0f);
        drawCall(static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr, static_cast<int>(quads * 2), draws, tris);
        st_.polygonOffset(false);
        return;
    }
    for (const ParticleBatch& b : f.particleBatches) {
        // One quad takes 6 indices of 4 bytes, or 24 bytes, so a batch that starts at quad 10
        // begins at byte 240.
        drawCall(static_cast<GLsizei>(b.quadCount * 6), GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(b.firstQuad) * 24),
                 static_cast<int>(b.quadCount * 2), draws, tris);
        stats_.particleQuads += static_cast<int>(b.quadCount);
    }
}

}  // namespace lap::glbackend
