/*
 * Hashes the four lattice corners around a point and blends them with eased weights; the fractal
 * version sums octaves of this, and the tiled one wraps corner indices first. No state is kept, so
 * equal arguments give equal results.
 */
#include "content/textures/ContentNoise.h"

#include <cmath>

namespace lap::content {

namespace {
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
// The % operator keeps the sign of v, so -1 with period 4 gives -1 and is lifted to 3. The period
// must be positive.
int Wrap(int v, int p) {
    const int m = v % p;
    return m < 0 ? m + p : m;
}
}  // namespace

float ValueNoise(float x, float y, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = Smooth(x - fx), ty = Smooth(y - fy);
    const float a = Hash2(ix, iy, seed), b = Hash2(ix + 1, iy, seed);
    const float c = Hash2(ix, iy + 1, seed), d = Hash2(ix + 1, iy + 1, seed);
    return Mix(Mix(a, b, tx), Mix(c, d, tx), ty);
}

float Fbm(float x, float y, int octaves, uint32_t seed) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f, f = 1.0f;
    for (int o = 0; o < octaves; ++o) {
        // Each octave gets its own seed and is remapped from 0..1 to -1..1.
        sum += amp * (ValueNoise(x * f, y * f, seed + static_cast<uint32_t>(o) * 101u) * 2.0f - 1.0f);
        norm += amp;
        amp *= 0.5f;
        f *= 2.0f;
    }
    // Zero octaves yield 0 instead of dividing by zero.
    return norm > 0.0f ? sum / norm : 0.0f;
}

float TiledNoise(float x, float y, int period, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = Smooth(x - fx), ty = Smooth(y - fy);
    // Both corners wrap separately: with period 4, cell 3 blends toward column 0, which closes the
    // seam.
    const int x0 = Wrap(ix, period), x1 = Wrap(ix + 1, period);
    const int y0 = Wrap(iy, period), y1 = Wrap(iy + 1, period);
    const float a = Hash2(x0, y0, seed), b = Hash2(x1, y0, seed);
    const float c = Hash2(x0, y1, seed), d = Hash2(x1, y1, seed);
    return Mix(Mix(a, b, tx), Mix(c, d, tx), ty);
}

}  // namespace lap::content
