#pragma once
// MixLimiter: the last stage of a mix, so that many loud sounds at once (crashes on top of engines,
// boost and music) never clip. A peak follower with instant attack and an exponential release
// drives a soft-knee gain: below `threshold` the signal passes untouched; above it the peak is bent
// smoothly toward `ceiling` and never reaches past it. Both channels of a frame get the same gain,
// so the stereo image stays. Works in place on interleaved frames; allocates nothing.
//
//   MixLimiter limiter(48000);
//   limiter.process(block, frames, 2);   // once per mixed block, in order
//
// Not thread-safe; one instance per mix.
#include <cstddef>

namespace lap {

class MixLimiter {
public:
    struct Settings {
        float threshold = 0.6f;     // linear peak where limiting begins (about -4.4 dBFS)
        float ceiling = 0.891f;     // linear peak never exceeded (-1 dBFS)
        float releaseSeconds = 0.12f;  // time for the gain to recover about 63 % after a peak
    };
    explicit MixLimiter(int sampleRate);
    MixLimiter(int sampleRate, const Settings& settings);

    // Limits `frames` interleaved frames of `channels` samples in place.
    void process(float* samples, size_t frames, int channels);
    // The gain a peak of `level` gets with no history (the static curve), for tests and plots.
    float gainFor(float level) const;
    // The gain applied to the last frame (1 when nothing was limited).
    float lastGain() const { return lastGain_; }
    void reset();

private:
    Settings s_;
    float release_ = 0.0f;  // per-frame decay of the followed peak
    float envelope_ = 0.0f;
    float lastGain_ = 1.0f;
};

}  // namespace lap
