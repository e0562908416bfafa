#pragma once
// PoliceLights: a flashing red and blue light bar with a siren, for scenery cars.
//
// Creation (Awake): when policeAudioClips has a clip and there is a siren source, the source gets
// a clip chosen uniformly at random (the game's seeded generator) and starts playing.
// Every frame (dt = frame time):
//   activeLight on:  timer = move-towards(timer, 0, dt * time); when it reaches 0, timer = 1 and
//                    lightNum advances 1..12 (from 0 the first step is 1; after 12 comes 1).
//                    The siren source, if any, is unmuted and started if it is not playing.
//                    Steps 1 and 3: red on, blue off; 5 and 7: blue on, red off; 2, 4, 6, 8: all
//                    off; 9 to 12: no change (dark after step 8).
//   activeLight off: if the siren source exists and is not muted, it gets a new random clip (when
//                    the array has one) and is muted; then all red and blue lights are disabled.
// With time = 20 each step lasts 0.05 s: two red flashes, two blue, a dark pause; 0.6 s a cycle.
// Sound behaviour: a missing siren source or an empty clip array skips the clip choice and the
// siren steps; the lights still run. Missing lights in the arrays are skipped.
// Main thread only.
#include "platform/audio/AudioClip.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <cstdint>
#include <vector>

namespace lap {
class AudioSource;
class Light;
}  // namespace lap

namespace lap::game {

class PoliceLights : public Behaviour {
public:
    bool activeLight = true;
    float time = 20.0f;
    Ref<AudioSource> policeAudioSource;
    std::vector<AudioClipPtr> policeAudioClips;
    std::vector<Ref<Light>> RedLights;
    std::vector<Ref<Light>> BlueLights;
    float timer = 0.0f;
    int32_t lightNum = 0;

    void Awake() override;
    void Update() override;

    // Two synthesized siren variants (a slow wail and a fast yelp), mono, looping-friendly: scene
    // builders hand them to policeAudioClips. Made once per process and shared.
    static const std::vector<AudioClipPtr>& SirenClips();

private:
    void pickClip();
};

}  // namespace lap::game
