/*
 * A four-float colour with constexpr arithmetic and conversions from and to packed integers. The
 * arithmetic works on all four components and does not clamp, so results can leave [0, 1].
 */
#pragma once
// RGBA colour, float components in [0, 1] (sRGB-encoded as authored).
// Plain values and pure functions: any thread.
#include <cstdint>

namespace lap {

struct Color {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    // Black with zero alpha, so blending towards it without premultiplying also darkens.
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    // From 0xRRGGBB (alpha 1).
    static constexpr Color Hex(uint32_t rgb, float alpha = 1.0f) {
        // 0xFF8000 gives r = 1, g = 128 / 255 (about 0.502) and b = 0. Bits above the low 24 are
        // ignored.
        return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
    }
    static Color Lerp(const Color& a, const Color& b, float t);  // t clamped

    // Scales alpha as well: white times 0.5 is half-transparent grey, not opaque grey.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    // Exact float comparison, so a colour that went through 8-bit packing may no longer equal its
    // source.
    constexpr bool operator==(const Color&) const = default;
    // Packed 0xAABBGGRR (little-endian RGBA8 bytes).
    uint32_t rgba8() const;
};

}  // namespace lap
