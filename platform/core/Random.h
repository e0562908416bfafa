#pragma once
// The game's one seeded random generator (xoshiro128**). The same seed gives the same sequence on
// every machine, so a race with a given --seed replays exactly. Main thread only.
#include <cstdint>

namespace lap {

class Random {
public:
    static void InitState(uint64_t seed);
    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    // Float in [0, 1].
    static float value();
    static uint32_t NextU32();

    // A generator instance for code that wants its own stream (content generation, tests).
    class Stream {
    public:
        explicit Stream(uint64_t seed = 1) { seed_(seed); }
        uint32_t next();
        int range(int minInclusive, int maxExclusive);
        float range(float minInclusive, float maxInclusive);
        float value01();  // [0, 1]

    private:
        void seed_(uint64_t seed);
        uint32_t s_[4] = {};
    };

private:
    static Stream& global();
};

}  // namespace lap
