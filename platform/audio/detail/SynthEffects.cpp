// Engine layers and the car, impact and interface sounds.
#include "platform/audio/detail/SynthDsp.h"
#include "platform/audio/detail/SynthSounds.h"

#include <algorithm>
#include <array>

namespace lap::synth {

namespace {
struct LayerRecipe {
    float rpm, width, noise, bodyHz, raspHz, lowPassHz;
    int cycles;
};
// Four-stroke, four cylinders: a firing every half revolution, so the firing rate is rpm/30 Hz.
constexpr std::array<LayerRecipe, 3> kLayers{{
    {900.0f, 0.35f, 0.25f, 120.0f, 700.0f, 3000.0f, 8},
    {2500.0f, 0.45f, 0.35f, 180.0f, 1100.0f, 6000.0f, 20},
    {5000.0f, 0.55f, 0.50f, 300.0f, 1800.0f, 8000.0f, 40},
}};
constexpr float kEngineRms = 0.158f;  // -16 dBFS

std::vector<float> stereo(const std::vector<float>& mono) {
    std::vector<float> s(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) s[2 * i] = s[2 * i + 1] = mono[i];
    return s;
}
size_t samplesFor(float seconds, int rate) { return static_cast<size_t>(seconds * static_cast<float>(rate) + 0.5f); }
}  // namespace

int EngineCycle(float rpm, int rate, int cylinders) {
    // One engine cycle (two revolutions) is a whole number of samples, divisible by the
    // cylinder count, so every firing starts on a sample and the loop holds whole cycles.
    const int cyl = std::max(cylinders, 1);
    const int cycle = static_cast<int>(std::lround(120.0f * static_cast<float>(rate) / rpm / static_cast<float>(cyl))) * cyl;
    return std::max(cycle, cyl * 4);
}

namespace {
// The layer's recipe at the speed it is made at (rpm 0: its own speed times the voice's scale).
LayerRecipe recipeAt(int layer, float rpm, const EngineVoice& v) {
    LayerRecipe r = kLayers[static_cast<size_t>(std::clamp(layer, 0, 2))];
    if (rpm <= 0.0f && v.rpmScale != 1.0f) rpm = r.rpm * v.rpmScale;
    if (rpm > 0.0f) {
        rpm = std::clamp(rpm, 300.0f, 10000.0f);
        // Another speed with this layer's timbre: keep the loop near one second.
        r.cycles = std::max(1, static_cast<int>(std::lround(static_cast<float>(r.cycles) * rpm / r.rpm)));
        r.rpm = rpm;
    }
    return r;
}

// A sine at a whole number of periods per loop (phase in cycles per sample `step`), added in place.
void addLoopTone(std::vector<float>& x, double cyclesPerSample, float gain, float modDepth, int modPeriod) {
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        float g = gain;
        if (modDepth > 0.0f && modPeriod > 0) {
            const float m = static_cast<float>(i % static_cast<size_t>(modPeriod)) / static_cast<float>(modPeriod);
            g *= 1.0f - modDepth * (0.5f - 0.5f * FastSin01(m < 0.75f ? m + 0.25f : m - 0.75f));
        }
        x[i] += g * FastSin01(static_cast<float>(phase));
        phase += cyclesPerSample;
        if (phase >= 1.0) phase -= 1.0;
    }
}
}  // namespace

EngineLayout EngineLayerLayout(int layer, int rate, float rpm, const EngineVoice& voice) {
    const EngineVoice v = voice.Clamped();
    const LayerRecipe r = recipeAt(layer, rpm, v);
    EngineLayout l;
    l.cycle = EngineCycle(r.rpm, rate, v.cylinders);
    l.cycles = r.cycles;
    l.nativeRpm = 120.0f * static_cast<float>(rate) / static_cast<float>(l.cycle);
    return l;
}

