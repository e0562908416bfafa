#pragma once
// AudioListener: the ears of the game, a component on the main camera. Sounds are heard from the
// most recently enabled listener's position and orientation (a scene normally has one; with
// none, sounds are heard from the world origin facing +Z).
//
// The global volume is a process-wide static, like the engine's listener volume the game sets to
// 1 (sound on) or 0 (sound off) from its settings: AudioListener::setVolume(0.0f). It scales every
// source except those with ignoreListenerVolume. Values are clamped to [0, 1]; NaN is ignored
// with a warning. A new AudioSystem resets it to 1. Main thread only.
#include "platform/scene/Behaviour.h"

#include <vector>

namespace lap {

class AudioListener final : public Behaviour {
public:
    AudioListener();
    ~AudioListener() override;

    static float volume();
    static void setVolume(float v);

    // The listener sounds are heard from, or null (enabled listeners, last enabled wins).
    static AudioListener* active();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace lap
