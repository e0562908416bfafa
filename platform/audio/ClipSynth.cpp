#include "platform/audio/ClipSynth.h"

#include "platform/audio/detail/SynthDsp.h"
#include "platform/audio/detail/SynthSounds.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

namespace lap {

namespace {
// Indexed by the enum value, so the order must match SynthSound. A name is also the stem of the
// replacement WAV and an input to the clip's seed, so renaming a sound affects both.
constexpr const char* kNames[kSynthSoundCount] = {
    "engine_idle", "engine_low",     "engine_high", "boost",       "gear_change", "crash_light",
    "crash_heavy", "skid",           "gravel",      "countdown_beep", "go_beep",  "win_jingle",
    "lose_jingle", "menu_music",     "race_music",  "ui_click",    "ui_hover"};
}  // namespace

const char* SynthSoundName(SynthSound s) {
    const int i = static_cast<int>(s);
    return (i >= 0 && i < kSynthSoundCount) ? kNames[i] : "unknown";
}

// `out` may be null to test a name only, and is left untouched when the name is unknown.
bool SynthSoundFromName(std::string_view name, SynthSound* out) {
    for (int i = 0; i < kSynthSoundCount; ++i) {
        if (name == kNames[i]) {
            if (out) *out = static_cast<SynthSound>(i);
            return true;
        }
    }
    return false;
}

ClipSynth::ClipSynth(Options options) : options_(std::move(options)) {}

ClipSynth& ClipSynth::Shared() {
    static ClipSynth shared;
    return shared;
}

ClipSynth::Rendered ClipSynth::Render(SynthSound s, int sampleRate, uint64_t seed) {
    const int rate = std::clamp(sampleRate, AudioClip::kMinRate, AudioClip::kMaxRate);
    const uint64_t clipSeed = synth::ClipSeed(seed, SynthSoundName(s));
    synth::Sound out;
    switch (s) {
        case SynthSound::EngineIdle: out = synth::EngineLayer(0, rate, clipSeed); break;
        case SynthSound::EngineLow: out = synth::EngineLayer(1, rate, clipSeed); break;
        case SynthSound::EngineHigh: out = synth::EngineLayer(2, rate, clipSeed); break;
        case SynthSound::Boost: out = synth::BoostHiss(rate, clipSeed); break;
        case SynthSound::GearChange: out = synth::GearClunk(rate, clipSeed); break;
        case SynthSound::CrashLight: out = synth::Crash(false, rate, clipSeed); break;
        case SynthSound::CrashHeavy: out = synth::Crash(true, rate, clipSeed); break;
        case SynthSound::Skid: out = synth::SkidLoop(rate, clipSeed); break;
        case SynthSound::Gravel: out = synth::GravelLoop(rate, clipSeed); break;
        // The beeps and UI clicks take no seed, so a different seed leaves them the same.
        case SynthSound::CountdownBeep: out = synth::Beep(880.0f, 0.15f, rate); break;
        case SynthSound::GoBeep: out = synth::Beep(1760.0f, 0.4f, rate); break;
        case SynthSound::WinJingle: out = synth::Jingle(true, rate, clipSeed); break;
        case SynthSound::LoseJingle: out = synth::Jingle(false, rate, clipSeed); break;
        case SynthSound::MenuMusic: out = synth::Music(false, rate, clipSeed); break;
        case SynthSound::RaceMusic: out = synth::Music(true, rate, clipSeed); break;
        case SynthSound::UiClick: out = synth::UiClick(false, rate); break;
        case SynthSound::UiHover: out = synth::UiClick(true, rate); break;
        case SynthSound::Count: break;
    }
    Rendered r;
    r.samples = std::move(out.x);
    r.channels = out.channels;
    r.nativeRpm = out.nativeRpm;
    return r;
}

AudioClipPtr ClipSynth::Get(SynthSound s) {
    const int i = static_cast<int>(s);
    if (i < 0 || i >= kSynthSoundCount) return nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cache_[static_cast<size_t>(i)]) return cache_[static_cast<size_t>(i)];
    }
    // Made outside the lock so two different clips can be made on two threads at once.
    AudioClipPtr clip;
    if (!options_.overrideDir.empty()) {
        const std::filesystem::path file = std::filesystem::path(options_.overrideDir) / (std::string(SynthSoundName(s)) + ".wav");
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) {
            ClipLoad got = AudioClip::LoadWav(file.string());
            if (got) {
                clip = std::move(got.clip);
            } else {
                Log::Warn("audio: replacement for '{}' not used: {}", SynthSoundName(s), got.error);
            }
        }
    }
    if (!clip) clip = synthesized(s, SynthSoundName(s));
    std::lock_guard<std::mutex> lock(mutex_);
    auto& slot = cache_[static_cast<size_t>(i)];
    if (!slot) slot = std::move(clip);
    return slot;
}