Sound EngineLayer(int layer, int rate, uint64_t seed, float rpm, const EngineVoice& voice) {
    const EngineVoice v = voice.Clamped();
    const int index = std::clamp(layer, 0, 2);
    const LayerRecipe r = recipeAt(index, rpm, v);
    const int cylinders = v.cylinders;
    const float fr = static_cast<float>(rate);
    const int cycle = EngineCycle(r.rpm, rate, cylinders);
    const int period = cycle / cylinders;
    const size_t n = static_cast<size_t>(cycle) * static_cast<size_t>(r.cycles);
    Sound out;
    out.nativeRpm = 120.0f * fr / static_cast<float>(cycle);
    Rng rng(seed);
    // The per-cylinder level pattern: +-15 % on an even engine, wider on an uneven one.
    const float spread = 0.15f + 0.35f * v.irregularity;
    std::vector<float> pattern(static_cast<size_t>(cylinders));
    for (float& p : pattern) p = 1.0f + rng.range(-spread, spread);
    // Uneven firing times (own stream, so an even engine draws exactly the noise it always drew).
    std::vector<int> offset(static_cast<size_t>(cylinders), 0);
    if (v.irregularity > 0.0f) {
        Rng shape(seed ^ 0x9E3779B97F4A7C15ull);
        for (int& o : offset)
            o = static_cast<int>(std::lround(v.irregularity * 0.2f * static_cast<float>(period) * shape.bipolar()));
    }
    const float noise = r.noise * (1.0f + 1.2f * v.roughness);

    std::vector<float> x(n, 0.0f);
    const int width = std::max(2, static_cast<int>(r.width * static_cast<float>(period)));
    const size_t firings = n / static_cast<size_t>(period);
    std::vector<float> pulse(static_cast<size_t>(width));
    for (int k = 0; k < width; ++k) {
        const float s = std::sin(kPi * static_cast<float>(k) / static_cast<float>(width));
        pulse[static_cast<size_t>(k)] = s * s;
    }
    const int64_t loopLen = static_cast<int64_t>(n);
    for (size_t j = 0; j < firings; ++j) {
        const size_t cyl = j % static_cast<size_t>(cylinders);
        const float amp = pattern[cyl] * (1.0f + rng.range(-0.05f, 0.05f));
        // Where this firing starts, wrapped into the loop (an early first firing ends the loop).
        int64_t at = static_cast<int64_t>(j) * period + offset[cyl];
        at = ((at % loopLen) + loopLen) % loopLen;
        size_t idx = static_cast<size_t>(at);
        for (int k = 0; k < width; ++k, ++idx) {
            if (idx >= n) idx -= n;
            x[idx] += amp * pulse[static_cast<size_t>(k)] * (1.0f + noise * rng.bipolar());
        }
        // A little combustion noise between pulses keeps the layer from sounding like a buzzer.
        for (int k = width; k < period; ++k, ++idx) {
            if (idx >= n) idx -= n;
            x[idx] += 0.04f * noise * rng.bipolar();
        }
    }
    std::vector<float> body = x, rasp = x;
    Biquad bb = Biquad::BandPass(r.bodyHz * (1.0f - 0.35f * v.bass), 1.5f, fr);
    Biquad br = Biquad::BandPass(r.raspHz * (1.0f + 0.25f * v.roughness), 2.5f - 1.2f * v.roughness, fr);
    FilterCircular(body, bb);
    FilterCircular(rasp, br);
    const float bodyGain = 1.6f * (1.0f + 0.6f * v.bass);
    const float raspGain = 0.7f * (1.0f + 1.5f * v.roughness);
    for (size_t i = 0; i < n; ++i) x[i] = 0.45f * x[i] + bodyGain * body[i] + raspGain * rasp[i];
    Biquad lp = Biquad::LowPass(r.lowPassHz, 0.7071f, fr);
    FilterCircular(x, lp);
    Biquad lp2 = Biquad::LowPass(r.lowPassHz, 0.7071f, fr);
    FilterCircular(x, lp2);
    const float p = std::max(Peak(x), 1.0e-6f);
    const float drive = 2.0f + 1.5f * v.roughness;
    for (float& s : x) s = FastTanh(drive * s / p);

    // Induction whine: a tone at a fixed order of the crank speed (whole periods per engine
    // cycle), pulsing a little with the firings, kept well under the layer's bandwidth.
    if (v.whine > 0.0f) {
        const float crankHz = out.nativeRpm / 60.0f;
        const int order = std::max(2, std::min(36, static_cast<int>(0.8f * r.lowPassHz / crankHz)));
        const double perSample = 2.0 * order / static_cast<double>(cycle);
        addLoopTone(x, perSample, 0.30f * v.whine, 0.25f, period);
        addLoopTone(x, 2.0 * perSample < 0.8 * r.lowPassHz / fr ? 2.0 * perSample : perSample, 0.08f * v.whine, 0.0f, 0);
    }
    // Turbo: a whistle (a whole number of periods per loop) and band-limited hiss, spooling up
    // from idle to the high layer.
    if (v.turbo > 0.0f) {
        constexpr float kWhistleHz[3] = {1800.0f, 3000.0f, 4200.0f};
        constexpr float kSpool[3] = {0.25f, 0.6f, 1.0f};
        const float spool = kSpool[index] * v.turbo;
        const double periods = std::max(1.0, std::round(static_cast<double>(kWhistleHz[index]) * static_cast<double>(n) / rate));
        addLoopTone(x, periods / static_cast<double>(n), 0.16f * spool, 0.0f, 0);
        std::vector<float> hiss(n);
        for (float& h : hiss) h = rng.bipolar();
        Biquad hp = Biquad::HighPass(2500.0f, 0.7071f, fr);
        FilterCircular(hiss, hp);
        Biquad hl = Biquad::LowPass(r.lowPassHz, 0.7071f, fr);
        FilterCircular(hiss, hl);
        for (size_t i = 0; i < n; ++i) x[i] += 0.25f * spool * hiss[i];
    }
    if (!v.isDefault()) {
        // Start the loop at the gentlest rising zero crossing of its first cycle rather than on a
        // firing's onset (the join is continuous either way; this keeps it at a quiet spot). The
        // original engine keeps its samples exactly as they always were.
        size_t best = 0;
        float bestStep = 1e30f;
        for (size_t i = 1; i < static_cast<size_t>(cycle) && i < n; ++i) {
            if (x[i - 1] < 0.0f && x[i] >= 0.0f && x[i] - x[i - 1] < bestStep) {
                bestStep = x[i] - x[i - 1];
                best = i;
            }
        }
        std::rotate(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(best), x.end());
    }
    Finish f;
    f.loop = true;
    f.rmsTarget = kEngineRms;
    FinishClip(x, rate, f);
    out.x = std::move(x);
    return out;
}

