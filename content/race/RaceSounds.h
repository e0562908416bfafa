#pragma once
// The race scene's countdown, result and music clips, made once from the clip synthesizer and
// shared by every race scene. The countdown needs three distinct clip objects for "three", "two"
// and "one": the race controller plays a countdown clip only when it is not already the source's
// clip, so one shared beep object would sound once and stay silent for the other two numbers.
// `ready` plays at the tap to start. Thread-safe first use.
#include "platform/audio/AudioClip.h"

namespace lap::content {

struct RaceSounds {
    AudioClipPtr ready, three, two, one, go, youWin, youLost, music;

    static const RaceSounds& Get();
};

}  // namespace lap::content
