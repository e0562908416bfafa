// Procedural shapes at their edge cases, checked on the CPU raster of the draw list at 1280x720
// (canvas scale 2/3): a pill (corner radius exactly half the short side) covers its inside once,
// and a soft shadow wider than the shape it sits under falls off smoothly and evenly round it.
#include "UiTestUtil.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace lap;
using namespace lap::ui;
using lap::ui::test::Rasterize;
using lap::ui::test::Raster;
using UiImage = lap::ui::Image;

namespace {

class Shapes720 : public lap::ui::test::Ui720Fixture {};

// Signed distance (device px, draw-list space) from a pixel centre to the stadium filling `r`
// (a screen rect, bottom-left origin), negative inside.
float stadiumDistance(const Rect& r, int screenH, int x, int y) {
    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(screenH) - (static_cast<float>(y) + 0.5f);
    const float rad = 0.5f * std::min(r.width, r.height);
    const float x0 = r.xMin() + rad, x1 = r.xMax() - rad, y0 = r.yMin() + rad, y1 = r.yMax() - rad;
    const float qx = std::max({x0 - px, 0.0f, px - x1}), qy = std::max({y0 - py, 0.0f, py - y1});
    return std::sqrt(qx * qx + qy * qy) - rad;
}

}  // namespace

// A translucent pill is one layer thick everywhere inside: no line along its middle where the
// caps meet the straight sides is covered twice (darker) or not at all (a gap). Heights that
// land on whole and on fractional device pixels, centred on a pixel edge and off it, with and
// without a stroke, lying and standing.
TEST_F(Shapes720, PillsCoverTheirInsideExactlyOnce) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    UiImage* pill = CreateImage(*canvas, "pill", Place::At({0.5f, 0.5f}, {0, 0}, {380, 88}), Color(1, 1, 1, 0.5f));
    pill->shape = ShapeKind::RoundedRect;
    pill->strokeColor = Color(1, 1, 1, 0.5f);
    struct Case {
        Vector2 size;
        float offset;
        float stroke;
    };
    const Case cases[] = {
        {{380, 88}, 0.0f, 0.0f},   {{380, 88}, 0.37f, 0.0f}, {{380, 88}, 0.5f, 2.0f}, {{380, 64}, 0.37f, 0.0f},
        {{380, 64}, 0.5f, 2.0f},   {{380, 120}, 0.0f, 0.0f}, {{380, 33}, 0.37f, 0.0f}, {{360, 24}, 0.5f, 0.0f},
        {{88, 380}, 0.37f, 0.0f},  {{64, 380}, 0.5f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.x << "x" << c.size.y << " offset " << c.offset << " stroke " << c.stroke);
        pill->rectTransform()->sizeDelta = c.size;
        pill->rectTransform()->anchoredPosition = {c.offset, c.offset};
        pill->cornerRadius = 0.5f * std::min(c.size.x, c.size.y);
        pill->strokeWidth = c.stroke;
        const Raster ras = draw();
        const Rect sr = pill->rectTransform()->screenRect();
        const float strokePx = c.stroke * 2.0f / 3.0f;
        int wrong = 0, outside = 0;
        for (int y = 0; y < ras.h; ++y)
            for (int x = 0; x < ras.w; ++x) {
                const float d = stadiumDistance(sr, ras.h, x, y);
                const float a = ras.alpha(x, y);
                // Inside, past the stroke (which sits over the fill, so 0.75 there).
                if (d < -1.5f - strokePx && std::fabs(a - 0.5f) > 0.01f && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " alpha " << a << " at " << d << " px inside";
                if (d > 1.5f && a > 0.0f) ++outside;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(outside, 0);
    }
}

// A round shadow wider than its disc (the blur above half the disc's size): along every ray from
// the centre the alpha only falls, and pixels at the same distance from the centre have the same
// alpha within what the distance spread of a half-pixel ring allows, so no spokes or wedges.
TEST_F(Shapes720, WideRoundShadowsFallOffEvenly) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    UiImage* dot = CreateImage(*canvas, "dot", Place::At({0.5f, 0.5f}, {0, 0}, {60, 60}), Color::clear());
    dot->shape = ShapeKind::Circle;
    dot->shadowColor = Color(0, 0, 0, 1);
    dot->shadowOffset = {0, 0};
    struct Case {
        float size, blur;
    };
    const Case cases[] = {{24, 64}, {40, 64}, {60, 120}, {120, 200}, {16, 40}, {10, 64}, {12, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "disc " << c.size << " blur " << c.blur);
        dot->rectTransform()->sizeDelta = {c.size, c.size};
        dot->shadowBlur = c.blur;
        const Raster ras = draw();
        const Rect sr = dot->rectTransform()->screenRect();
        const float cx = sr.center().x, cy = static_cast<float>(ras.h) - sr.center().y;
        const float reach = (c.size * 0.5f + c.blur) * 2.0f / 3.0f;
        EXPECT_GT(ras.alpha(static_cast<int>(cx), static_cast<int>(cy)), 0.4f);  // a shadow is there
        // Monotonic along 90 rays (pixel steps of half a pixel).
        int rises = 0;
        for (int k = 0; k < 90; ++k) {
            const float ang = static_cast<float>(k) * 4.0f * 3.14159265f / 180.0f;
            float prev = 2.0f;
            for (float rho = 0.0f; rho < reach; rho += 0.5f) {
                const int x = static_cast<int>(std::floor(cx + rho * std::cos(ang)));
                const int y = static_cast<int>(std::floor(cy + rho * std::sin(ang)));
                const float a = ras.alpha(x, y);
                if (a > prev + 0.01f) ++rises;
                prev = a;
            }
        }
        EXPECT_EQ(rises, 0);
        // Rotationally even: alpha spread among pixels whose centres lie within the same
        // half-pixel band of distance, beyond the falloff's own change across the band.
        std::map<int, std::pair<float, float>> bands;  // band -> (min, max)
        for (int y = static_cast<int>(cy - reach) - 2; y <= static_cast<int>(cy + reach) + 2; ++y)
            for (int x = static_cast<int>(cx - reach) - 2; x <= static_cast<int>(cx + reach) + 2; ++x) {
                const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
                const int band = static_cast<int>(d * 2.0f);
                auto [it, fresh] = bands.try_emplace(band, 2.0f, -1.0f);
                it->second.first = std::min(it->second.first, ras.alpha(x, y));
                it->second.second = std::max(it->second.second, ras.alpha(x, y));
            }
        // The steepest falloff a blur of this width may have (a smoothstep over the blur: 1.5 / blur
        // per px) across half a pixel, plus rounding.
        const float allowed = 0.5f * 1.5f / (c.blur * 2.0f / 3.0f) + 0.012f;
        float worst = 0.0f;
        int worstBand = 0;
        for (const auto& [band, mm] : bands)
            if (mm.second - mm.first > worst) {
                worst = mm.second - mm.first;
                worstBand = band;
            }
        EXPECT_LE(worst, allowed) << "at " << static_cast<float>(worstBand) * 0.5f << " px from the centre";
        // No wedges: the falloff runs straight out from the centre everywhere. A coarse polygon
        // under a wide fringe is a fan of flat ramps, each facing its own side, and the direction
        // of steepest fall jumps by a segment's angle from wedge to wedge.
        float worstTurn = 0.0f;
        for (int y = static_cast<int>(cy - reach); y <= static_cast<int>(cy + reach); ++y)
            for (int x = static_cast<int>(cx - reach); x <= static_cast<int>(cx + reach); ++x) {
                const float rx = static_cast<float>(x) + 0.5f - cx, ry = static_cast<float>(y) + 0.5f - cy;
                const float rho = std::hypot(rx, ry);
                const float a = ras.alpha(x, y);
                if (rho < 4.0f || a < 0.05f || a > 0.95f) continue;
                const float gx = ras.alpha(x - 1, y) - ras.alpha(x + 1, y), gy = ras.alpha(x, y - 1) - ras.alpha(x, y + 1);
                const float g = std::hypot(gx, gy);
                if (g < 0.004f) continue;
                const float cosTurn = std::clamp((gx * rx + gy * ry) / (g * rho), -1.0f, 1.0f);
                worstTurn = std::max(worstTurn, std::acos(cosTurn) * 180.0f / 3.14159265f);
            }
        EXPECT_LT(worstTurn, 5.0f) << "degrees between the falloff and the radius";
    }
}