Sound BoostHiss(int rate, uint64_t seed) {
    const float fr = static_cast<float>(rate);
    const size_t n = samplesFor(1.2f, rate);
    Rng rng(seed);
    std::vector<float> x(n);
    Biquad bp;
    Biquad rumbleLp = Biquad::LowPass(220.0f, 0.7071f, fr);
    Sine rumbleOsc;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / fr;
        if (i % 32 == 0) {
            const float sweep = std::min(t / 0.6f, 1.0f);
            bp.setBandPass(300.0f * std::pow(10.0f, sweep), 2.0f, fr);
        }
        const float env = std::min(t / 0.08f, 1.0f) * (t > 0.8f ? std::max(0.0f, 1.0f - (t - 0.8f) / 0.4f) : 1.0f);
        const float hiss = bp.process(rng.bipolar());
        const float rumble = rumbleOsc.next(150.0f, fr) * (0.6f + 0.4f * rumbleLp.process(rng.bipolar()));
        x[i] = env * (1.6f * hiss + 0.35f * rumble);
    }
    FinishClip(x, rate, Finish{});
    return {std::move(x), 1, 0.0f};
}

Sound GearClunk(int rate, uint64_t seed) {
    const float fr = static_cast<float>(rate);
    const size_t n = samplesFor(0.15f, rate);
    Rng rng(seed);
    std::vector<float> x(n);
    Biquad bp = Biquad::BandPass(3000.0f, 1.5f, fr);
    Decay e(0.04f, fr);
    Sine a, b;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / fr;
        const float tick = t < 0.008f ? bp.process(rng.bipolar()) * (1.0f - t / 0.008f) : bp.process(0.0f);
        x[i] = 1.5f * tick + e.next() * (0.8f * a.next(110.0f, fr) + 0.5f * b.next(180.0f, fr));
    }
    FinishClip(x, rate, Finish{});
    return {std::move(x), 1, 0.0f};
}

