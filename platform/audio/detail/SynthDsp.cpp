/*
 * Supplies the arithmetic the clip generators share: seeded random numbers, biquad coefficients,
 * note envelopes, level measurements and the finishing chain. A generator fills a buffer from
 * these parts and passes it to FinishClip, which removes DC, fades the edges, sets the level, caps
 * the peak and zeroes the ends of one-shots, in that order. Random draws come from the state of
 * one Rng, so adding, removing or reordering draws changes every later value of that stream.
 */
#include "platform/audio/detail/SynthDsp.h"

#include <algorithm>

namespace lap::synth {

Rng::Rng(uint64_t seed) {
    // splitmix64 so that nearby seeds give unrelated streams; never 0.
    uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    s_ = z ^ (z >> 31);
    // Zero is a fixed point of the shifts in next(): the state would stay zero and every draw
    // would be 0.
    if (s_ == 0) s_ = 0x2545F4914F6CDD1Dull;
}

// The multiplication shapes only the returned value and is not fed back into the state. Changing a
// shift or the constant changes every clip made from a given seed.
uint64_t Rng::next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return s_ * 0x2545F4914F6CDD1Dull;
}

// The top 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and rounding
// cannot reach 1.
float Rng::uniform() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }

// Shifting by 33 leaves 31 bits, which fit an int. With `n` of zero or less nothing is drawn and
// the stream does not advance.
int Rng::below(int n) { return n <= 0 ? 0 : static_cast<int>((next() >> 33) % static_cast<uint64_t>(n)); }

uint64_t ClipSeed(uint64_t globalSeed, std::string_view name) {
    uint64_t h = 0xCBF29CE484222325ull ^ globalSeed;
    for (char c : name) {
        // The cast stops bytes from 0x80 up being sign-extended where char is signed, which would
        // give other seeds there.
        h ^= static_cast<uint8_t>(c);
        h *= 0x100000001B3ull;
    }
    return h;
}

namespace {
// Dividing by `a0` here lets process() do without it. The filter's history is left alone, so a
// filter can be retuned while it runs without restarting.
void norm(Biquad& q, float b0, float b1, float b2, float a0, float a1, float a2) {
    q.b0 = b0 / a0;
    q.b1 = b1 / a0;
    q.b2 = b2 / a0;
    q.a1 = a1 / a0;
    q.a2 = a2 / a0;
}
// Staying below half the rate keeps sin(w), and so alpha, positive, which the filters need to be
// stable. At 48000 the ceiling is 23520 Hz.
float clampHz(float hz, float rate) { return std::clamp(hz, 5.0f, rate * 0.49f); }
}  // namespace

