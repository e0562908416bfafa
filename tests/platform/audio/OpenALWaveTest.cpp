// End-to-end sound through the device backend, recorded by the sound library's wave-file writer
// (chosen by its configuration file, written here before the first device opens). The writer
// mixes in real time, so these recordings are kept to a few seconds.
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipSynth.h"
#include "platform/audio/OpenALBackend.h"
#include "platform/audio/WavFile.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "tests/platform/audio/AudioAnalysis.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace lap;
using namespace lap::test;

namespace {

std::filesystem::path gDir;
std::filesystem::path gWav;

// Runs before main: the library reads its configuration when the first device opens.
const bool gConfigured = [] {
    gDir = std::filesystem::temp_directory_path() / ("lapline-wave-" + std::to_string(::getpid()));
    std::filesystem::create_directories(gDir);
    gWav = gDir / "out.wav";
    const auto conf = gDir / "wave.conf";
    std::ofstream(conf) << "[general]\nchannels = stereo\nfrequency = 48000\nsample-type = int16\n"
                           "output-limiter = false\n[wave]\nfile = "
                        << gWav.string() << "\n";
    ::setenv("ALSOFT_DRIVERS", "wave", 1);
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    return true;
}();

struct Rig {
    Engine engine;
    AudioSystem* system = nullptr;
    OpenALBackend* device = nullptr;
    GameObject* camera = nullptr;
    explicit Rig(int pool = 32) {
        std::string why;
        auto dev = OpenALBackend::Open(OpenALOptions{"", pool, 0}, &why);
        if (!dev) return;
        device = dev.get();
        system = engine.AddSystem<AudioSystem>(std::move(dev));
        camera = engine.activeScene().CreateGameObject("Main Camera");
        camera->AddComponent<AudioListener>();
    }
    AudioSource* source(const char* name, AudioClipPtr clip, bool loop) {
        GameObject* go = engine.activeScene().CreateGameObject(name);
        auto* s = go->AddComponent<AudioSource>();
        s->setPlayOnAwake(false);
        s->setClip(std::move(clip));
        s->setLoop(loop);
        return s;
    }
    // Frames at about 60 Hz in real time (the writer mixes in real time), calling `each(t)` with
    // the wall-clock seconds since the start, so a loaded machine delays frames, not the script.
    void runRealTime(float seconds, const std::function<void(float)>& each = {}) {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        const float dt = 1.0f / 60.0f;
        auto last = start;
        for (int i = 0;; ++i) {
            const auto now = clock::now();
            const float t = std::chrono::duration<float>(now - start).count();
            if (t >= seconds) break;
            if (each) each(t);
            engine.Frame(std::max(std::chrono::duration<float>(now - last).count(), 1e-4f));
            last = now;
            std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t((i + 1) * dt * 1e6)));
        }
    }
};

WavData closeAndRead(std::unique_ptr<Rig>& rig) {
    rig.reset();  // closing the device writes the file's sizes
    WavRead r = ReadWav(gWav.string());
    EXPECT_TRUE(r) << r.error;
    return r.wav;
}

// Index of the first sample louder than `threshold` (the recording starts with device latency).
size_t onset(const std::vector<float>& x, float threshold) {
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold) return i;
    return x.size();
}

}  // namespace

TEST(OpenALWave, EnginePitchAndLevelFollowTheRpmRamp) {
    ASSERT_TRUE(gConfigured);
    auto rig = std::make_unique<Rig>();
    ASSERT_NE(rig->device, nullptr) << "the wave writer did not open";
    ClipSynth synth(ClipSynth::Options{rig->device->sampleRate(), 0x1A91u, ""});
    AudioClipPtr layer = synth.Get(SynthSound::EngineLow);
    AudioSource* engineSound = rig->source("Car", layer, true);
    // A simulated rpm ramp 1500 -> 5000 over 3 s; pitch = rpm / nativeRpm, level rises with it.
    const float rpm0 = 1500, rpm1 = 5000, seconds = 3.0f;
    engineSound->setPitch(rpm0 / layer->nativeRpm());
    engineSound->setVolume(0.25f);
    engineSound->Play();
    rig->runRealTime(seconds, [&](float t) {
        const float u = std::min(t / seconds, 1.0f);
        engineSound->setPitch((rpm0 + (rpm1 - rpm0) * u) / layer->nativeRpm());
        engineSound->setVolume(0.25f + 0.75f * u);
    });
    EXPECT_EQ(rig->device->errorCount(), 0);
    const WavData wav = closeAndRead(rig);
    ASSERT_EQ(wav.channels, 2);
    ASSERT_EQ(wav.sampleRate, 48000);
    const auto mono = monoOf(wav.samples, 2);
    const size_t start = onset(mono, 0.01f);
    ASSERT_LT(start + size_t(2.4 * 48000), mono.size()) << "the recording is too short or silent";
    EXPECT_LT(peak(mono), 0.999f) << "clipped";
    // Five windows across the ramp: the firing rate follows rpm/30 and rises; so does the level.
    float lastPitch = 0, lastLevel = 0;
    for (int w = 0; w < 5; ++w) {
        const float t = 0.1f + 0.55f * float(w);  // seconds after the onset
        const size_t at = start + size_t(t * 48000);
        const std::span<const float> win(mono.data() + at, 8192);
        const float expectedRpm = rpm0 + (rpm1 - rpm0) * std::min((t + 0.085f) / seconds, 1.0f);
        const float expectedHz = expectedRpm / 30.0f;
        const float hz = autocorrPitch(win, 48000, 20, 400, expectedHz);
        const float level = rms(win);
        SCOPED_TRACE("window at " + std::to_string(t) + " s, expected " + std::to_string(expectedHz) + " Hz");
        EXPECT_NEAR(hz, expectedHz, expectedHz * 0.12f);
        EXPECT_GT(hz, lastPitch);
        EXPECT_GT(level, lastLevel);
        lastPitch = hz;
        lastLevel = level;
    }
}

