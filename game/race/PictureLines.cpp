/*
 * Walks the pixels in the box around a segment, turns each pixel centre's distance from the
 * segment into a coverage, and blends the colour in by that share.
 */
#include "game/race/PictureLines.h"

#include <algorithm>
#include <cmath>

namespace lap::game {

void DrawLine(Image& img, Vector2 a, Vector2 b, float w, Color c) {
    // The box is clipped to the picture, so a segment partly outside is cut off and one wholly
    // outside draws nothing.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - w)));
    const int x1 = std::min(img.width() - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + w)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - w)));
    const int y1 = std::min(img.height() - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + w)));
    const Vector2 ab = b - a;
    // The floor keeps the division below finite when a equals b; the segment then comes out as a
    // round dot.
    const float len2 = std::max(ab.x * ab.x + ab.y * ab.y, 1e-6f);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const Vector2 p{x + 0.5f, y + 0.5f};
            const float t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0f, 1.0f);
            const float dx = p.x - (a.x + ab.x * t), dy = p.y - (a.y + ab.y * t);
            // With w = 3 a pixel is fully covered up to 1 px from the segment and not at all from
            // 2 px on, with a linear ramp between.
            const float cover = std::clamp(w * 0.5f + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f) * c.a;
            if (cover <= 0.0f) continue;
            // Straight alpha: the new colour over what is there.
            const Color under = img.getColor(x, y);
            const float alpha = cover + under.a * (1.0f - cover);
            if (alpha <= 0.0f) continue;
            auto mix = [&](float top, float bottom) { return (top * cover + bottom * under.a * (1.0f - cover)) / alpha; };
            img.set(x, y, Color(mix(c.r, under.r), mix(c.g, under.g), mix(c.b, under.b), alpha));
        }
    }
}

}  // namespace lap::game