void Biquad::setLowPass(float hz, float q, float rate) {
    const float w = kTwoPi * clampHz(hz, rate) / rate;
    const float c = std::cos(w), alpha = std::sin(w) / (2.0f * q);
    norm(*this, (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::setBandPass(float hz, float q, float rate) {
    const float w = kTwoPi * clampHz(hz, rate) / rate;
    const float c = std::cos(w), alpha = std::sin(w) / (2.0f * q);
    norm(*this, alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::LowPass(float hz, float q, float rate) {
    Biquad b;
    b.setLowPass(hz, q, rate);
    return b;
}

Biquad Biquad::HighPass(float hz, float q, float rate) {
    Biquad b;
    const float w = kTwoPi * clampHz(hz, rate) / rate;
    const float c = std::cos(w), alpha = std::sin(w) / (2.0f * q);
    norm(b, (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    return b;
}

Biquad Biquad::BandPass(float hz, float q, float rate) {
    Biquad b;
    b.setBandPass(hz, q, rate);
    return b;
}

// Times are in seconds and the ramps are linear. With attack 0.01, decay 0.1, sustain 0.5 and hold
// 0.06, the note is halfway through its decay at the end of the hold, at 0.75, and the release
// falls from there to 0.
float Adsr(float t, float hold, float attack, float decay, float sustain, float release) {
    if (t < 0.0f) return 0.0f;
    auto held = [&](float u) {
        if (u < attack) return attack > 0.0f ? u / attack : 1.0f;
        u -= attack;
        if (u < decay) return 1.0f + (sustain - 1.0f) * (decay > 0.0f ? u / decay : 1.0f);
        return sustain;
    };
    if (t < hold) return held(t);
    // The release starts from the level actually reached, so a note let go during its attack or
    // decay does not jump.
    const float atRelease = held(hold);
    const float u = t - hold;
    if (release <= 0.0f || u >= release) return 0.0f;
    return atRelease * (1.0f - u / release);
}

float Rms(std::span<const float> x) {
    if (x.empty()) return 0.0f;
    // Eight float lanes per block, summed into a double per block: fast and accurate enough.
    double total = 0.0;
    size_t i = 0;
    const size_t n = x.size();
    while (i < n) {
        float lane[8] = {};
        const size_t end = std::min(n, i + 4096);
        for (; i + 8 <= end; i += 8)
            for (int k = 0; k < 8; ++k) lane[k] += x[i + static_cast<size_t>(k)] * x[i + static_cast<size_t>(k)];
        // Runs only in the last block, because 4096 is a multiple of 8.
        for (; i < end; ++i) lane[0] += x[i] * x[i];
        for (float l : lane) total += l;
    }
    return static_cast<float>(std::sqrt(total / static_cast<double>(n)));
}

float Peak(std::span<const float> x) {
    float lane[8] = {};
    size_t i = 0;
    for (; i + 8 <= x.size(); i += 8)
        for (int k = 0; k < 8; ++k) lane[k] = std::max(lane[k], std::fabs(x[i + static_cast<size_t>(k)]));
    float p = 0.0f;
    for (; i < x.size(); ++i) p = std::max(p, std::fabs(x[i]));
    for (float l : lane) p = std::max(p, l);
    return p;
}

void Envelope(std::vector<float>& env, size_t len, float rate, float hold, float a, float d, float sus, float r) {
    env.resize(len);
    float prev = Adsr(0.0f, hold, a, d, sus, r);
    for (size_t i = 0; i < len; i += 16) {
        // Each block is a straight line between two exact envelope values, so a corner inside a
        // block is smoothed over. The last value may lie past `len`; it only sets the slope.
        const float next = Adsr(static_cast<float>(i + 16) / rate, hold, a, d, sus, r);
        const size_t m = std::min<size_t>(16, len - i);
        for (size_t k = 0; k < m; ++k) env[i + k] = prev + (next - prev) * (static_cast<float>(k) / 16.0f);
        prev = next;
    }
}

namespace {
// RMS of the loudest window (one-shots: the loud part is what the ear judges).
float loudestRms(const std::vector<float>& x, size_t window) {
    if (x.size() <= window) return Rms(x);
    double s = 0.0, best = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        s += static_cast<double>(x[i]) * x[i];
        // Sliding sum: the newest square comes in and the oldest goes out, so the cost does not
        // grow with the window. Doubles keep the rounding left by the subtractions small.
        if (i >= window) s -= static_cast<double>(x[i - window]) * x[i - window];
        if (i + 1 >= window) best = std::max(best, s);
    }
    return static_cast<float>(std::sqrt(std::max(0.0, best) / static_cast<double>(window)));
}

// Soft knee limiter toward `cap`: gain 1 below the knee, tanh above, continuous slope.
void softLimit(std::vector<float>& x, float cap) {
    // With a cap of 0.891 the knee is 0.624 and the room 0.267. An input of 0.891 gives
    // FastTanh(1) = 0.778 and comes out at about 0.832.
    const float knee = 0.7f * cap, room = cap - knee;
    for (float& v : x) {
        const float a = std::fabs(v);
        if (a > knee) v = std::copysign(knee + room * FastTanh((a - knee) / room), v);
    }
}
}  // namespace

void FinishClip(std::vector<float>& x, int rate, const Finish& f) {
    if (x.empty()) return;
    const int ch = std::max(1, f.channels);
    const size_t frames = x.size() / static_cast<size_t>(ch);
    // DC.
    for (int c = 0; c < ch; ++c) {
        // Subtracting a constant leaves the seam of a loop as it was. A high-pass starting from
        // rest would treat the start and the end differently.
        if (f.loop) {
            double m = 0.0;
            for (size_t i = 0; i < frames; ++i) m += x[i * static_cast<size_t>(ch) + static_cast<size_t>(c)];
            const float mean = static_cast<float>(m / static_cast<double>(frames));
            for (size_t i = 0; i < frames; ++i) x[i * static_cast<size_t>(ch) + static_cast<size_t>(c)] -= mean;
        } else {
            // One filter per channel, since its history must not mix channels.
            Biquad hp = Biquad::HighPass(8.0f, 0.7071f, static_cast<float>(rate));
            for (size_t i = 0; i < frames; ++i) {
                float& v = x[i * static_cast<size_t>(ch) + static_cast<size_t>(c)];
                v = hp.process(v);
            }
        }
    }
    // Edge fades: one-shots start and end at zero.
    if (!f.loop) {
        // At 48000 and 2 ms this is 97 frames. The limit of half the clip keeps the two ramps from
        // overlapping.
        const size_t fade = std::min(frames / 2, static_cast<size_t>(static_cast<float>(rate) * f.fadeMs / 1000.0f) + 1);
        for (size_t i = 0; i < fade; ++i) {
            const float g = static_cast<float>(i) / static_cast<float>(fade);
            for (int c = 0; c < ch; ++c) {
                x[i * static_cast<size_t>(ch) + static_cast<size_t>(c)] *= g;
                x[(frames - 1 - i) * static_cast<size_t>(ch) + static_cast<size_t>(c)] *= g;
            }
        }
    }
    // Level.
    const float cap = f.peakCap;
    if (f.rmsTarget > 0.0f) {
        // Limiting lowers the RMS, so a second pass measures again and makes up most of the loss.
        for (int pass = 0; pass < 2; ++pass) {
            // The window counts interleaved values: 100 ms of stereo at 48000 is 9600 of them.
            const float r = f.loop ? Rms(x) : loudestRms(x, static_cast<size_t>(rate / 10) * static_cast<size_t>(ch));
            // Near silence there is no useful level to scale from, and the gain would blow up.
            if (r <= 1.0e-9f) break;
            const float g = f.rmsTarget / r;
            for (float& v : x) v *= g;
            if (Peak(x) > cap) softLimit(x, cap);
        }
    } else {
        // Without an RMS target the clip is scaled up or down until its peak sits at the cap.
        const float p = Peak(x);
        if (p > 1.0e-9f)
            for (float& v : x) v *= cap / p;
    }
    const float p = Peak(x);
    if (p > cap)
        for (float& v : x) v *= cap / p;
    // Last: the seam of a loop is only as good as its first and last sample agree, and the
    // edges of a one-shot are exact zeros.
    if (!f.loop)
        for (int c = 0; c < ch; ++c) {
            x[static_cast<size_t>(c)] = 0.0f;
            x[(frames - 1) * static_cast<size_t>(ch) + static_cast<size_t>(c)] = 0.0f;
        }
}

}  // namespace lap::synth