TEST(OpenALWave, CountdownBeepsGoAndWinJingleAreInTheRecording) {
    auto rig = std::make_unique<Rig>();
    ASSERT_NE(rig->device, nullptr);
    ClipSynth synth(ClipSynth::Options{rig->device->sampleRate(), 0x1A91u, ""});
    AudioSource* ui = rig->source("GameUI", nullptr, false);
    // As the race's countdown plays them: 3, 2, 1 at 0.6 s steps... here 0.5 s apart, then Go,
    // then the result jingle.
    struct Cue {
        float at;
        SynthSound s;
    };
    const Cue cues[] = {{0.2f, SynthSound::CountdownBeep}, {0.7f, SynthSound::CountdownBeep},
                        {1.2f, SynthSound::CountdownBeep}, {1.7f, SynthSound::GoBeep},
                        {2.4f, SynthSound::WinJingle}};
    size_t next = 0;
    rig->runRealTime(5.0f, [&](float t) {
        if (next < std::size(cues) && t >= cues[next].at) {
            ui->setClip(synth.Get(cues[next].s));
            ui->Play();
            ++next;
        }
    });
    const WavData wav = closeAndRead(rig);
    const auto mono = monoOf(wav.samples, 2);
    const size_t start = onset(mono, 0.01f);
    ASSERT_LT(start, mono.size());
    // Scan 2048-sample windows (hop 1024) and label those with a clear tonal peak.
    int beeps = 0, gos = 0;
    bool inBeep = false, inGo = false, jingle = false;
    float firstBeep = -1, goAt = -1, jingleAt = -1;
    for (size_t at = start; at + 2048 < mono.size(); at += 1024) {
        const std::span<const float> win(mono.data() + at, 2048);
        const bool loud = rms(win) > 0.02f;
        const float f = loud ? peakFrequency(win, 48000, 2048) : 0.0f;
        const float t = float(at - start) / 48000.0f;
        const bool beep = std::fabs(f - 880.0f) < 880.0f * 0.02f;
        const bool go = std::fabs(f - 1760.0f) < 1760.0f * 0.02f;
        if (beep && !inBeep) {
            ++beeps;
            if (firstBeep < 0) firstBeep = t;
        }
        if (go && !inGo) {
            ++gos;
            goAt = t;
        }
        inBeep = beep;
        inGo = go;
        if (goAt >= 0 && t > goAt + 0.3f && std::fabs(f - 523.25f) < 20.0f && !jingle) {
            jingle = true;
            jingleAt = t;
        }
    }
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(gos, 1);
    EXPECT_TRUE(jingle) << "no C5 after the Go beep";
    // The script's spacing, with room for a loaded machine's late frames.
    EXPECT_NEAR(goAt - firstBeep, 1.5f, 0.25f);
    EXPECT_NEAR(jingleAt - goAt, 0.7f, 0.3f);
}

