/*
 * Produces repeatable pseudo-random numbers: a 64-bit seed is spread over four 32-bit words, and
 * next() steps them. The integer and float ranges each consume one draw, so the order of calls
 * decides what each caller gets. The static functions share a single global stream.
 */
#include "platform/core/Random.h"

namespace lap {

namespace {
// Advances x through the reference, which is why two calls in a row give different words.
uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// k must stay within 1 to 31, since a shift by 32 is undefined.
inline uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::Stream::seed_(uint64_t seed) {
    uint64_t x = seed;
    const uint64_t a = splitmix64(x), b = splitmix64(x);
    s_[0] = static_cast<uint32_t>(a);
    s_[1] = static_cast<uint32_t>(a >> 32);
    s_[2] = static_cast<uint32_t>(b);
    s_[3] = static_cast<uint32_t>(b >> 32);
    // An all-zero state would only ever produce zeros.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Random::Stream::next() {
    const uint32_t result = rotl(s_[1] * 5, 7) * 9;
    // Saved before s_[1] is changed below; the order of these steps defines the sequence.
    const uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 11);
    return result;
}

int Random::Stream::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened to 64 bits because the full int range does not fit in an int. For a span of 10, a
    // draw of 0x80000000 gives 5.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Multiply-shift maps 32 random bits onto the span without modulo bias worth noticing.
    const uint64_t r = (static_cast<uint64_t>(next()) * span) >> 32;
    return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(r));
}

float Random::Stream::value01() {
    // 24 bits over [0, 2^24 - 1] / (2^24 - 1): both ends reachable, as the float range promises.
    return static_cast<float>(next() >> 8) / 16777215.0f;
}

float Random::Stream::range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value01();
}

Random::Stream& Random::global() {
    // The fixed seed makes every run start with the same sequence until InitState() replaces the
    // stream.
    static Stream s(0x1A971E5EEDull);
    return s;
}

void Random::InitState(uint64_t seed) { global() = Stream(seed); }
int Random::Range(int minInclusive, int maxExclusive) { return global().range(minInclusive, maxExclusive); }
float Random::Range(float minInclusive, float maxInclusive) { return global().range(minInclusive, maxInclusive); }
float Random::value() { return global().value01(); }
uint32_t Random::NextU32() { return global().next(); }

}  // namespace lap
