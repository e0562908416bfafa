#include "platform/audio/ClipSynth.h"
#include "platform/audio/EngineVoice.h"
#include "platform/core/Log.h"
#include "tests/platform/audio/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace lap;
using namespace lap::test;

namespace {

constexpr int kRate = 48000;
constexpr uint64_t kSeed = 0x1A91u;
constexpr SynthSound kLayers[3] = {SynthSound::EngineIdle, SynthSound::EngineLow, SynthSound::EngineHigh};

EngineVoice preset(const std::string& name) {
    EngineVoice v;
    EXPECT_TRUE(EngineVoice::FromPreset(name, &v)) << name;
    return v;
}

std::vector<float> floats(const AudioClip& c) {
    std::vector<float> x(c.data().size());
    for (size_t i = 0; i < x.size(); ++i) x[i] = c.data()[i] / 32768.0f;
    return x;
}

// Energy of the loop at harmonic h of its engine-cycle frequency (the loop holds whole cycles, so
// every such harmonic falls exactly on a DFT bin of the whole loop).
double harmonicEnergy(const std::vector<float>& x, int cycle, int h) {
    const double w = 2.0 * M_PI * h / cycle;
    double re = 0, im = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        re += x[i] * std::cos(w * double(i));
        im -= x[i] * std::sin(w * double(i));
    }
    return re * re + im * im;
}

// Share of the energy in the first `orders` harmonics of the engine cycle that is NOT at a
// multiple of the cylinder count: the uneven-firing "burble" an even engine lacks.
double burbleShare(const std::vector<float>& x, int cycle, int cylinders, int orders) {
    double odd = 0, all = 0;
    for (int h = 1; h <= orders; ++h) {
        const double e = harmonicEnergy(x, cycle, h);
        all += e;
        if (h % cylinders != 0) odd += e;
    }
    return odd / all;
}

// Share of the spectrum's magnitude above `hz`.
double shareAbove(const std::vector<float>& x, float hz) {
    const auto mag = spectrum(x, 32768);
    const size_t N = (mag.size() - 1) * 2;
    double hi = 0, all = 0;
    for (size_t i = 1; i < mag.size(); ++i) {
        all += mag[i];
        if (double(i) * kRate / double(N) > hz) hi += mag[i];
    }
    return hi / all;
}

}  // namespace

// The original engine stays what it was: the default voice renders the same samples as the plain
// layers (whose pitch, brightness order and level the ClipSynth suite checks), and a car without
// a voice block plays exactly those.
TEST(EngineVoice, TheDefaultVoiceIsTheOriginalEngineSampleForSample) {
    EXPECT_TRUE(EngineVoice{}.isDefault());
    EXPECT_EQ(preset("default"), EngineVoice{});
    ClipSynth synth;
    const float native[3] = {900, 2500, 5000};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(SynthSoundName(kLayers[i]));
        const auto plain = ClipSynth::Render(kLayers[i], kRate, kSeed);
        const auto voiced = ClipSynth::RenderEngine(kLayers[i], 0.0f, kRate, kSeed, EngineVoice{});
        EXPECT_EQ(voiced.samples, plain.samples);
        AudioClipPtr a = synth.Get(kLayers[i]);
        AudioClipPtr b = synth.GetEngine(kLayers[i], EngineVoice{});
        ASSERT_TRUE(a && b);
        EXPECT_NEAR(b->nativeRpm(), native[i], native[i] * 0.01f);
        EXPECT_EQ(b->data(), a->data());
        // The reference property of the original layers: four cylinders fire at rpm / 30.
        const auto x = floats(*b);
        const float firing = native[i] / 30.0f;
        EXPECT_NEAR(autocorrPitch(std::span<const float>(x.data(), 16384), kRate, 15, 400, firing), firing, firing * 0.05f);
    }
}