Sound Crash(bool heavy, int rate, uint64_t seed) {
    const float fr = static_cast<float>(rate);
    const size_t n = samplesFor(0.6f, rate);
    Rng rng(seed);
    std::vector<float> x(n);
    const float tauNoise = heavy ? 0.08f : 0.04f;
    const float base = heavy ? 400.0f : 620.0f;
    const float thumpGain = heavy ? 1.0f : 0.35f;
    const std::array<float, 3> ratios{1.0f, 2.76f, 5.4f};
    std::array<float, 3> detune{};
    for (float& d : detune) d = 1.0f + rng.range(-0.02f, 0.02f);
    Biquad lp;
    Sine thumpOsc;
    std::array<Sine, 3> partials{};
    Decay noiseDecay(tauNoise, fr), thumpDecay(0.12f, fr), sweep(0.08f, fr), metalDecay(0.2f, fr);
    // Debris: a few later crackles.
    std::array<float, 4> crackAt{};
    for (float& c : crackAt) c = rng.range(0.03f, heavy ? 0.3f : 0.15f);
    std::array<Decay, 4> crack{Decay(0.012f, fr), Decay(0.012f, fr), Decay(0.012f, fr), Decay(0.012f, fr)};
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / fr;
        const float sw = sweep.next();
        if (i % 32 == 0) lp.setLowPass(1000.0f + 5000.0f * sw, 0.9f, fr);
        float noiseEnv = noiseDecay.next();
        for (size_t c = 0; c < crackAt.size(); ++c)
            if (t >= crackAt[c]) noiseEnv += 0.35f * crack[c].next();
        const float burst = lp.process(rng.bipolar()) * noiseEnv;
        const float thump = thumpOsc.next(45.0f + 45.0f * sw, fr) * thumpDecay.next() * thumpGain;
        float metal = 0.0f;
        for (size_t k = 0; k < ratios.size(); ++k) metal += partials[k].next(base * ratios[k] * detune[k], fr) / static_cast<float>(k + 1);
        metal *= 0.35f * metalDecay.next();
        x[i] = 1.4f * burst + thump + metal;
    }
    for (float& v : x) v = FastTanh(1.5f * v);
    FinishClip(x, rate, Finish{});
    return {std::move(x), 1, 0.0f};
}

