#include "platform/audio/MixLimiter.h"

#include <algorithm>
#include <cmath>

namespace lap {

MixLimiter::MixLimiter(int sampleRate) : MixLimiter(sampleRate, Settings{}) {}

MixLimiter::MixLimiter(int sampleRate, const Settings& settings) : s_(settings) {
    // A threshold at or over the ceiling would leave nothing to bend: keep a knee of at least 1 dB.
    s_.ceiling = std::clamp(std::isfinite(s_.ceiling) ? s_.ceiling : 0.891f, 0.01f, 1.0f);
    s_.threshold = std::clamp(std::isfinite(s_.threshold) ? s_.threshold : 0.6f, 0.001f, s_.ceiling * 0.89f);
    const float rate = static_cast<float>(std::max(1, sampleRate));
    const float tau = std::isfinite(s_.releaseSeconds) ? std::max(0.001f, s_.releaseSeconds) : 0.12f;
    release_ = std::exp(-1.0f / (tau * rate));
}

void MixLimiter::reset() {
    envelope_ = 0.0f;
    lastGain_ = 1.0f;
}

float MixLimiter::gainFor(float level) const {
    if (!(level > s_.threshold)) return 1.0f;
    // Above the threshold the peak follows T + (C - T) tanh((x - T) / (C - T)): slope 1 at the
    // threshold (no kink), and it only approaches the ceiling.
    const float knee = s_.ceiling - s_.threshold;
    const float out = s_.threshold + knee * std::tanh((level - s_.threshold) / knee);
    return out / level;
}

void MixLimiter::process(float* samples, size_t frames, int channels) {
    if (samples == nullptr || channels <= 0) return;
    const size_t ch = static_cast<size_t>(channels);
    for (size_t f = 0; f < frames; ++f) {
        float* frame = samples + f * ch;
        float peak = 0.0f;
        for (size_t c = 0; c < ch; ++c) {
            const float v = frame[c];
            peak = std::max(peak, std::isfinite(v) ? std::fabs(v) : 0.0f);
        }
        // Instant attack, so the frame's own peak is always under the ceiling; slow release, so the
        // gain does not pump with every cycle of a loud engine.
        envelope_ = std::max(peak, envelope_ * release_);
        const float g = gainFor(envelope_);
        for (size_t c = 0; c < ch; ++c) frame[c] = std::isfinite(frame[c]) ? frame[c] * g : 0.0f;
        lastGain_ = g;
    }
}

}  // namespace lap
