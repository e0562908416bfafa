#pragma once
// NullAudioBackend: the headless twin of the sound device. Nothing is heard, but everything is
// recorded so tests (and whole-race runs) can check what the game played:
//   - events(): every start, stop, pause and resume, with the clock, clip, source name, pitch, gain;
//   - history(voice): pitch and gain of a voice over time (one sample per sync where either moved
//     by more than 0.1 %, plus the start);
//   - optionally a stereo float mix at a chosen rate, rendered sync by sync (linear resampling,
//     gains ramped across each sync, inverse-distance attenuation and constant-power panning for
//     spatial voices) and limited under -1 dBFS (MixLimiter), which writeMixWav() saves for a
//     person to listen to.
// Recording stops (with one warning) after kMaxEvents events or kMaxSamples history samples so a
// long headless run cannot grow without bound; the mix stops after maxMixSeconds.
// Main thread only.
#include "platform/audio/AudioBackend.h"
#include "platform/audio/MixLimiter.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace lap {

struct AudioEvent {
    enum class Kind { Start, Stop, Pause, Resume };
    Kind kind = Kind::Start;
    double clock = 0.0;      // audio clock (unscaled s)
    VoiceId voice = 0;
    std::string clip;        // clip name
    std::string source;      // GameObject name
    bool loop = false;
    bool oneShot = false;
    float pitch = 1.0f;
    float gain = 1.0f;
    float offset = 0.0f;     // start offset, s (Start only)
};

struct VoiceSample {
    double clock = 0.0;
    float pitch = 1.0f;
    float gain = 1.0f;
};

class NullAudioBackend final : public AudioBackend {
public:
    static constexpr size_t kMaxEvents = 200000;
    static constexpr size_t kMaxSamples = 2000000;

    explicit NullAudioBackend(int sampleRate = 48000);
    ~NullAudioBackend() override;

    const char* name() const override { return "null"; }
    bool hasDevice() const override { return false; }
    int sampleRate() const override { return rate_; }
    void beginFrame(double clock, float dt) override;
    void startVoice(VoiceId id, const VoiceStart& start, const VoiceParams& params) override;
    void updateVoice(VoiceId id, const VoiceParams& params) override;
    void setVoicePaused(VoiceId id, bool paused) override;
    void stopVoice(VoiceId id) override;
    void endFrame() override;
    void setDevicePaused(bool paused) override { devicePaused_ = paused; }
    int activeVoices() const override { return static_cast<int>(voices_.size()); }

    // --- recording ---------------------------------------------------------------------------
    const std::vector<AudioEvent>& events() const { return events_; }
    // Starts of a clip by name, in order.
    std::vector<AudioEvent> starts(std::string_view clipName) const;
    // The pitch/gain history of a voice (empty for an unknown id).
    const std::vector<VoiceSample>& history(VoiceId id) const;
    bool isVoicePlaying(VoiceId id) const { return voices_.count(id) != 0; }
    // The latest parameters sent for a voice still playing (null otherwise).
    const VoiceParams* params(VoiceId id) const;
    void clearRecording();

    // --- mixing ------------------------------------------------------------------------------
    // Starts mixing (interleaved stereo float) from the next sync on, up to maxMixSeconds. The mix
    // goes through the MixLimiter, as a device's output does; `limit` false keeps the raw sum
    // (for measuring what the limiter takes off).
    void enableMix(float maxMixSeconds = 120.0f, bool limit = true);
    const std::vector<float>& mix() const { return mix_; }
    // Writes the mix as a 16-bit stereo WAV; false with `error` filled on failure.
    bool writeMixWav(const std::string& path, std::string* error = nullptr) const;

private:
    struct Voice {
        AudioClipPtr clip;
        VoiceParams from, to;     // ramp across the current sync
        double head = 0.0;        // frames into the clip (mix)
        bool loop = false;
        bool paused = false;
        bool fresh = true;        // started this sync: no ramp
    };
    void record(AudioEvent e);
    void sample(VoiceId id, const VoiceParams& p, bool force);
    void mixFrames(int frames);

    int rate_;
    MixLimiter limiter_;
    bool limit_ = true;
    std::unordered_map<VoiceId, Voice> voices_;
    std::unordered_map<VoiceId, std::vector<VoiceSample>> history_;
    std::vector<AudioEvent> events_;
    size_t sampleCount_ = 0;
    bool warnedFull_ = false;
    double clock_ = 0.0;
    bool devicePaused_ = false;
    bool mixing_ = false;
    size_t mixCapFrames_ = 0;
    double mixDebt_ = 0.0;        // fractional frames carried between syncs
    std::vector<float> mix_;
};

}  // namespace lap