ClipSynth::Rendered ClipSynth::RenderEngine(SynthSound layer, float nativeRpm, int sampleRate, uint64_t seed,
                                            const EngineVoice& voice) {
    Rendered r;
    // Relies on the three engine layers being consecutive in the enum: EngineIdle gives 0,
    // EngineLow 1, EngineHigh 2.
    const int index = static_cast<int>(layer) - static_cast<int>(SynthSound::EngineIdle);
    if (index < 0 || index > 2 || !std::isfinite(nativeRpm)) return r;
    const int rate = std::clamp(sampleRate, AudioClip::kMinRate, AudioClip::kMaxRate);
    // 300 becomes 600 and 9000 becomes 8000, while 0 or a negative speed becomes 0, the voice's
    // own speed.
    const float rpm = nativeRpm > 0.0f ? std::clamp(nativeRpm, 600.0f, 8000.0f) : 0.0f;
    synth::Sound out = synth::EngineLayer(index, rate, synth::ClipSeed(seed, SynthSoundName(layer)), rpm, voice);
    r.samples = std::move(out.x);
    r.channels = out.channels;
    r.nativeRpm = out.nativeRpm;
    return r;
}

// Expects nativeRpm to be 0 or already within [600, 8000], as both GetEngine() overloads ensure:
// the layout gets it as passed, while RenderEngine() clamps it. The cache key is the resulting
// cycle length and count, not the rpm, so speeds that round to the same loop share one clip.
AudioClipPtr ClipSynth::engineClip(SynthSound layer, float nativeRpm, const EngineVoice& voice) {
    const int index = static_cast<int>(layer) - static_cast<int>(SynthSound::EngineIdle);
    if (index < 0 || index > 2 || !std::isfinite(nativeRpm)) {
        Log::Warn("audio: no engine layer for '{}' at {} rpm", SynthSoundName(layer), nativeRpm);
        return nullptr;
    }
    const int rate = std::clamp(options_.sampleRate, AudioClip::kMinRate, AudioClip::kMaxRate);
    const EngineVoice v = voice.Clamped();
    const synth::EngineLayout layout = synth::EngineLayerLayout(index, rate, nativeRpm, v);
    // Held from the search to the push_back, so two threads can't add the same variant. That is
    // cheap because no samples are rendered here.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const EngineVariant& e : engines_)
        if (e.layer == layer && e.cycle == layout.cycle && e.cycles == layout.cycles && e.voice == v) return e.clip;
    std::string name = fmt::format("{}@{}", SynthSoundName(layer), static_cast<int>(std::lround(layout.nativeRpm)));
    if (!v.isDefault()) name += fmt::format(" ({})", v.key());
    // Copied so that the callback captures values and not `this`; the clip can then be rendered
    // even after this synthesizer is gone. The frame count given below comes from the same layer,
    // speed, rate and voice that the callback renders with.
    const uint64_t seed = options_.seed;
    AudioClipPtr clip = AudioClip::Deferred(std::move(name), rate, 1, static_cast<int>(layout.frames()),
                                            [layer, nativeRpm, rate, seed, v] {
                                                return RenderEngine(layer, nativeRpm, rate, seed, v).samples;
                                            });
    if (!clip) return nullptr;
    clip->setNativeRpm(layout.nativeRpm);
    engines_.push_back({layer, v, layout.cycle, layout.cycles, clip});
    return clip;
}

// Infinity and NaN pass through unclamped so that engineClip() refuses them with a warning;
// clamping would turn infinity into 8000.
AudioClipPtr ClipSynth::GetEngine(SynthSound layer, float nativeRpm, const EngineVoice& voice) {
    // 0 and below would mean "the voice's own speed"; this call names a speed, clamped.
    return engineClip(layer, std::isfinite(nativeRpm) ? std::clamp(nativeRpm, 600.0f, 8000.0f) : nativeRpm, voice);
}

AudioClipPtr ClipSynth::GetEngine(SynthSound layer, const EngineVoice& voice) { return engineClip(layer, 0.0f, voice); }

