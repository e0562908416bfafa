#pragma once
// EngineVoice: what one car's engine sounds like. ClipSynth makes the three engine layers (idle,
// low, high) from it; a default-constructed voice is the game's original four-cylinder engine.
//
//   EngineVoice v;                                   // the original engine
//   EngineVoice::FromPreset("muscle_v8", &v);        // a named character ...
//   v.roughness = 0.8f;                              // ... with a tweak
//   idle->setClip(ClipSynth::Shared().GetEngine(SynthSound::EngineIdle, v));
//
// The parameters, each with its accepted range (the k* limits; Clamped() brings any value into it):
//   cylinders     2..12  firings per engine cycle (two revolutions): the firing rate is
//                        rpm / 60 * cylinders / 2, so more cylinders sound smoother and higher;
//   rpmScale   0.6..1.6  the layers are made at this multiple of 900 / 2500 / 5000 rpm: below 1 a
//                        slow, deep big-bore engine, above 1 a high-revving one (the game pitches
//                        every layer by the same rule, so this is where the engine sits);
//   irregularity 0..1    uneven firing: per-cylinder level spread and firing-time offsets (the
//                        burble of a cross-plane V8 or a lumpy cam), heard at multiples of rpm/120;
//   roughness    0..1    exhaust rasp: combustion noise, a louder and broader rasp band, more drive;
//   whine        0..1    induction / gear whine: a tone at a fixed order of the crank speed;
//   bass        -1..1    body weight: above 0 a lower, heavier body resonance, below 0 a thinner one;
//   turbo        0..1    turbo whistle and hiss, quiet at idle and strongest in the high layer.
// Two voices with the same parameters are the same voice (operator==); the clip cache keys by it.
// Plain values and pure functions: any thread.
#include <string>
#include <string_view>
#include <vector>

namespace lap {

struct EngineVoice {
    int cylinders = 4;
    float rpmScale = 1.0f;
    float irregularity = 0.0f;
    float roughness = 0.0f;
    float whine = 0.0f;
    float bass = 0.0f;
    float turbo = 0.0f;

    // The accepted ranges; irregularity, roughness, whine and turbo are 0..1.
    static constexpr int kMinCylinders = 2, kMaxCylinders = 12;
    static constexpr double kMinRpmScale = 0.6, kMaxRpmScale = 1.6;
    static constexpr double kMinBass = -1.0, kMaxBass = 1.0;

    bool isDefault() const { return *this == EngineVoice{}; }
    // Every parameter brought into its range (NaN reads as the default).
    EngineVoice Clamped() const;
    // A short stable text of the parameters, e.g. "c8 r0.78 i0.75 x0.6 w0 b0.7 t0" (clip names).
    std::string key() const;

    // The named characters (see PresetNames); false, and `out` unchanged, for an unknown name.
    static bool FromPreset(std::string_view name, EngineVoice* out);
    // "default", "small_three", "hot_four", "turbo_four", "smooth_six", "truck_v6",
    // "twin_turbo_six", "muscle_v8", "blown_v8", "gt_v8", "super_v12", "formula_v10".
    static const std::vector<std::string>& PresetNames();

    friend bool operator==(const EngineVoice&, const EngineVoice&) = default;
};

}  // namespace lap