// Each preset is a sound engine layer set: at its own speed (layer speed times rpmScale), firing
// at rpm/60 * cylinders/2, at the engine level, DC-free, joining without a step.
TEST(EngineVoice, EveryPresetFiresAtItsCylinderRateAndKeepsTheLoopRules) {
    const float base[3] = {900, 2500, 5000};
    for (const std::string& name : EngineVoice::PresetNames()) {
        const EngineVoice v = preset(name);
        EXPECT_EQ(v, v.Clamped()) << name << " is outside the limits";
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(name + " " + SynthSoundName(kLayers[i]));
            const auto r = ClipSynth::RenderEngine(kLayers[i], 0.0f, kRate, kSeed, v);
            ASSERT_FALSE(r.samples.empty());
            EXPECT_NEAR(r.nativeRpm, base[i] * v.rpmScale, base[i] * v.rpmScale * 0.01f);
            const float firing = r.nativeRpm / 60.0f * static_cast<float>(v.cylinders) / 2.0f;
            EXPECT_NEAR(autocorrPitch(std::span<const float>(r.samples.data(), 16384), kRate, 15, 900, firing), firing,
                        firing * 0.05f);
            EXPECT_NEAR(dbfs(rms(r.samples)), -16.0f, 1.5f);
            EXPECT_LE(peak(r.samples), 0.8915f);
            EXPECT_LT(std::fabs(mean(r.samples)), 0.001f);
            EXPECT_LE(seamRatio(r.samples), 1.0f);
        }
    }
}

// Characters an ear would tell apart, as numbers, all at the same engine speed (2500 rpm), so
// only the voice differs.
TEST(EngineVoice, VoicesDifferMeasurablyAtTheSameSpeed) {
    auto at2500 = [](const EngineVoice& v) { return ClipSynth::RenderEngine(SynthSound::EngineLow, 2500.0f, kRate, kSeed, v); };
    const auto hatch = at2500(preset("small_three"));
    const auto muscle = at2500(preset("muscle_v8"));
    const auto gt = at2500(preset("gt_v8"));
    const auto rally = at2500(preset("turbo_four"));
    const auto hot = at2500(preset("hot_four"));
    const auto blown = at2500(preset("blown_v8"));
    for (const auto* r : {&hatch, &muscle, &gt, &rally, &hot, &blown}) EXPECT_NEAR(r->nativeRpm, 2500.0f, 25.0f);

    // The firing frequency: three cylinders at 62.5 Hz, eight at 166.7 Hz.
    EXPECT_NEAR(autocorrPitch(std::span<const float>(hatch.samples.data(), 16384), kRate, 15, 900, 62.5f), 62.5f, 3.0f);
    EXPECT_NEAR(autocorrPitch(std::span<const float>(muscle.samples.data(), 16384), kRate, 15, 900, 166.7f), 166.7f, 8.0f);
    // A deep muscle car is darker than the thin little hatch.
    EXPECT_LT(spectralCentroid(muscle.samples, kRate) * 1.3f, spectralCentroid(hatch.samples, kRate));
    // The cross-plane burble: energy between the firing harmonics, far more than an even V8 has.
    const int cycle = static_cast<int>(std::lround(120.0 * kRate / 2500.0));
    const double muscleBurble = burbleShare(muscle.samples, cycle, 8, 64);
    const double gtBurble = burbleShare(gt.samples, cycle, 8, 64);
    EXPECT_GT(muscleBurble, 3.0 * gtBurble) << muscleBurble << " vs " << gtBurble;
    // The rally car's turbo puts much more of its sound above 3 kHz than the same four without one.
    EXPECT_GT(shareAbove(rally.samples, 3000.0f), 1.5 * shareAbove(hot.samples, 3000.0f));
    // The supercharger's whine: a tone at 36 times the crank speed (1500 Hz here), absent without it.
    const double whine = harmonicEnergy(blown.samples, cycle, 72) / harmonicEnergy(blown.samples, cycle, 71);
    const double none = harmonicEnergy(muscle.samples, cycle, 72) / harmonicEnergy(muscle.samples, cycle, 71);
    EXPECT_GT(whine, 10.0 * none) << whine << " vs " << none;
}

TEST(EngineVoice, ClampingPresetsAndKeys) {
    EngineVoice wild;
    wild.cylinders = 40;
    wild.rpmScale = std::nanf("");
    wild.irregularity = -3.0f;
    wild.roughness = 7.0f;
    wild.bass = -9.0f;
    wild.turbo = std::numeric_limits<float>::infinity();
    const EngineVoice c = wild.Clamped();
    EXPECT_EQ(c.cylinders, EngineVoice::kMaxCylinders);
    EXPECT_EQ(c.rpmScale, 1.0f);  // NaN reads as the default
    EXPECT_EQ(c.irregularity, 0.0f);
    EXPECT_EQ(c.roughness, 1.0f);
    EXPECT_EQ(c.bass, -1.0f);
    EXPECT_EQ(c.turbo, 0.0f);  // not finite: the default
    EngineVoice untouched = preset("hot_four");
    EXPECT_FALSE(EngineVoice::FromPreset("v9_diesel", &untouched));
    EXPECT_EQ(untouched, preset("hot_four"));
    // Every preset is its own sound.
    const auto& names = EngineVoice::PresetNames();
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t k = 0; k < i; ++k) EXPECT_NE(preset(names[i]).key(), preset(names[k]).key()) << names[i] << " " << names[k];
}

