#pragma once
// Building blocks of the clip synthesizer (internal to platform/audio): a deterministic PRNG,
// RBJ biquads, polyBLEP oscillators, envelopes and the finishing chain every clip goes through.
// Everything is float and allocation-free except the buffers the caller owns.
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lap::synth {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 6.28318530717959f;

// xorshift64* seeded through splitmix64: the same seed gives the same stream on every compiler.
class Rng {
public:
    explicit Rng(uint64_t seed);
    uint64_t next();
    float uniform();               // [0, 1)
    float bipolar() { return uniform() * 2.0f - 1.0f; }  // [-1, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    int below(int n);              // [0, n)

private:
    uint64_t s_;
};

// Seed for one clip: the global seed mixed with the clip's name (FNV-1a).
uint64_t ClipSeed(uint64_t globalSeed, std::string_view name);

// f = 440 * 2^((n - 69) / 12)
inline float NoteHz(float midi) { return 440.0f * std::exp2((midi - 69.0f) / 12.0f); }
inline float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

// RBJ cookbook biquad, direct form I, coefficients in Hz.
struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    static Biquad LowPass(float hz, float q, float rate);
    static Biquad HighPass(float hz, float q, float rate);
    static Biquad BandPass(float hz, float q, float rate);  // constant 0 dB peak gain
    void setLowPass(float hz, float q, float rate);
    void setBandPass(float hz, float q, float rate);
    float process(float x) {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    void reset() { x1 = x2 = y1 = y2 = 0.0f; }
};

// Runs `f` over a loop twice (a priming pass, then the kept pass) so every recursive filter's
// state at the start equals its state at the end: the loop joins without a step.
template <typename Filter>
void FilterCircular(std::span<float> x, Filter& f) {
    for (float v : x) (void)f.process(v);
    for (float& v : x) v = f.process(v);
}

// Two-sample polyBLEP residual for a discontinuity at phase 0 (t in [0,1), dt = f/sr).
inline float PolyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// Band-limited sawtooth (polyBLEP); above about rate/8 a sine is used instead.
struct Saw {
    float phase = 0.0f;
    float next(float hz, float rate) {
        const float dt = hz / rate;
        float v;
        if (dt > 0.125f) {
            v = std::sin(kTwoPi * phase);
        } else {
            v = 2.0f * phase - 1.0f - PolyBlep(phase, dt);
        }
        phase += dt;
        if (phase >= 1.0f) phase -= 1.0f;
        return v;
    }
};

// A tanh-shaped saturator for the soft clips (Pade form: slope 1 at 0, within 2.5 % of tanh,
// reaching +-1 at +-3).
inline float FastTanh(float x) {
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// sin(2 pi p) for a phase p in [0, 1), within 0.1 % of full scale (corrected parabola).
inline float FastSin01(float p) {
    const float q = 2.0f * p - 1.0f;  // sin(2 pi p) = -sin(pi q)
    float y = 4.0f * q * (1.0f - std::fabs(q));
    y = 0.225f * (y * std::fabs(y) - y) + y;
    return -y;
}

// An exponential decay by multiplication (no exp per sample): value(t) = exp(-t / tau).
struct Decay {
    float value = 1.0f, factor = 1.0f;
    Decay(float tauSeconds, float rate) : factor(std::exp(-1.0f / (tauSeconds * rate))) {}
    float next() {
        const float v = value;
        value *= factor;
        return v;
    }
};

// A sine oscillator by phase accumulation with the fast sine.
struct Sine {
    float phase = 0.0f;
    float next(float hz, float rate) {
        const float v = FastSin01(phase);
        phase += hz / rate;
        phase -= std::floor(phase);
        return v;
    }
};

// Attack/decay/sustain/release envelope at time t (s) of a note held for `hold` seconds.
float Adsr(float t, float hold, float attack, float decay, float sustain, float release);
// The same envelope for `len` samples into `env` (evaluated every 16 samples, interpolated).
void Envelope(std::vector<float>& env, size_t len, float rate, float hold, float attack, float decay, float sustain,
              float release);

// The finishing chain: DC removal (mean for loops, a 10 Hz high-pass for one-shots), a tanh soft
// clip (only when the peak exceeds `clipAbove`), 1-3 ms edge fades (one-shots only) and a level:
// RMS of the loudest 100 ms window to `rmsTarget` (0: none) and the peak capped at `peakCap`.
struct Finish {
    bool loop = false;
    float rmsTarget = 0.0f;   // linear
    float peakCap = 0.891f;   // -1 dBFS
    float fadeMs = 2.0f;
    int channels = 1;
};
void FinishClip(std::vector<float>& x, int rate, const Finish& f);

// Measurements shared by the synthesizer, its tests and its benchmarks.
float Rms(std::span<const float> x);
float Peak(std::span<const float> x);

}  // namespace lap::synth
