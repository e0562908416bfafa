#pragma once
// Shared fixture and helpers of the UI tests: an engine with scripted input and a UiSystem, and a
// small CPU rasteriser for the draw list (premultiplied blending, nearest texel), so tests can
// look at what a frame would show without a GPU.
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/Engine.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace lap::ui::test {

inline constexpr float kFrame = 1.0f / 60.0f;

class UiFixture : public ::testing::Test {
protected:
    explicit UiFixture(int w = 1920, int h = 1080) {
        auto backend = std::make_unique<ScriptedInput>();
        script = backend.get();
        input = engine.AddSystem<InputSystem>(std::move(backend));
        UiSystemOptions o;
        o.screenWidth = w;
        o.screenHeight = h;
        ui = engine.AddSystem<UiSystem>(o);
    }
    Scene& scene() { return engine.activeScene(); }
    void frame(int n = 1) { engine.RunFrames(n, kFrame); }
    void tap(int finger, Vector2 p) {
        script->TouchDown(finger, p);
        frame();
        script->TouchUp(finger);
        frame();
    }

    Engine engine;
    ScriptedInput* script = nullptr;
    InputSystem* input = nullptr;
    UiSystem* ui = nullptr;
};

// Straight RGBA float picture, row 0 at the top (draw-list space).
struct Raster {
    int w = 0, h = 0;
    std::vector<float> px;  // premultiplied rgba
    Raster(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height * 4, 0.0f) {}
    float alpha(int x, int y) const { return px[(static_cast<size_t>(y) * w + x) * 4 + 3]; }
    // Straight colour channel (divided by alpha), 0 where transparent.
    float channel(int x, int y, int c) const {
        const float a = alpha(x, y);
        return a > 1e-6f ? px[(static_cast<size_t>(y) * w + x) * 4 + c] / a : 0.0f;
    }
};

inline void unpack(uint32_t c, float out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<float>((c >> (8 * i)) & 0xFF) / 255.0f;
}

inline void sample(const Image* img, Vector2 uv, bool premul, float out[4]) {
    if (img == nullptr || img->empty()) {
        out[0] = out[1] = out[2] = out[3] = 1.0f;
        return;
    }
    const int x = std::clamp(static_cast<int>(uv.x * static_cast<float>(img->width())), 0, img->width() - 1);
    const int y = std::clamp(static_cast<int>(uv.y * static_cast<float>(img->height())), 0, img->height() - 1);
    if (img->format() == PixelFormat::Coverage8) {
        out[0] = out[1] = out[2] = out[3] = static_cast<float>(img->coverageAt(x, y)) / 255.0f;  // premultiplied white
        return;
    }
    unpack(img->at(x, y), out);
    if (!premul)
        for (int i = 0; i < 3; ++i) out[i] *= out[3];
}

// Rasterises the screen part of a draw list (pixel centres, barycentric interpolation).
inline Raster Rasterize(const UiDrawList& list) {
    Raster r(list.screenWidth, list.screenHeight);
    for (const UiDrawCommand& cmd : list.commands) {
        for (uint32_t k = 0; k + 2 < cmd.indexCount; k += 3) {
            const UiVertex* a = &list.vertices[list.indices[cmd.firstIndex + k]];
            const UiVertex* b = &list.vertices[list.indices[cmd.firstIndex + k + 1]];
            const UiVertex* c = &list.vertices[list.indices[cmd.firstIndex + k + 2]];
            float area = (b->pos.x - a->pos.x) * (c->pos.y - a->pos.y) - (b->pos.y - a->pos.y) * (c->pos.x - a->pos.x);
            if (std::fabs(area) < 1e-9f) continue;
            if (area < 0.0f) {
                std::swap(b, c);
                area = -area;
            }
            const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a->pos.x, b->pos.x, c->pos.x}))));
            const int x1 = std::min(r.w - 1, static_cast<int>(std::ceil(std::max({a->pos.x, b->pos.x, c->pos.x}))));
            const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a->pos.y, b->pos.y, c->pos.y}))));
            const int y1 = std::min(r.h - 1, static_cast<int>(std::ceil(std::max({a->pos.y, b->pos.y, c->pos.y}))));
            float ca[4], cb[4], cc[4];
            unpack(a->color, ca);
            unpack(b->color, cb);
            unpack(c->color, cc);
            // Edge function of p against the edge u -> v; a pixel centre exactly on an edge belongs
            // to one of the two triangles sharing it (decided by the edge's direction).
            // The function is evaluated from the edge's lesser end, so the two triangles sharing
            // an edge get exactly opposite values (no pixel falls through both, none is in both).
            const auto inside = [](const UiVertex* u, const UiVertex* v, float px, float py, float& e) {
                const bool swapped = v->pos.y < u->pos.y || (v->pos.y == u->pos.y && v->pos.x < u->pos.x);
                const UiVertex* p = swapped ? v : u;
                const UiVertex* q = swapped ? u : v;
                const float dx = q->pos.x - p->pos.x, dy = q->pos.y - p->pos.y;
                e = dx * (py - p->pos.y) - dy * (px - p->pos.x);
                if (swapped) e = -e;
                const float ddx = v->pos.x - u->pos.x, ddy = v->pos.y - u->pos.y;
                return e > 0.0f || (e == 0.0f && (ddy > 0.0f || (ddy == 0.0f && ddx > 0.0f)));
            };
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                    float e0, e1, e2;
                    if (!inside(b, c, px, py, e0) || !inside(c, a, px, py, e1) || !inside(a, b, px, py, e2)) continue;
                    const float w0 = e0 / area, w1 = e1 / area, w2 = e2 / area;
                    const Vector2 uv{a->uv.x * w0 + b->uv.x * w1 + c->uv.x * w2, a->uv.y * w0 + b->uv.y * w1 + c->uv.y * w2};
                    float tex[4];
                    sample(cmd.texture, uv, cmd.premultipliedTexture, tex);
                    float* d = &r.px[(static_cast<size_t>(y) * r.w + x) * 4];
                    float src[4];
                    for (int i = 0; i < 4; ++i) src[i] = (ca[i] * w0 + cb[i] * w1 + cc[i] * w2) * tex[i];
                    for (int i = 0; i < 4; ++i) d[i] = src[i] + d[i] * (1.0f - src[3]);
                }
        }
    }
    return r;
}

// 1280x720: the canvas scale is 2/3, the awkward case for pixel snapping. draw() runs a frame and
// rasterizes its draw list.
class Ui720Fixture : public UiFixture {
protected:
    Ui720Fixture() : UiFixture(1280, 720) {}
    Raster draw() {
        frame();
        return Rasterize(ui->drawList());
    }
};

}  // namespace lap::ui::test
