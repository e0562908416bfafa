/*
 * Makes the race's clips on first use and hands out the same set from then on. The countdown beeps
 * and the tap click are rendered into fresh clips, while the go signal, jingles and music come
 * straight from the shared synthesizer.
 */
#include "content/race/RaceSounds.h"

#include "platform/audio/ClipSynth.h"

#include <span>
#include <string>

namespace lap::content {

namespace {

// A clip of its own (same sound, distinct object) for each countdown number.
AudioClipPtr copyOf(SynthSound s, const char* name) {
    const ClipSynth& synth = ClipSynth::Shared();
    ClipSynth::Rendered r = ClipSynth::Render(s, synth.options().sampleRate, synth.options().seed);
    // The clip must carry the rate it was rendered at, or its pitch and length would change.
    return AudioClip::FromFloat(name, synth.options().sampleRate, r.channels, std::span<const float>(r.samples));
}

RaceSounds make() {
    ClipSynth& synth = ClipSynth::Shared();
    RaceSounds s;
    s.ready = copyOf(SynthSound::UiClick, "race_ready");
    s.three = copyOf(SynthSound::CountdownBeep, "countdown_three");
    s.two = copyOf(SynthSound::CountdownBeep, "countdown_two");
    s.one = copyOf(SynthSound::CountdownBeep, "countdown_one");
    s.go = synth.Get(SynthSound::GoBeep);
    s.youWin = synth.Get(SynthSound::WinJingle);
    s.youLost = synth.Get(SynthSound::LoseJingle);
    s.music = synth.Get(SynthSound::RaceMusic);
    return s;
}

}  // namespace

const RaceSounds& RaceSounds::Get() {
    static const RaceSounds sounds = make();
    return sounds;
}

}  // namespace lap::content
