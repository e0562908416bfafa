#pragma once
// The content generators' own random numbers and noise. Standard-library distributions differ
// between library versions, so content uses this: SplitMix64 to seed, PCG32 to draw, integer
// hashing for noise, and explicit float conversion. Same seed, same numbers, on every machine.
// Each generation layer seeds its own stream with LayerSeed(trackSeed, "layer"), so editing one
// layer (trees) never moves another (rocks).
#include <cstdint>
#include <string_view>

namespace lap::content {

inline uint64_t SplitMix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// FNV-1a, 64 bit.
inline uint64_t Fnv1a(const void* data, size_t size, uint64_t h = 0xCBF29CE484222325ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

inline uint64_t LayerSeed(uint64_t seed, std::string_view layer) {
    uint64_t s = seed ^ Fnv1a(layer.data(), layer.size());
    return SplitMix64(s);
}

class Pcg32 {
public:
    explicit Pcg32(uint64_t seed = 1) {
        uint64_t s = seed;
        state_ = SplitMix64(s);
        inc_ = SplitMix64(s) | 1u;
        next();
    }
    uint32_t next() {
        const uint64_t old = state_;
        state_ = old * 6364136223846793005ull + inc_;
        const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        const uint32_t rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    // [0, 1) with 24 bits, exact in float.
    float unit() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
    // [lo, hi) for hi > lo; lo otherwise.
    int range(int lo, int hi) {
        if (hi <= lo) return lo;
        return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo));
    }

private:
    uint64_t state_ = 0, inc_ = 1;
};

// Integer lattice hash -> [0, 1).
inline float Hash2(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

// Smooth value noise in [0, 1) on a unit lattice.
float ValueNoise(float x, float y, uint32_t seed);
// Fractal sum of value noise, result roughly in [-1, 1].
float Fbm(float x, float y, int octaves, uint32_t seed);
// Tileable value noise on a period (texture painting): lattice wraps every `period` cells.
float TiledNoise(float x, float y, int period, uint32_t seed);

}  // namespace lap::content
