// The music: a small step sequencer (drums, bass, pad, lead) over a fixed chord progression,
// rendered into a circular buffer so that every tail wraps to the start and the loop is seamless.
// Key, progression choice, melody and fill come from the seed.
#include "platform/audio/detail/SynthDsp.h"
#include "platform/audio/detail/SynthSounds.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace lap::synth {

namespace {

struct Style {
    float bpm;
    int bars;
    std::array<int, 7> scale;           // semitones of the mode
    std::array<std::array<int, 4>, 2> progressions;  // scale degrees (0-based), one chord per bar
    std::array<int, 4> keys;            // tonic MIDI notes to choose from
    std::string_view kick, snare, hats; // one bar of 16th steps
    float restChance;
    float drums, bass, pad, lead;       // bus gains
};

constexpr Style kMenu{96.0f,
                      8,
                      {0, 2, 4, 5, 7, 9, 11},           // major
                      {{{0, 4, 5, 3}, {0, 5, 3, 4}}},   // I-V-vi-IV, I-vi-IV-V
                      {60, 62, 65, 67},
                      "x.......x.x.....",
                      "....x.......x...",
                      "..x...x...x...x.",
                      0.3f,
                      0.55f, 0.55f, 0.40f, 0.42f};

constexpr Style kRace{128.0f,
                      12,
                      {0, 2, 3, 5, 7, 9, 10},           // dorian
                      {{{0, 5, 2, 6}, {0, 6, 5, 6}}},   // i-VI-III-VII, i-VII-VI-VII
                      {57, 59, 62, 64},
                      "x...x...x...x...",
                      "....x.......x...",
                      "x.xxx.x.x.xxx.x.",
                      0.25f,
                      0.75f, 0.6f, 0.28f, 0.38f};

// Degree d of the mode, any octave.
int degreeNote(const Style& s, int tonic, int d) {
    const int oct = (d >= 0) ? d / 7 : -((-d + 6) / 7);
    const int idx = d - oct * 7;
    return tonic + 12 * oct + s.scale[static_cast<size_t>(idx)];
}

class Loop {
public:
    Loop(size_t frames) : l_(frames, 0.0f), r_(frames, 0.0f) {}
    size_t size() const { return l_.size(); }
    // Adds a mono block at `at` with left/right gains; what runs past the end wraps to the start.
    void add(size_t at, const float* x, size_t n, float gl, float gr) {
        const size_t size = l_.size();
        at %= size;
        while (n > 0) {
            const size_t run = std::min(n, size - at);
            float* l = l_.data() + at;
            float* r = r_.data() + at;
            for (size_t i = 0; i < run; ++i) {
                l[i] += x[i] * gl;
                r[i] += x[i] * gr;
            }
            x += run;
            n -= run;
            at = 0;
        }
    }
    // Adds a stereo pair of blocks at `at`, wrapping like add().
    void addStereo(size_t at, const float* xl, const float* xr, size_t n) {
        const size_t size = l_.size();
        at %= size;
        while (n > 0) {
            const size_t run = std::min(n, size - at);
            float* l = l_.data() + at;
            float* r = r_.data() + at;
            for (size_t i = 0; i < run; ++i) {
                l[i] += xl[i];
                r[i] += xr[i];
            }
            xl += run;
            xr += run;
            n -= run;
            at = 0;
        }
    }
    std::vector<float>& left() { return l_; }
    std::vector<float>& right() { return r_; }

private:
    std::vector<float> l_, r_;
};

std::vector<float> kickSample(float rate) {
    std::vector<float> x(static_cast<size_t>(0.45f * rate));
    float ph = 0.0f;
    for (size_t i = 0; i < x.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        const float hz = 50.0f + 100.0f * std::exp(-t / 0.04f);
        ph += hz / rate;
        if (ph >= 1.0f) ph -= 1.0f;
        x[i] = std::sin(kTwoPi * ph) * std::exp(-t / 0.15f) * std::min(t / 0.001f, 1.0f);
    }
    return x;
}

std::vector<float> snareSample(float rate, Rng& rng) {
    std::vector<float> x(static_cast<size_t>(0.3f * rate));
    Biquad hp = Biquad::HighPass(1500.0f, 0.7071f, rate);
    Biquad lp = Biquad::LowPass(5000.0f, 0.7071f, rate);
    for (size_t i = 0; i < x.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        const float nz = lp.process(hp.process(rng.bipolar())) * std::exp(-t / 0.07f);
        const float body = std::sin(kTwoPi * 180.0f * t) * std::exp(-t / 0.05f);
        x[i] = (0.9f * nz + 0.6f * body) * std::min(t / 0.001f, 1.0f);
    }
    return x;
}

std::vector<float> hatSample(float rate, Rng& rng) {
    std::vector<float> x(static_cast<size_t>(0.12f * rate));
    Biquad hp = Biquad::HighPass(7000.0f, 0.7071f, rate);
    for (size_t i = 0; i < x.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        x[i] = hp.process(rng.bipolar()) * std::exp(-t / 0.03f);
    }
    return x;
}

void addSample(Loop& loop, size_t at, const std::vector<float>& s, float gain, float pan) {
    const float gl = gain * (1.0f - 0.5f * std::max(0.0f, pan)), gr = gain * (1.0f + 0.5f * std::min(0.0f, pan));
    loop.add(at, s.data(), s.size(), gl, gr);
}

}  // namespace