Sound SkidLoop(int rate, uint64_t seed) {
    const float fr = static_cast<float>(rate);
    const float seconds = 2.0f;
    const size_t n = samplesFor(seconds, rate);
    const float loopSeconds = static_cast<float>(n) / fr;
    Rng rng(seed);
    std::vector<float> noise(n);
    for (float& v : noise) v = rng.bipolar();
    Biquad bp = Biquad::BandPass(2000.0f, 2.0f, fr);
    FilterCircular(noise, bp);
    // Squeal partials: frequencies with a whole number of cycles in the loop, vibrato of whole
    // cycles too, so the phase at the end is exactly the phase at the start.
    const std::array<float, 3> partial{1100.0f, 1650.0f, 2300.0f};
    const std::array<float, 3> gain{1.0f, 0.55f, 0.3f};
    const std::array<int, 3> vibCycles{9, 7, 11};
    std::array<float, 3> f{};
    for (size_t k = 0; k < 3; ++k) f[k] = std::round(partial[k] * loopSeconds) / loopSeconds;
    const int wobCycles = 3 + rng.below(3);
    std::vector<float> x(n);
    // Phase increments f * (1 + depth * sin(2 pi fv t)): over whole vibrato cycles the sine terms
    // sum to zero, so each partial ends the loop on a whole number of its own cycles.
    std::array<double, 3> phase{}, vibPhase{}, vibStep{}, baseStep{};
    for (size_t k = 0; k < 3; ++k) {
        vibStep[k] = static_cast<double>(vibCycles[k]) / static_cast<double>(n);
        baseStep[k] = static_cast<double>(f[k]) / fr;
    }
    const double wobStep = static_cast<double>(wobCycles) / static_cast<double>(n);
    double wobPhase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        float squeal = 0.0f;
        for (size_t k = 0; k < 3; ++k) {
            const float vib = FastSin01(static_cast<float>(vibPhase[k]));
            squeal += gain[k] * FastSin01(static_cast<float>(phase[k]));
            phase[k] += baseStep[k] * (1.0 + 0.03 * static_cast<double>(vib));
            if (phase[k] >= 1.0) phase[k] -= 1.0;
            vibPhase[k] += vibStep[k];
            if (vibPhase[k] >= 1.0) vibPhase[k] -= 1.0;
        }
        const float wob = 0.75f + 0.25f * FastSin01(static_cast<float>(wobPhase));
        wobPhase += wobStep;
        if (wobPhase >= 1.0) wobPhase -= 1.0;
        x[i] = 1.2f * noise[i] + 0.35f * squeal * wob;
    }
    Finish fin;
    fin.loop = true;
    fin.rmsTarget = 0.126f;  // -18 dBFS
    FinishClip(x, rate, fin);
    return {std::move(x), 1, 0.0f};
}

Sound GravelLoop(int rate, uint64_t seed) {
    const float fr = static_cast<float>(rate);
    const size_t n = samplesFor(2.0f, rate);
    Rng rng(seed);
    std::vector<float> x(n, 0.0f);
    // Poisson grains at ~280 per second; a grain past the end wraps to the start.
    const float perSecond = 280.0f;
    double t = 0.0;
    const double len = static_cast<double>(n) / fr;
    while (true) {
        t += -std::log(std::max(1.0e-6f, 1.0f - rng.uniform())) / perSecond;
        if (t >= len) break;
        const float centre = 300.0f * std::pow(10.0f, rng.uniform());  // 0.3 .. 3 kHz
        const float dur = rng.range(0.002f, 0.015f);
        const float amp = rng.range(0.3f, 1.0f);
        Biquad bp = Biquad::BandPass(centre, 1.2f, fr);
        const size_t start = static_cast<size_t>(t * fr);
        const size_t m = static_cast<size_t>(dur * 3.0f * fr);
        Decay e(dur, fr);
        for (size_t k = 0; k < m; ++k) x[(start + k) % n] += amp * bp.process(rng.bipolar() * e.next());
    }
    Finish fin;
    fin.loop = true;
    fin.rmsTarget = 0.126f;
    FinishClip(x, rate, fin);
    return {std::move(x), 1, 0.0f};
}

Sound Beep(float hz, float seconds, int rate) {
    const float fr = static_cast<float>(rate);
    const size_t n = samplesFor(seconds, rate);
    std::vector<float> m(n);
    Decay decay(seconds / 3.0f, fr);
    Sine p1, p2, p3;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / fr;
        const float env = std::min(t / 0.005f, 1.0f) * decay.next();
        m[i] = env * (p1.next(hz, fr) + 0.3f * p2.next(2.0f * hz, fr) + 0.15f * p3.next(3.0f * hz, fr));
    }
    Finish fin;
    fin.rmsTarget = 0.158f;
    FinishClip(m, rate, fin);
    return {stereo(m), 2, 0.0f};
}

