#pragma once
// ClipSynth: every sound of the game, synthesized from code at start-up. Deterministic: the same
// seed, rate and build give the same bytes (own PRNG, no <random> distributions). Results are
// cached: Get() synthesizes a clip the first time it is asked for and returns the same clip after.
//
//   ClipSynth& synth = ClipSynth::Shared();                 // 48 kHz, default seed
//   idle->setClip(synth.Get(SynthSound::EngineIdle));
//   float native = synth.Get(SynthSound::EngineLow)->nativeRpm();  // rpm heard at pitch 1
//
// What each sound is (mono unless said; loops join seamlessly, every other clip starts and ends
// at zero; peaks at or below -1 dBFS):
//   EngineIdle / EngineLow / EngineHigh  the three engine layers (low, medium, high), loops of
//       whole firing periods of a four-cylinder engine at 900 / 2500 / 5000 rpm (nativeRpm), same
//       RMS, so a layer pitched by rpm / nativeRpm sounds like the engine at that speed;
//   Boost       nitro hiss, a band-pass sweep 300 Hz -> 3 kHz with a low rumble, 1.2 s;
//   GearChange  gear-change clunk, 0.15 s;
//   CrashLight / CrashHeavy  collision impacts, 0.6 s;
//   Skid        tyre squeal loop, 2 s;   Gravel  loose-surface loop, 2 s;
//   CountdownBeep  the "3, 2, 1" beep (880 Hz, 150 ms, stereo);
//   GoBeep      the higher "Go" beep (1760 Hz, 400 ms, stereo);
//   WinJingle / LoseJingle  result jingles, about 2.5 s, stereo;
//   MenuMusic   a pleasant major-key loop of 8 bars at 96 bpm (20 s, stereo);
//   RaceMusic   a driving Dorian-minor loop of 12 bars at 128 bpm (22.5 s, stereo);
//   UiClick / UiHover  button click (25 ms) and its hover variant a fifth higher, stereo.
// Engine voices: GetEngine(layer, voice) gives the layers of one car's engine character
// (EngineVoice.h: cylinders, speed, burble, rasp, whine, body weight, turbo); the default voice is
// the engine above. Those clips are deferred: made when first played, so a garage of cars costs
// nothing until one is heard (about 10 ms per voice at -O3 when it is).
// Override: with Options::overrideDir set, a WAV named <name>.wav there (see SynthSoundName)
// replaces the synthesized sound; a broken file is reported and the synthesized one is used.
#include "platform/audio/AudioClip.h"
#include "platform/audio/EngineVoice.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lap {

enum class SynthSound : uint8_t {
    EngineIdle, EngineLow, EngineHigh, Boost, GearChange, CrashLight, CrashHeavy, Skid, Gravel,
    CountdownBeep, GoBeep, WinJingle, LoseJingle, MenuMusic, RaceMusic, UiClick, UiHover,
    Count
};
inline constexpr int kSynthSoundCount = static_cast<int>(SynthSound::Count);

// "engine_idle", "engine_low", "engine_high", "boost", "gear_change", "crash_light", "crash_heavy",
// "skid", "gravel", "countdown_beep", "go_beep", "win_jingle", "lose_jingle", "menu_music",
// "race_music", "ui_click", "ui_hover". The clip's name is the same.
const char* SynthSoundName(SynthSound s);
// By name; false for an unknown name.
bool SynthSoundFromName(std::string_view name, SynthSound* out);

class ClipSynth {
public:
    struct Options {
        int sampleRate = 48000;      // the device's rate (AudioBackend::sampleRate())
        uint64_t seed = 0x1A91u;     // changes every noise and the music's melody
        std::string overrideDir;     // folder of WAV replacements; empty: none
        // Every clip deferred (AudioClip::Deferred): named and sized at once, its samples made
        // the first time someone reads them. For a run with no sound device to play them, which
        // then makes none (a headless race saves the tenth of a second the music and jingles
        // take); with a device, sounds are made up front so none is made in the middle of a race.
        bool deferred = false;
    };