namespace {
// A 16th note is a whole number of samples, so every step starts on a sample and the loop length
// is exact.
size_t stepFrames(const Style& st, int rate) { return static_cast<size_t>(std::lround(static_cast<float>(rate) * 15.0f / st.bpm)); }
}  // namespace

size_t MusicFrames(bool race, int rate) {
    const Style& st = race ? kRace : kMenu;
    return stepFrames(st, rate) * static_cast<size_t>(st.bars * 16);
}

Sound Music(bool race, int rate, uint64_t seed) {
    const Style& st = race ? kRace : kMenu;
    const float fr = static_cast<float>(rate);
    Rng rng(seed);
    const size_t step = stepFrames(st, rate);
    const int steps = st.bars * 16;
    Loop loop(MusicFrames(race, rate));
    const float stepSec = static_cast<float>(step) / fr;

    const int tonic = st.keys[static_cast<size_t>(rng.below(4))];
    const auto& prog = st.progressions[static_cast<size_t>(rng.below(2))];

    // Drums.
    const std::vector<float> kick = kickSample(fr), snare = snareSample(fr, rng), hat = hatSample(fr, rng);
    const int fillBar = st.bars - 1;
    for (int s = 0; s < steps; ++s) {
        const int bar = s / 16, k = s % 16;
        const size_t at = static_cast<size_t>(s) * step;
        const bool intro = !race && bar < 2;  // the menu eases in with pad and bass only
        if (intro) continue;
        if (st.kick[static_cast<size_t>(k)] == 'x') addSample(loop, at, kick, 0.9f * st.drums, 0.0f);
        const bool fill = bar == fillBar && k >= 12;
        if (st.snare[static_cast<size_t>(k)] == 'x' || (fill && rng.uniform() < 0.8f))
            addSample(loop, at, snare, (fill ? 0.45f : 0.55f) * st.drums, 0.0f);
        if (st.hats[static_cast<size_t>(k)] == 'x')
            addSample(loop, at, hat, (k % 4 == 2 ? 0.3f : 0.2f) * st.drums, 0.3f);
    }

    // Bass and pad repeat with the chord: each chord's bar is rendered once (bass notes with their
    // tails, the pad triad with its release) and laid down at every bar that plays it.
    std::vector<float> note, env;
    note.reserve(static_cast<size_t>(3.0f * fr));
    env.reserve(static_cast<size_t>(3.0f * fr));
    const size_t barLen = 16 * step;
    std::array<std::vector<float>, 7> bassBar, padL, padR;
    for (int bar = 0; bar < st.bars; ++bar) {
        const int deg = prog[static_cast<size_t>(bar % 4)];
        const size_t at = static_cast<size_t>(bar) * barLen;
        std::vector<float>& bass = bassBar[static_cast<size_t>(deg)];
        if (bass.empty()) {
            // The chord's root in 8ths: polyBLEP saw into a resonant low-pass with an envelope.
            const float hold = stepSec * 1.6f;
            const size_t len = static_cast<size_t>((hold + 0.08f) * fr);
            bass.assign(barLen + len, 0.0f);
            Envelope(env, len, fr, hold, 0.004f, 0.12f, 0.6f, 0.06f);
            for (int k = 0; k < 16; k += 2) {
                const int root = degreeNote(st, tonic - 24, deg);
                const float hz = NoteHz(static_cast<float>(root + ((k % 8 == 6 && race) ? 12 : 0)));
                Saw saw;
                Biquad lp;
                Decay sweep(0.07f, fr);
                float* out = bass.data() + static_cast<size_t>(k) * step;
                for (size_t i = 0; i < len; ++i) {
                    const float sw = sweep.next();
                    if (i % 16 == 0) lp.setLowPass(180.0f + 1400.0f * sw, 2.2f, fr);
                    out[i] += lp.process(saw.next(hz, fr)) * env[i];
                }
            }
        }
        loop.add(at, bass.data(), bass.size(), st.bass, st.bass);

        std::vector<float>& pl = padL[static_cast<size_t>(deg)];
        std::vector<float>& pr = padR[static_cast<size_t>(deg)];
        if (pl.empty()) {
            // Saw triad, low-passed at 2 kHz; the voices, slightly detuned, sit left, centre, right.
            const float hold = 16.0f * stepSec;
            const size_t len = static_cast<size_t>((hold + 0.5f) * fr);
            Envelope(env, len, fr, hold, 0.25f, 0.3f, 0.8f, 0.5f);
            pl.assign(len, 0.0f);
            pr.assign(len, 0.0f);
            for (int v = 0; v < 3; ++v) {
                const float hz = NoteHz(static_cast<float>(degreeNote(st, tonic - 12, deg + 2 * v)));
                Saw a;
                a.phase = rng.uniform();
                Biquad lpa = Biquad::LowPass(2000.0f, 0.7071f, fr);
                const float detune = 1.0f + 0.002f * static_cast<float>(v - 1);
                const float pan = 0.3f * static_cast<float>(v - 1);
                const float g = st.pad / 3.0f;
                const float gl = g * (1.0f - pan), gr = g * (1.0f + pan);
                for (size_t i = 0; i < len; ++i) {
                    const float y = lpa.process(a.next(hz * detune, fr)) * env[i];
                    pl[i] += y * gl;
                    pr[i] += y * gr;
                }
            }
        }
        loop.addStereo(at, pl.data(), pr.data(), pl.size());
    }

    // Lead: 8th-note grid; chord tones on strong beats, scale steps between, some rests. The
    // menu's first two bars and the race's first four are left to the rhythm section.
    const int leadFrom = race ? 4 : 2;
    int lastDeg = prog[0] + 7;
    for (int s = leadFrom * 16; s < steps; s += 2) {
        const int bar = s / 16;
        if (rng.uniform() < st.restChance && s % 8 != 0) continue;
        const int chordDeg = prog[static_cast<size_t>(bar % 4)] + 7;
        int deg;
        if (s % 4 == 0) {
            // Nearest chord tone to the last note (root, third, fifth, in any octave).
            int best = chordDeg, bestDist = 99;
            for (int o = -7; o <= 7; o += 7)
                for (int c = 0; c < 3; ++c) {
                    const int cand = chordDeg + 2 * c + o;
                    const int d = std::abs(cand - lastDeg) + (rng.uniform() < 0.3f ? 1 : 0);
                    if (d < bestDist && cand >= 5 && cand <= 16) {
                        bestDist = d;
                        best = cand;
                    }
                }
            deg = best;
        } else {
            deg = std::clamp(lastDeg + (rng.uniform() < 0.5f ? 1 : -1), 5, 16);
        }
        lastDeg = deg;
        const float hz = NoteHz(static_cast<float>(degreeNote(st, tonic, deg)));
        const bool longNote = s % 8 == 0 && rng.uniform() < 0.4f;
        const float hold = stepSec * (longNote ? 3.5f : 1.6f);
        const size_t len = static_cast<size_t>((hold + 0.15f) * fr);
        const size_t at = static_cast<size_t>(s) * step;
        Saw a, b;
        Biquad lp = Biquad::LowPass(3200.0f, 0.8f, fr);
        const float up = std::exp2(7.0f / 1200.0f), down = std::exp2(-7.0f / 1200.0f);
        Envelope(env, len, fr, hold, 0.01f, 0.15f, 0.55f, 0.12f);
        note.resize(len);
        for (size_t i = 0; i < len; ++i) note[i] = lp.process(0.5f * (a.next(hz * up, fr) + b.next(hz * down, fr))) * env[i];
        loop.add(at, note.data(), len, st.lead, st.lead);
    }

    // Bus: soft clip, then interleave and level.
    std::vector<float>& l = loop.left();
    std::vector<float>& r = loop.right();
    const float p = std::max({Peak(l), Peak(r), 1.0e-6f});
    std::vector<float> x(l.size() * 2);
    for (size_t i = 0; i < l.size(); ++i) {
        x[2 * i] = FastTanh(1.3f * l[i] / p);
        x[2 * i + 1] = FastTanh(1.3f * r[i] / p);
    }
    Finish fin;
    fin.loop = true;
    fin.channels = 2;
    fin.rmsTarget = 0.126f;  // -18 dBFS
    FinishClip(x, rate, fin);
    return {std::move(x), 2, 0.0f};
}

}  // namespace lap::synth