Sound UiClick(bool hover, int rate) {
    const float fr = static_cast<float>(rate);
    const size_t n = samplesFor(0.025f, rate);
    const float hz = hover ? 2500.0f * 1.5f : 2500.0f;
    std::vector<float> m(n);
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / fr;
        m[i] = std::sin(kTwoPi * hz * t) * std::exp(-t / 0.003f) * std::min(t / 0.0002f, 1.0f);
    }
    Finish fin;
    fin.rmsTarget = 0.1f;  // -20 dBFS
    fin.fadeMs = 0.2f;
    FinishClip(m, rate, fin);
    return {stereo(m), 2, 0.0f};
}

Sound Jingle(bool win, int rate, uint64_t /*seed*/) {
    const float fr = static_cast<float>(rate);
    const float total = 2.6f;
    const size_t n = samplesFor(total, rate);
    std::vector<float> m(n, 0.0f);
    struct Note {
        float midi, at, hold, release;
    };
    std::vector<Note> notes;
    if (win) {
        // Rising C5 E5 G5 C6, 120 ms apart, then the chord held 600 ms.
        const float seq[4] = {72, 76, 79, 84};
        for (int k = 0; k < 4; ++k) notes.push_back({seq[k], 0.12f * static_cast<float>(k), 0.1f, 0.06f});
        for (float c : {72.0f, 76.0f, 79.0f, 84.0f}) notes.push_back({c, 0.5f, 0.6f, 1.2f});
    } else {
        // Falling G4 Eb4 C4 B3, slower, the last one held.
        const float seq[4] = {67, 63, 60, 59};
        for (int k = 0; k < 4; ++k) notes.push_back({seq[k], 0.28f * static_cast<float>(k), k == 3 ? 0.9f : 0.25f, k == 3 ? 0.8f : 0.08f});
    }
    for (const Note& nt : notes) {
        const float hz = NoteHz(nt.midi);
        Saw a, b;
        Biquad lp = Biquad::LowPass(win ? 3500.0f : 1400.0f, 0.7071f, fr);
        const size_t s0 = samplesFor(nt.at, rate);
        const float release = nt.release;
        const size_t len = samplesFor(nt.hold + release, rate);
        Sine bellOsc;
        Decay bellDecay(0.25f, fr);
        std::vector<float> env;
        Envelope(env, len, fr, nt.hold, 0.006f, 0.08f, 0.7f, release);
        for (size_t k = 0; k < len && s0 + k < n; ++k) {
            const float t = static_cast<float>(k) / fr;
            const float vib = win ? 1.0f : 1.0f + 0.004f * FastSin01(std::fmod(5.0f * t, 1.0f)) * std::min(t / 0.3f, 1.0f);
            const float tone = 0.5f * (a.next(hz * vib * 1.003f, fr) + b.next(hz * vib * 0.997f, fr));
            const float bell = bellOsc.next(2.0f * hz, fr) * bellDecay.next();
            m[s0 + k] += env[k] * (lp.process(tone) + (win ? 0.15f : 0.1f) * bell);
        }
    }
    // Stereo from two short echoes, one per side (mono-safe: the dry signal is in both).
    std::vector<float> x(n * 2, 0.0f);
    const size_t dl = samplesFor(0.11f, rate), dr = samplesFor(0.17f, rate);
    for (size_t i = 0; i < n; ++i) {
        const float l = m[i] + (i >= dl ? 0.25f * m[i - dl] : 0.0f);
        const float r = m[i] + (i >= dr ? 0.25f * m[i - dr] : 0.0f);
        x[2 * i] = l;
        x[2 * i + 1] = r;
    }
    Finish fin;
    fin.channels = 2;
    fin.rmsTarget = 0.126f;
    fin.fadeMs = 3.0f;
    FinishClip(x, rate, fin);
    return {std::move(x), 2, 0.0f};
}

}  // namespace lap::synth
