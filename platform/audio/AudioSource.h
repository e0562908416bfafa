#pragma once
// AudioSource: a component that plays clips from its GameObject's position. State only: the
// AudioSystem reads every enabled source in its render hook and tells the backend (device or
// null) what to play, at which pitch and gain, and where.
//
// Playback clock: a source's play head advances with the engine's unscaled time (real frame time,
// capped like every frame; simulated in headless runs) times its pitch. Time scale 0 does not stop
// sound (the race's pre-start screen still plays music); the app going to the background does,
// because no frames run. isPlaying() and time() are exact at any point of a frame, without a
// backend or an AudioSystem: a non-looping clip stops being "playing" once the head passes its end.
//
//   src->setClip(ClipSynth::Shared().Get(SynthSound::EngineLow));
//   src->setLoop(true);
//   src->setSpatialBlend(1.0f);   // follows the car in 3D
//   src->Play();
//   src->setPitch(1.4f);          // next render hook the device hears it
//   src->PlayOneShot(crash, 0.8f); // overlaps, does not replace the clip
//
// Semantics (one main voice plus up to kMaxOneShots overlapping one-shot voices):
// - Play() (re)starts the clip from the start (or from time() set while stopped); with no clip
//   nothing plays and a warning is logged once per source. Stop() ends the main voice and every
//   one-shot and rewinds. Pause() freezes them; UnPause() continues; Play() while paused restarts.
// - isPlaying(): a voice of this source is sounding or would sound (muted and zero-volume sources
//   count as playing; paused ones do not).
// - Disabling the source, deactivating its object or destroying it stops it. With playOnAwake a
//   source starts its clip each time it becomes enabled (like a scene object switched on).
// - spatialBlend 0 plays 2D (no panning, no distance attenuation), 1 fully 3D; between, the
//   sound is placed at that fraction of the way from the listener to the source. Stereo clips
//   always play 2D. 3D gain falls off as minDistance / distance (clamped at min and max distance).
// - Gains: volume (and a one-shot's volumeScale) times the global AudioListener volume, unless
//   ignoreListenerVolume is set (for a result jingle that must stay audible after the game
//   silences the listener). mute makes the gain 0 but the clip runs on.
// Out-of-range values are clamped (pitch to [kMinPitch, kMaxPitch], volume to [0, 1], blend to
// [0, 1]); NaN leaves the value unchanged and logs a warning. Main thread only.
#include "platform/audio/AudioClip.h"
#include "platform/scene/Behaviour.h"

#include <array>
#include <cstdint>
#include <vector>

namespace lap {

using VoiceId = uint32_t;  // 0 = none

class AudioSource final : public Behaviour {
public:
    static constexpr int kMaxOneShots = 4;   // per source; a fifth replaces the oldest
    static constexpr float kMinPitch = 0.01f;
    static constexpr float kMaxPitch = 10.0f;

    AudioSource();
    ~AudioSource() override;

    // --- settings ----------------------------------------------------------------------------
    const AudioClipPtr& clip() const { return clip_; }
    // Changing the clip of a playing source stops it (as the engine's sources do); Play() again.
    void setClip(AudioClipPtr clip);
    bool loop() const { return loop_; }
    void setLoop(bool on);  // applies to the playing clip too
    float pitch() const { return pitch_; }
    void setPitch(float pitch);
    float volume() const { return volume_; }
    void setVolume(float volume);
    bool mute() const { return mute_; }
    void setMute(bool on) { mute_ = on; }
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool on) { playOnAwake_ = on; }
    float spatialBlend() const { return spatialBlend_; }  // 0 = 2D, 1 = 3D
    void setSpatialBlend(float blend);
    float minDistance() const { return minDistance_; }    // m: full gain inside
    float maxDistance() const { return maxDistance_; }    // m: no further attenuation beyond
    void setMinDistance(float metres);
    void setMaxDistance(float metres);
    int priority() const { return priority_; }            // 0 most important .. 256 least
    void setPriority(int p);
    bool ignoreListenerVolume() const { return ignoreListenerVolume_; }
    void setIgnoreListenerVolume(bool on) { ignoreListenerVolume_ = on; }

    // --- playback ----------------------------------------------------------------------------
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Plays `clip` once over whatever plays, at volume * volumeScale. Null clip: nothing.
    void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    // Seconds into the clip of the main voice (wrapped when looping); 0 when stopped.
    float time() const;
    // Moves the main voice's play head (clamped into the clip). A stopped source starts there on Play().
    void setTime(float seconds);

    // --- for the AudioSystem and tests --------------------------------------------------------
    struct Voice {
        VoiceId id = 0;           // new id on every (re)start; 0 = slot empty
        AudioClipPtr clip;
        float volumeScale = 1.0f;
        double headSeconds = 0.0; // clip seconds at clockAt
        double clockAt = 0.0;     // audio clock when headSeconds was taken
        bool loop = false;
    };
    static constexpr int kVoiceSlots = 1 + kMaxOneShots;  // slot 0 = main voice
    // The id the backend knows the main voice by (0 when not playing); tests look recordings up by it.
    VoiceId mainVoice() const;
    const std::array<Voice, kVoiceSlots>& voices() const { return voices_; }
    // Play-head position of a voice in clip seconds, wrapped if looping, at the current clock.
    double voiceHead(int slot) const;
    // The engine's audio clock (unscaled seconds); 0 without an engine.
    static double Clock();
    // Enabled sources, in the order they were enabled.
    static const std::vector<AudioSource*>& Enabled();
    // Backend voices of sources that were disabled or destroyed, for the system to stop.
    static std::vector<VoiceId>& Orphans();
    // What the AudioSystem last told the backend for each slot (owned by the system).
    std::array<VoiceId, kVoiceSlots> syncedIds{};
    std::array<float, kVoiceSlots> syncedPitch{};
    std::array<float, kVoiceSlots> syncedGain{};
    bool syncedPaused = false;
    // Retires voices whose clip has ended (non-looping). Called by the system each render.
    void retireEndedVoices();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void foldHeads();  // re-base every voice at the current clock (before pitch/pause changes)
    bool voiceEnded(const Voice& v, double now) const;
    void startMain(double fromSeconds);
    void stopAll();

    AudioClipPtr clip_;
    bool loop_ = false;
    float pitch_ = 1.0f;
    float volume_ = 1.0f;
    bool mute_ = false;
    bool playOnAwake_ = true;
    float spatialBlend_ = 0.0f;
    float minDistance_ = 7.0f;    // the chase camera's distance: the player's car at full gain
    float maxDistance_ = 150.0f;
    int priority_ = 128;
    bool ignoreListenerVolume_ = false;

    std::array<Voice, kVoiceSlots> voices_{};
    bool paused_ = false;
    double pendingStart_ = 0.0;   // setTime while stopped
    bool warnedNoClip_ = false;
    bool registered_ = false;
};

}  // namespace lap