// A car's layers cost nothing until heard: the clip knows its length and speed at once and makes
// its samples on first read. One clip per (layer, voice); a voice outside the limits is the
// clamped one.
TEST(EngineVoice, VoicedLayersAreDeferredAndCachedByVoice) {
    ClipSynth synth;
    const EngineVoice muscle = preset("muscle_v8");
    AudioClipPtr a = synth.GetEngine(SynthSound::EngineLow, muscle);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->materialized());
    EXPECT_EQ(a->channels(), 1);
    EXPECT_NEAR(a->nativeRpm(), 2500.0f * muscle.rpmScale, 20.0f);
    const int frames = a->samples();
    EXPECT_GT(a->length(), 0.8f);
    EXPECT_EQ(synth.GetEngine(SynthSound::EngineLow, muscle), a);
    EXPECT_NE(synth.GetEngine(SynthSound::EngineLow, preset("small_three")), a);
    EXPECT_NE(synth.GetEngine(SynthSound::EngineHigh, muscle), a);
    EngineVoice tooMany = preset("super_v12");
    tooMany.cylinders = 99;
    EXPECT_EQ(synth.GetEngine(SynthSound::EngineIdle, tooMany), synth.GetEngine(SynthSound::EngineIdle, preset("super_v12")));
    // First read makes the samples: the promised length, the voice's sound.
    EXPECT_EQ(static_cast<int>(a->data().size()), frames);
    EXPECT_TRUE(a->materialized());
    const auto direct = ClipSynth::RenderEngine(SynthSound::EngineLow, 0.0f, kRate, kSeed, muscle);
    ASSERT_EQ(direct.samples.size(), static_cast<size_t>(frames));
    EXPECT_NEAR(a->sample(1000, 0), direct.samples[1000], 1.0f / 32767.0f);
    // Not an engine layer, or no speed: nothing, with a warning.
    LogCapture log;
    EXPECT_EQ(synth.GetEngine(SynthSound::Skid, muscle), nullptr);
    EXPECT_EQ(log.count("no engine layer"), 1);
}

TEST(AudioClipDeferred, MakesOnceOnFirstReadAndStaysSilentOnABrokenMaker) {
    std::atomic<int> calls{0};
    AudioClipPtr c = AudioClip::Deferred("tone", 48000, 2, 100, [&calls] {
        ++calls;
        return std::vector<float>(200, 0.5f);
    });
    ASSERT_TRUE(c);
    EXPECT_EQ(c->samples(), 100);
    EXPECT_FLOAT_EQ(c->length(), 100.0f / 48000.0f);
    EXPECT_EQ(calls.load(), 0);
    // Two readers at once: one makes the samples, the other waits for them.
    std::vector<std::thread> readers;
    std::atomic<int> sum{0};
    for (int i = 0; i < 4; ++i) readers.emplace_back([&] { sum += c->data()[7]; });
    for (auto& t : readers) t.join();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(sum.load(), 4 * 16384);  // round(0.5 * 32767)
    EXPECT_NEAR(c->sample(3, 1), 0.5f, 1e-3f);

    struct Case {
        const char* what;
        std::vector<float> made;
        const char* logged;
    };
    const Case broken[] = {
        {"short", std::vector<float>(10, 0.5f), "instead of 100"},
        {"nan", [] { std::vector<float> v(100, 0.25f); v[50] = std::nanf(""); return v; }(), "non-finite"},
    };
    for (const Case& b : broken) {
        SCOPED_TRACE(b.what);
        AudioClipPtr bad = AudioClip::Deferred(b.what, 48000, 1, 100, [&b] { return b.made; });
        ASSERT_TRUE(bad);
        LogCapture log;
        ASSERT_EQ(bad->data().size(), 100u);  // the promised length, silent
        EXPECT_EQ(peak(floats(*bad)), 0.0f);
        EXPECT_TRUE(log.contains(b.logged));
    }
    LogCapture log;
    EXPECT_EQ(AudioClip::Deferred("none", 48000, 1, 100, nullptr), nullptr);
    EXPECT_EQ(AudioClip::Deferred("rate", 1000, 1, 100, [] { return std::vector<float>(100); }), nullptr);
    EXPECT_EQ(AudioClip::Deferred("negative", 48000, 1, -1, [] { return std::vector<float>(); }), nullptr);
    EXPECT_EQ(log.count("not made"), 3);
}
