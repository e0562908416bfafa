#pragma once
// AudioBackend: what a sound device (OpenAL) or its headless twin (NullAudioBackend) does for
// the AudioSystem. The system speaks in voices: one playing instance of a clip, identified by a
// VoiceId that is never reused. Positions are already relative to the listener, in the listener's
// frame (m; +X right, +Y up, +Z ahead), so a backend needs no listener pose. Gains already hold
// the source volume, mute and the global listener volume; a backend adds distance attenuation for
// spatial voices. Main thread only (a device backend may mix on its own thread).
#include "platform/audio/AudioClip.h"
#include "platform/core/Vector3.h"

#include <string_view>

namespace lap {

using VoiceId = uint32_t;  // 0 = none

struct VoiceParams {
    float pitch = 1.0f;          // playback-rate factor
    float gain = 1.0f;           // linear, before distance attenuation
    Vector3 position{};          // listener frame, m; ignored when !spatial
    bool spatial = false;        // 3D: pan and attenuate by distance; mono clips only
    float minDistance = 7.0f;    // m, reference distance (full gain inside)
    float maxDistance = 150.0f;  // m, attenuation stops here
    int priority = 128;          // 0 most important .. 256 least (voice stealing)
    bool loop = false;           // a looping voice never ends by itself
};

struct VoiceStart {
    AudioClipPtr clip;           // never null
    std::string_view sourceName; // the GameObject's name (for recordings); valid during the call
    bool oneShot = false;
    float offsetSeconds = 0.0f;  // where in the clip to begin
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // False when nothing is heard (no device, or the device went away).
    virtual bool hasDevice() const = 0;
    // The rate clips should be synthesized at (the device's mixing rate).
    virtual int sampleRate() const = 0;
    // Start of a sync: `clock` is the audio clock (unscaled s), `dt` the time since the last sync.
    virtual void beginFrame(double clock, float dt) = 0;
    virtual void startVoice(VoiceId id, const VoiceStart& start, const VoiceParams& params) = 0;
    virtual void updateVoice(VoiceId id, const VoiceParams& params) = 0;
    virtual void setVoicePaused(VoiceId id, bool paused) = 0;
    // Unknown or already stopped ids are ignored.
    virtual void stopVoice(VoiceId id) = 0;
    // End of a sync: a device backend commits all changes of this frame at once here.
    virtual void endFrame() = 0;
    // The app went to the background (true) or came back.
    virtual void setDevicePaused(bool paused) = 0;
    // Voices the backend is playing now (started, not stopped or ended).
    virtual int activeVoices() const = 0;
};

}  // namespace lap