bool ClipSynth::ConfigureShared(Options options) {
    ClipSynth& s = Shared();
    std::lock_guard<std::mutex> lock(s.mutex_);
    // An engine variant counts even before its samples exist, since its rate and seed are already
    // fixed in its callback.
    bool any = !s.engines_.empty();
    for (const AudioClipPtr& c : s.cache_) any = any || c != nullptr;
    if (any) {
        Log::Warn("audio: the shared synthesizer already made clips; its options stay as they are");
        return false;
    }
    s.options_ = std::move(options);
    return true;
}

ClipSynth::Layout ClipSynth::LayoutOf(SynthSound s, int sampleRate) {
    const int rate = std::clamp(sampleRate, AudioClip::kMinRate, AudioClip::kMaxRate);
    // The recipes' own lengths (a test holds every one to what Render makes).
    auto lasting = [rate](float seconds, int channels) {
        return Layout{static_cast<size_t>(seconds * static_cast<float>(rate) + 0.5f), channels, 0.0f};
    };
    switch (s) {
        case SynthSound::EngineIdle:
        case SynthSound::EngineLow:
        case SynthSound::EngineHigh: {
            const synth::EngineLayout l =
                synth::EngineLayerLayout(static_cast<int>(s) - static_cast<int>(SynthSound::EngineIdle), rate);
            return {l.frames(), 1, l.nativeRpm};
        }
        case SynthSound::Boost: return lasting(1.2f, 1);
        case SynthSound::GearChange: return lasting(0.15f, 1);
        case SynthSound::CrashLight:
        case SynthSound::CrashHeavy: return lasting(0.6f, 1);
        case SynthSound::Skid:
        case SynthSound::Gravel: return lasting(2.0f, 1);
        case SynthSound::CountdownBeep: return lasting(0.15f, 2);
        case SynthSound::GoBeep: return lasting(0.4f, 2);
        case SynthSound::WinJingle:
        case SynthSound::LoseJingle: return lasting(2.6f, 2);
        case SynthSound::MenuMusic: return {synth::MusicFrames(false, rate), 2, 0.0f};
        case SynthSound::RaceMusic: return {synth::MusicFrames(true, rate), 2, 0.0f};
        case SynthSound::UiClick:
        case SynthSound::UiHover: return lasting(0.025f, 2);
        case SynthSound::Count: break;
    }
    return {};
}

AudioClipPtr ClipSynth::synthesized(SynthSound s, std::string name) const {
    const int rate = std::clamp(options_.sampleRate, AudioClip::kMinRate, AudioClip::kMaxRate);
    const uint64_t seed = options_.seed;
    if (options_.deferred) {
        const Layout l = LayoutOf(s, rate);
        AudioClipPtr clip = AudioClip::Deferred(std::move(name), rate, l.channels, static_cast<int>(l.frames),
                                                [s, rate, seed] { return Render(s, rate, seed).samples; });
        if (clip) clip->setNativeRpm(l.nativeRpm);
        return clip;
    }
    Rendered r = Render(s, rate, seed);
    AudioClipPtr clip = AudioClip::FromFloat(std::move(name), rate, r.channels, r.samples);
    if (clip) clip->setNativeRpm(r.nativeRpm);
    return clip;
}

AudioClipPtr ClipSynth::Make(SynthSound s, std::string name) {
    if (static_cast<int>(s) >= kSynthSoundCount) return nullptr;
    return synthesized(s, std::move(name));
}

AudioClipPtr ClipSynth::Get(std::string_view name) {
    SynthSound s;
    if (!SynthSoundFromName(name, &s)) {
        Log::Warn("audio: no synthesized sound named '{}'", name);
        return nullptr;
    }
    return Get(s);
}

// The loop skips both music ids so that they aren't rendered twice. The workers use `this`, so
// both are joined before returning.
void ClipSynth::SynthesizeAll() {
    // The two music loops are most of the work: each gets a worker while the effects are made here.
    std::thread menu([this] { Get(SynthSound::MenuMusic); });
    std::thread race([this] { Get(SynthSound::RaceMusic); });
    for (int i = 0; i < kSynthSoundCount; ++i) {
        const auto s = static_cast<SynthSound>(i);
        if (s != SynthSound::MenuMusic && s != SynthSound::RaceMusic) Get(s);
    }
    menu.join();
    race.join();
}

// Looks only at the per-sound slots, not at engine variants. `s` is used as an index unchecked, so
// it must be a real sound, not Count.
bool ClipSynth::isCached(SynthSound s) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cache_[static_cast<size_t>(s)] != nullptr;
}

}  // namespace lap