    explicit ClipSynth(Options options);
    ClipSynth() : ClipSynth(Options{}) {}
    ClipSynth(const ClipSynth&) = delete;
    ClipSynth& operator=(const ClipSynth&) = delete;

    // The process-wide synthesizer at 48 kHz with the default seed (thread-safe).
    static ClipSynth& Shared();

    const Options& options() const { return options_; }
    // The clip (synthesized on first use, then cached). Thread-safe.
    AudioClipPtr Get(SynthSound s);
    // By name (SynthSoundName); null with a warning for an unknown name.
    AudioClipPtr Get(std::string_view name);
    // A clip of its own of a sound under another name (not cached; deferred as Get's would be),
    // for a scene that needs distinct clip objects of one sound.
    AudioClipPtr Make(SynthSound s, std::string name);
    // An engine layer's timbre (EngineIdle, EngineLow or EngineHigh) made at another engine speed,
    // for a car whose pitch rule plays a layer far from its native speed: the game's rule pitches
    // the layers by 1.2..3.7, so a layer that should sound like 2500 rpm at pitch 2.2 is made at
    // about 1100 rpm. rpm is clamped to [600, 8000] and rounded to the nearest whole engine cycle;
    // the clip's nativeRpm() is the exact speed. `voice` is the engine's character (EngineVoice.h;
    // out-of-range values are clamped). Cached per (layer, voice, speed); null for a non-engine kind.
    //
    // These clips are deferred (AudioClip::Deferred): the call itself is cheap and the samples are
    // made the first time the clip is played or read, so a car's voice costs nothing until it is
    // heard. Materialize() the clip to make it at a moment of your choosing.
    AudioClipPtr GetEngine(SynthSound layer, float nativeRpm, const EngineVoice& voice = {});
    // The layer of a voice at its own speed (900 / 2500 / 5000 rpm times voice.rpmScale): what a
    // car with that voice plays. The default voice gives the sound of Get(layer), sample for sample.
    AudioClipPtr GetEngine(SynthSound layer, const EngineVoice& voice);
    // Replaces the shared synthesizer's options (device rate, replacement folder) before any of
    // its clips is made; false (and a warning) once clips exist, which then keep their options.
    static bool ConfigureShared(Options options);

    // Synthesizes every clip now: the effects on the calling thread, each music loop on a worker
    // of its own (joined before returning), so start-up waits for the longest piece, not the sum.
    void SynthesizeAll();
    bool isCached(SynthSound s) const;

    // The raw float render of one sound (interleaved), without caching or override; what Get()
    // converts to a clip. For tests and benchmarks.
    struct Rendered {
        std::vector<float> samples;
        int channels = 1;
        float nativeRpm = 0.0f;
    };
    static Rendered Render(SynthSound s, int sampleRate, uint64_t seed);
    // What Render makes, without making it: frames (per channel), channels and native rpm.
    struct Layout {
        size_t frames = 0;
        int channels = 1;
        float nativeRpm = 0.0f;
    };
    static Layout LayoutOf(SynthSound s, int sampleRate);
    // nativeRpm 0: the voice's own speed for the layer; otherwise clamped to [600, 8000].
    static Rendered RenderEngine(SynthSound layer, float nativeRpm, int sampleRate, uint64_t seed,
                                 const EngineVoice& voice = {});

private:
    struct EngineVariant {
        SynthSound layer;
        EngineVoice voice;  // clamped
        int cycle;          // samples per engine cycle
        int cycles;         // engine cycles in the loop
        AudioClipPtr clip;
    };
    AudioClipPtr engineClip(SynthSound layer, float nativeRpm, const EngineVoice& voice);
    AudioClipPtr synthesized(SynthSound s, std::string name) const;
    std::vector<EngineVariant> engines_;
    Options options_;
    mutable std::mutex mutex_;
    std::array<AudioClipPtr, kSynthSoundCount> cache_{};
};

}  // namespace lap