TEST(OpenALWave, APositionedSoundIsLouderOnItsSideAndFadesWithDistance) {
    auto rig = std::make_unique<Rig>();
    ASSERT_NE(rig->device, nullptr);
    ClipSynth synth(ClipSynth::Options{rig->device->sampleRate(), 0x1A91u, ""});
    AudioSource* s = rig->source("Car", synth.Get(SynthSound::EngineIdle), true);
    s->setSpatialBlend(1.0f);
    s->setMinDistance(5.0f);
    // The camera looks along +X, so world -Z is on its right.
    rig->camera->transform().setRotation(Quaternion::Euler(0, 90, 0));
    s->transform().setPosition({0, 0, -5});
    s->Play();
    rig->runRealTime(0.8f);
    s->transform().setPosition({0, 0, -40});  // eight times the reference distance
    rig->runRealTime(0.8f);
    const WavData wav = closeAndRead(rig);
    const size_t start = onset(monoOf(wav.samples, 2), 0.01f);
    ASSERT_LT(start + size_t(1.4 * 48000), wav.frames());
    const auto l = channel(wav.samples, 2, 0), r = channel(wav.samples, 2, 1);
    const size_t a = start + 4800, b = start + size_t(1.1 * 48000), n = 19200;
    const float nearL = rms(std::span<const float>(l).subspan(a, n)), nearR = rms(std::span<const float>(r).subspan(a, n));
    const float farR = rms(std::span<const float>(r).subspan(b, n));
    EXPECT_GT(nearR, 2.0f * nearL) << "right " << nearR << " left " << nearL;
    EXPECT_NEAR(farR / nearR, 1.0f / 8.0f, 0.06f);
}

TEST(OpenALWave, ManyImpactsInOneFrameKeepThePoolAndTheCountdown) {
    auto rig = std::make_unique<Rig>(16);
    ASSERT_NE(rig->device, nullptr);
    ClipSynth synth(ClipSynth::Options{rig->device->sampleRate(), 0x1A91u, ""});
    AudioSource* countdown = rig->source("GameUI", synth.Get(SynthSound::GoBeep), true);
    countdown->setPriority(0);
    countdown->Play();
    std::vector<AudioSource*> cars;
    for (int i = 0; i < 40; ++i) {
        cars.push_back(rig->source("Car", nullptr, false));
        cars.back()->setPriority(64);
        cars.back()->setSpatialBlend(1.0f);
        cars.back()->transform().setPosition({float(i), 0, 10});
    }
    LogCapture log;
    for (AudioSource* c : cars) c->PlayOneShot(synth.Get(SynthSound::CrashHeavy), 0.9f);
    rig->engine.Frame(1.0f / 60.0f);
    EXPECT_EQ(rig->device->errorCount(), 0);
    EXPECT_LE(rig->device->audibleVoices(), 16);
    EXPECT_EQ(rig->device->activeVoices(), 41);
    EXPECT_TRUE(rig->device->isVoiceAudible(countdown->mainVoice()));
    EXPECT_EQ(rig->device->bufferCount(), 2);  // one per clip, not per shot
    // The nearest impacts are the ones heard.
    EXPECT_TRUE(rig->device->isVoiceAudible(cars[0]->voices()[1].id));
    EXPECT_FALSE(rig->device->isVoiceAudible(cars[39]->voices()[1].id));
    // Once the shots end the pool is free again and nothing leaked.
    rig->runRealTime(0.8f);
    EXPECT_EQ(rig->device->activeVoices(), 1);
    EXPECT_EQ(rig->device->errorCount(), 0);
}

TEST(OpenALWave, ASteadyFrameOfSixteenMovingSourcesAllocatesNothing) {
    auto rig = std::make_unique<Rig>(16);
    ASSERT_NE(rig->device, nullptr);
    ClipSynth synth(ClipSynth::Options{rig->device->sampleRate(), 0x1A91u, ""});
    std::vector<AudioSource*> sources;
    const SynthSound kinds[4] = {SynthSound::EngineIdle, SynthSound::EngineLow, SynthSound::EngineHigh, SynthSound::Skid};
    for (int i = 0; i < 16; ++i) {
        sources.push_back(rig->source("Car", synth.Get(kinds[i % 4]), true));
        sources.back()->setSpatialBlend(1.0f);
        sources.back()->Play();
    }
    auto step = [&](int frame) {
        for (size_t k = 0; k < sources.size(); ++k) {
            sources[k]->transform().setPosition({float(k), 0.0f, 0.1f * float(frame)});
            sources[k]->setPitch(1.0f + 0.3f * std::sin(0.05f * float(frame) + float(k)));
            sources[k]->setVolume(0.5f + 0.4f * std::sin(0.03f * float(frame)));
        }
        rig->system->Sync();
    };
    {
        lap::testing::CountAllocations warmUp;
        for (int f = 0; f < 30; ++f) step(f);  // warm-up: buffers made, voices started
        EXPECT_GT(warmUp.allocations(), 0) << "the counter sees the warm-up's allocations";
    }
    lap::testing::CountAllocations count;
    for (int f = 30; f < 150; ++f) step(f);
    count.stop();
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_EQ(rig->device->errorCount(), 0);
    EXPECT_EQ(rig->device->audibleVoices(), 16);
}
