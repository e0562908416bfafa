/*
 * Builds the set of race clips from the shared synthesizer on the first Get() and hands the same
 * const set to later callers.
 */
#include "content/race/RaceSounds.h"

#include "platform/audio/ClipSynth.h"

namespace lap::content {

namespace {

RaceSounds make() {
    ClipSynth& synth = ClipSynth::Shared();
    RaceSounds s;
    s.ready = synth.Make(SynthSound::UiClick, "race_ready");
    s.three = synth.Make(SynthSound::CountdownBeep, "countdown_three");
    s.two = synth.Make(SynthSound::CountdownBeep, "countdown_two");
    s.one = synth.Make(SynthSound::CountdownBeep, "countdown_one");
    s.go = synth.Get(SynthSound::GoBeep);
    s.youWin = synth.Get(SynthSound::WinJingle);
    s.youLost = synth.Get(SynthSound::LoseJingle);
    s.music = synth.Get(SynthSound::RaceMusic);
    return s;
}

}  // namespace

const RaceSounds& RaceSounds::Get() {
    // Static initialisation runs make() once, even with concurrent first calls; later calls only
    // return the reference.
    static const RaceSounds sounds = make();
    return sounds;
}

}  // namespace lap::content
