#include "platform/audio/ClipSynth.h"

#include "platform/core/Log.h"

namespace lap {

namespace {
constexpr const char* kNames[kSynthSoundCount] = {
    "engine_idle", "engine_low",     "engine_high", "boost",       "gear_change", "crash_light",
    "crash_heavy", "skid",           "gravel",      "countdown_beep", "go_beep",  "win_jingle",
    "lose_jingle", "menu_music",     "race_music",  "ui_click",    "ui_hover"};
}  // namespace

const char* SynthSoundName(SynthSound s) {
    const int i = static_cast<int>(s);
    return (i >= 0 && i < kSynthSoundCount) ? kNames[i] : "unknown";
}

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

// Synthesis is being written; until then no clip is made.
ClipSynth::Rendered ClipSynth::Render(SynthSound, int, uint64_t) { return {}; }

AudioClipPtr ClipSynth::Get(SynthSound) { return nullptr; }

AudioClipPtr ClipSynth::Get(std::string_view name) {
    SynthSound s;
    if (!SynthSoundFromName(name, &s)) {
        Log::Warn("audio: no synthesized sound named '{}'", name);
        return nullptr;
    }
    return Get(s);
}

void ClipSynth::SynthesizeAll() {
    for (int i = 0; i < kSynthSoundCount; ++i) Get(static_cast<SynthSound>(i));
}

bool ClipSynth::isCached(SynthSound s) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cache_[static_cast<size_t>(s)] != nullptr;
}

}  // namespace lap
