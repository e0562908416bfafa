// Sound costs: synthesizing each clip at start-up, and the per-frame sync of sources to a backend.
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipSynth.h"
#include "platform/audio/EngineVoice.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/audio/OpenALBackend.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace lap;

namespace {

// The device bench records to /dev/null through the sound library's wave writer, so it runs the
// real mixer path on any machine and never plays through speakers.
const bool gWaveToNull = [] {
    if (std::getenv("LAPLINE_BENCH_REAL_DEVICE") == nullptr) {
        const char* conf = "/tmp/lapline-bench-wave.conf";
        if (FILE* f = std::fopen(conf, "w")) {
            std::fputs("[general]\nfrequency = 48000\n[wave]\nfile = /dev/null\n", f);
            std::fclose(f);
        }
        ::setenv("ALSOFT_DRIVERS", "wave", 1);
        ::setenv("ALSOFT_CONF", conf, 1);
    }
    return true;
}();

void BM_Synthesize(benchmark::State& state) {
    const auto s = static_cast<SynthSound>(state.range(0));
    size_t frames = 0;
    for (auto _ : state) {
        ClipSynth::Rendered r = ClipSynth::Render(s, 48000, 0x1A91u);
        frames = r.samples.size() / static_cast<size_t>(r.channels);
        benchmark::DoNotOptimize(r.samples.data());
    }
    state.SetLabel(SynthSoundName(s));
    state.counters["clip_s"] = static_cast<double>(frames) / 48000.0;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames));
}
BENCHMARK(BM_Synthesize)->DenseRange(0, kSynthSoundCount - 1)->Unit(benchmark::kMillisecond);

// One car's engine voice made in full: its three layers, as the first time the car is heard
// (a fresh synthesizer each time, so nothing is cached). Argument: the preset's index.
void BM_EngineVoice(benchmark::State& state) {
    const std::string& name = EngineVoice::PresetNames()[static_cast<size_t>(state.range(0))];
    EngineVoice voice;
    EngineVoice::FromPreset(name, &voice);
    for (auto _ : state) {
        ClipSynth synth;
        for (SynthSound layer : {SynthSound::EngineIdle, SynthSound::EngineLow, SynthSound::EngineHigh}) {
            AudioClipPtr clip = synth.GetEngine(layer, voice);
            clip->Materialize();
            benchmark::DoNotOptimize(clip->data().data());
        }
    }
    state.SetLabel(name);
}
BENCHMARK(BM_EngineVoice)
    ->DenseRange(0, static_cast<int>(EngineVoice::PresetNames().size()) - 1)
    ->Unit(benchmark::kMillisecond);

// What setting a car up costs for its engine: the three deferred layers, nothing synthesized.
void BM_EngineVoiceDeferred(benchmark::State& state) {
    EngineVoice voice;
    EngineVoice::FromPreset("muscle_v8", &voice);
    for (auto _ : state) {
        ClipSynth synth;
        for (SynthSound layer : {SynthSound::EngineIdle, SynthSound::EngineLow, SynthSound::EngineHigh})
            benchmark::DoNotOptimize(synth.GetEngine(layer, voice).get());
    }
}
BENCHMARK(BM_EngineVoiceDeferred)->Unit(benchmark::kMicrosecond);

// Every clip the game uses, as the start-up cache makes them (a fresh synthesizer each time).
void BM_SynthesizeAll(benchmark::State& state) {
    for (auto _ : state) {
        ClipSynth synth;
        synth.SynthesizeAll();
        benchmark::DoNotOptimize(synth.Get(SynthSound::MenuMusic).get());
    }
}
BENCHMARK(BM_SynthesizeAll)->Unit(benchmark::kMillisecond);

// The race's sound effects without the two music loops (what must be ready before the first frame).
void BM_SynthesizeEffects(benchmark::State& state) {
    for (auto _ : state) {
        ClipSynth synth;
        for (int i = 0; i < kSynthSoundCount; ++i) {
            const auto s = static_cast<SynthSound>(i);
            if (s != SynthSound::MenuMusic && s != SynthSound::RaceMusic) benchmark::DoNotOptimize(synth.Get(s).get());
        }
    }
}
BENCHMARK(BM_SynthesizeEffects)->Unit(benchmark::kMillisecond);

// 16 sources as in a race: four cars with three engine layers (3D, moving, pitch changing),
// plus skid, music and the countdown source.
struct SyncRig {
    Engine engine;
    AudioSystem* system = nullptr;
    std::vector<AudioSource*> sources;
    GameObject* camera = nullptr;
    explicit SyncRig(std::unique_ptr<AudioBackend> backend) {
        system = engine.AddSystem<AudioSystem>(std::move(backend));
        camera = engine.activeScene().CreateGameObject("Main Camera");
        camera->AddComponent<AudioListener>();
        ClipSynth& synth = ClipSynth::Shared();
        const SynthSound layers[3] = {SynthSound::EngineIdle, SynthSound::EngineLow, SynthSound::EngineHigh};
        for (int car = 0; car < 4; ++car) {
            GameObject* go = engine.activeScene().CreateGameObject("Car");
            for (int l = 0; l < 3; ++l) {
                auto* s = go->AddComponent<AudioSource>();
                s->setClip(synth.Get(layers[l]));
                s->setLoop(true);
                s->setSpatialBlend(1.0f);
                s->Play();
                sources.push_back(s);
            }
        }
        for (SynthSound extra : {SynthSound::Skid, SynthSound::Gravel, SynthSound::RaceMusic, SynthSound::GoBeep}) {
            auto* s = engine.activeScene().CreateGameObject("Extra")->AddComponent<AudioSource>();
            s->setClip(synth.Get(extra));
            s->setLoop(true);
            s->Play();
            sources.push_back(s);
        }
    }
    void frame(int i) {
        // Cars move and rev each frame; the other sources hold still.
        for (size_t k = 0; k < 12; ++k) {
            sources[k]->transform().setPosition({float(k / 3) * 4.0f, 0.0f, float(i % 600) * 0.1f});
            sources[k]->setPitch(1.0f + 0.5f * std::sin(float(i) * 0.01f + float(k)));
        }
        system->Sync();
    }
};

void BM_Sync16Sources_Null(benchmark::State& state) {
    auto* rec = new NullAudioBackend();
    SyncRig rig{std::unique_ptr<AudioBackend>(rec)};
    int i = 0;
    for (int w = 0; w < 10; ++w) rig.frame(i++);
    for (auto _ : state) {
        rig.frame(i++);
        if (i % 4096 == 0) rec->clearRecording();  // keep the recording from growing across runs
    }
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_Sync16Sources_Null)->Unit(benchmark::kMicrosecond);

void BM_Sync16Sources_Device(benchmark::State& state) {
    std::string why;
    auto dev = OpenALBackend::Open({}, &why);
    if (!dev) {
        state.SkipWithError(("no device: " + why).c_str());
        return;
    }
    SyncRig rig{std::move(dev)};
    int i = 0;
    for (int w = 0; w < 10; ++w) rig.frame(i++);
    for (auto _ : state) rig.frame(i++);
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_Sync16Sources_Device)->Unit(benchmark::kMicrosecond);

}  // namespace
