// The limiter at the end of the mix: quiet sound untouched, loud sound bent under the ceiling and
// back once it is gone, and the game's crash-heavy mix kept from clipping.
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipSynth.h"
#include "platform/audio/MixLimiter.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "tests/platform/audio/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

using namespace lap;
using namespace lap::test;

namespace {

constexpr int kRate = 48000;

// Stereo sine of `amplitude` (right channel at half of it), `seconds` long.
std::vector<float> sine(float amplitude, float seconds, float hz = 220.0f) {
    std::vector<float> x(static_cast<size_t>(seconds * kRate) * 2);
    for (size_t i = 0; i < x.size() / 2; ++i) {
        const float v = amplitude * std::sin(2.0f * float(M_PI) * hz * float(i) / float(kRate));
        x[2 * i] = v;
        x[2 * i + 1] = 0.5f * v;
    }
    return x;
}

TEST(MixLimiter, QuietPassesLoudIsBentUnderTheCeiling) {
    struct Case {
        const char* name;
        float amplitude;
        float minPeak, maxPeak;  // of the output, after the first 10 ms
    };
    const Case cases[] = {
        {"quiet: untouched", 0.3f, 0.3f - 1e-6f, 0.3f + 1e-6f},
        {"at the threshold: untouched", 0.6f, 0.6f - 1e-6f, 0.6f + 1e-6f},
        {"just over full scale", 1.2f, 0.75f, 0.891f},
        {"four times full scale", 4.0f, 0.85f, 0.891f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> x = sine(c.amplitude, 0.5f);
        const std::vector<float> in = x;
        MixLimiter limiter(kRate);
        // In blocks of a frame's worth, as a mix is made.
        for (size_t f = 0; f < x.size() / 2; f += 800) limiter.process(x.data() + 2 * f, std::min<size_t>(800, x.size() / 2 - f), 2);
        const std::span<const float> tail(x.data() + kRate / 100 * 2, x.size() - kRate / 100 * 2);
        EXPECT_GE(peak(tail), c.minPeak);
        EXPECT_LE(peak(tail), c.maxPeak);
        EXPECT_LE(peak(x), 0.891f);
        // One gain for both channels: the right stays half the left wherever the left is not tiny.
        for (size_t i = 0; i < x.size(); i += 2)
            if (std::fabs(in[i]) > 0.05f) {
                ASSERT_NEAR(x[i + 1] / x[i], 0.5f, 1e-4f);
            }
    }
}

TEST(MixLimiter, RecoversAfterACrashAndNeverPassesOnNaN) {
    // 50 ms at three times full scale, then a quiet tone: half a second later it is as it came.
    std::vector<float> x = sine(3.0f, 0.05f, 500.0f);
    const std::vector<float> quiet = sine(0.3f, 1.0f);
    x.insert(x.end(), quiet.begin(), quiet.end());
    x[10] = std::numeric_limits<float>::quiet_NaN();
    MixLimiter limiter(kRate);
    limiter.process(x.data(), x.size() / 2, 2);
    for (float v : x) ASSERT_TRUE(std::isfinite(v));
    EXPECT_LE(peak(x), 0.891f);
    const size_t at = static_cast<size_t>(0.55f * kRate) * 2;
    const std::span<const float> late(x.data() + at, x.size() - at);
    const std::span<const float> ref(quiet.data() + (at - static_cast<size_t>(0.05f * kRate) * 2), late.size());
    EXPECT_NEAR(rms(late), rms(ref), 0.02f * rms(ref));
    EXPECT_NEAR(limiter.lastGain(), 1.0f, 0.02f);
    // Just after the crash the quiet tone is still held down (no pumping back at once).
    const std::span<const float> soon(x.data() + static_cast<size_t>(0.06f * kRate) * 2, kRate / 50 * 2);
    EXPECT_LT(rms(soon), 0.9f * rms(ref));
}

// The sounds of a pile-up at the listener: two cars' engines at full revs, boost, and heavy and
// light crashes starting together, as the game plays them at full volume.
struct PileUp {
    Engine engine;
    NullAudioBackend* rec = nullptr;
    explicit PileUp(bool limit) {
        rec = new NullAudioBackend(kRate);
        engine.AddSystem<AudioSystem>(std::unique_ptr<AudioBackend>(rec));
        engine.activeScene().CreateGameObject("Main Camera")->AddComponent<AudioListener>();
        rec->enableMix(3.0f, limit);
        ClipSynth& synth = ClipSynth::Shared();
        const SynthSound sounds[] = {SynthSound::EngineHigh, SynthSound::EngineLow, SynthSound::EngineHigh, SynthSound::Boost,
                                     SynthSound::CrashHeavy, SynthSound::CrashHeavy, SynthSound::CrashLight};
        int k = 0;
        for (SynthSound s : sounds) {
            auto* src = engine.activeScene().CreateGameObject("Car" + std::to_string(k++))->AddComponent<AudioSource>();
            src->setClip(synth.Get(s));
            src->setLoop(s == SynthSound::EngineHigh || s == SynthSound::EngineLow);
            src->setPitch(s == SynthSound::EngineHigh ? 1.6f : 1.0f);
            src->Play();
        }
        engine.RunFrames(90, 1.0f / 60.0f);
    }
};

TEST(MixLimiter, ACrashHeavyMixDoesNotClip) {
    const PileUp raw(false), limited(true);
    const float rawPeak = peak(raw.rec->mix()), limitedPeak = peak(limited.rec->mix());
    std::printf("pile-up mix: peak %.2f (%.1f dBFS) raw, %.3f (%.1f dBFS) limited; rms %.1f / %.1f dBFS\n", rawPeak,
                dbfs(rawPeak), limitedPeak, dbfs(limitedPeak), dbfs(rms(raw.rec->mix())), dbfs(rms(limited.rec->mix())));
    ASSERT_GT(raw.rec->mix().size(), size_t(kRate));
    EXPECT_GT(rawPeak, 1.0f);  // the sum clips without the limiter
    EXPECT_LE(limitedPeak, 0.891f);
    // It holds the peaks down without crushing the mix.
    EXPECT_GT(rms(limited.rec->mix()), 0.5f * rms(raw.rec->mix()));
}

}  // namespace
