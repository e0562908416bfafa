// lapline_icon: draws the game's application icon (a road running into a low sun, framed in a
// rounded square) as PNG files, one per size, for the desktop's icon theme.
//
//   lapline_icon OUTDIR 48 64 128 256 512    writes OUTDIR/lapline-<size>.png
//
// The picture is a function of the position in the unit square, sampled 4×4 times per pixel, so
// every size is drawn from the same shapes and the small ones stay crisp instead of being
// scaled down from a big bitmap.
#include "platform/core/Color.h"
#include "platform/core/Image.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using lap::Color;

struct Rgba {
    float r, g, b, a;
};

Rgba mix(const Rgba& x, const Rgba& y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Rgba hex(uint32_t rgb) {
    const Color c = Color::Hex(rgb);
    return {c.r, c.g, c.b, 1.0f};
}

// Signed distance to a rounded square of half-size h and corner radius r, centred at 0.
float roundedSquare(float x, float y, float h, float r) {
    const float qx = std::fabs(x) - (h - r), qy = std::fabs(y) - (h - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float fract(float v) { return v - std::floor(v); }

// The colour at (x, y) in [-1, 1]², y down. Transparent outside the frame.
Rgba shade(float x, float y) {
    constexpr float kHalf = 0.9f;      // the freedesktop icon grid leaves a small margin
    constexpr float kRadius = 0.30f;
    const float frame = roundedSquare(x, y, kHalf, kRadius);
    if (frame > 0.0f) return {0, 0, 0, 0};

    constexpr float horizon = 0.08f;
    Rgba c;
    if (y < horizon) {
        // Dusk sky over a low, banded sun.
        const float t = (y + kHalf) / (horizon + kHalf);
        c = mix(hex(0x15193f), hex(0xff6a3d), t * t);
        const float sx = x, sy = y - (horizon - 0.02f);
        const float sun = std::sqrt(sx * sx + sy * sy);
        const bool band = y > -0.18f && fract((y - horizon) * 14.0f) < 0.28f + (y + 0.18f) * 1.2f;
        if (sun < 0.46f && !band) c = mix(hex(0xffe07a), hex(0xff9d4a), (y + 0.4f) / (horizon + 0.4f));
    } else {
        // Dark fields either side of a road in perspective.
        const float depth = (y - horizon) / (kHalf - horizon);  // 0 at the horizon, 1 at the bottom
        c = mix(hex(0x1b3a2e), hex(0x0f241c), depth);
        const float halfWidth = 0.03f + depth * 0.95f;
        const float ax = std::fabs(x);
        if (ax < halfWidth) {
            const float stripe = fract(0.9f / (depth + 0.08f));  // evenly spaced on the ground
            const float kerb = halfWidth * 0.16f;
            c = mix(hex(0x3a3f4a), hex(0x262a33), depth);
            if (ax > halfWidth - kerb) c = stripe < 0.5f ? hex(0xe23b3b) : hex(0xf4f4f4);
            else if (ax < halfWidth * 0.05f + 0.006f && stripe < 0.45f) c = hex(0xf8f4e8);
        }
    }
    // A thin light rim gives the frame an edge on dark panels.
    if (frame > -0.035f) c = mix(c, hex(0xffffff), 0.35f);
    return c;
}

lap::Image drawIcon(int size) {
    lap::Image img(size, size, Color::clear());
    constexpr int kSub = 4;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const float x = ((px + (sx + 0.5f) / kSub) / size) * 2.0f - 1.0f;
                    const float y = ((py + (sy + 0.5f) / kSub) / size) * 2.0f - 1.0f;
                    const Rgba s = shade(x, y);
                    r += s.r * s.a, g += s.g * s.a, b += s.b * s.a, a += s.a;
                }
            }
            const float n = kSub * kSub;
            // Straight (not premultiplied) alpha, as PNG stores it.
            const Color c = a > 0 ? Color(r / a, g / a, b / a, a / n) : Color::clear();
            img.set(px, py, c);
        }
    }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: lapline_icon OUTDIR SIZE...\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        int size = 0;
        auto [p, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), size);
        if (ec != std::errc() || p != arg.data() + arg.size() || size < 16 || size > 1024) {
            std::fprintf(stderr, "lapline_icon: '%s' is not an icon size from 16 to 1024\n", arg.c_str());
            return 2;
        }
        const std::string path = dir + "/lapline-" + arg + ".png";
        std::string error;
        if (!drawIcon(size).WritePng(path, &error)) {
            std::fprintf(stderr, "lapline_icon: cannot write %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
