/*
 * Blends colours and packs them into 8-bit channels, limiting the inputs first.
 */
#include "platform/core/Color.h"

#include "platform/core/Mathf.h"

namespace lap {

Color Color::Lerp(const Color& a, const Color& b, float t) {
    t = Saturate(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

uint32_t Color::rgba8() const {
    // Clamping keeps a channel from spilling into its neighbour's byte; adding 0.5 rounds, so 0.5
    // gives 128.
    auto q = [](float v) { return static_cast<uint32_t>(Saturate(v) * 255.0f + 0.5f); };
    return q(r) | (q(g) << 8) | (q(b) << 16) | (q(a) << 24);
}

}  // namespace lap
