#pragma once
// OpenALBackend: the sound device. One device and one context; a fixed pool of device sources
// (voices beyond it degrade gracefully: every sync the pool goes to the most important voices,
// by priority, then by how loud they would be heard; a voice that loses its device source keeps
// its play head and resumes at the right offset when it gets one back); one buffer per clip,
// uploaded the first time the clip plays and kept until the backend closes; pitch, gain and
// position committed once per sync as one update, so layers of an engine change together.
// The device is polled about once a second; if it goes away the game runs on silently and says
// so once in the log.
//
// Construction never throws: Open() returns null with the reason when no device or context can
// be made. CreateAudioBackend() is what the app calls: the device if there is one, otherwise a
// NullAudioBackend and exactly one log line "audio: no sound device, running silent (...)".
// This header does not include the AL headers. Main thread only (the library mixes on its own thread).
#include "platform/audio/AudioBackend.h"

#include <memory>
#include <string>

namespace lap {

struct OpenALOptions {
    std::string deviceName;   // empty: the default device
    int poolSize = 32;        // device sources (voices that can sound at once)
    int sampleRate = 48000;   // requested mixing rate (the synthesizer's); 0: the device's own
};

class OpenALBackend final : public AudioBackend {
public:
    // Opens the device and makes its context current; null with `error` when that fails.
    static std::unique_ptr<OpenALBackend> Open(const OpenALOptions& options, std::string* error = nullptr);
    ~OpenALBackend() override;  // stops everything, frees buffers, closes the device
    OpenALBackend(const OpenALBackend&) = delete;
    OpenALBackend& operator=(const OpenALBackend&) = delete;

    const char* name() const override { return "openal"; }
    bool hasDevice() const override;
    int sampleRate() const override;
    void beginFrame(double clock, float dt) override;
    void startVoice(VoiceId id, const VoiceStart& start, const VoiceParams& params) override;
    void updateVoice(VoiceId id, const VoiceParams& params) override;
    void setVoicePaused(VoiceId id, bool paused) override;
    void stopVoice(VoiceId id) override;
    void endFrame() override;
    void setDevicePaused(bool paused) override;
    int activeVoices() const override;

    // Voices holding a device source now (at most poolSize) / voices waiting for one.
    int audibleVoices() const;
    int virtualVoices() const;
    // Whether this voice holds a device source now (false for unknown, waiting or ended voices).
    bool isVoiceAudible(VoiceId id) const;
    // Device buffers made so far (one per distinct clip played).
    int bufferCount() const;
    // AL errors seen since the device opened (each kind is also logged once).
    int errorCount() const;
    const std::string& deviceName() const;

    struct Impl;

private:
    explicit OpenALBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The device backend, or a silent NullAudioBackend with one log line saying why.
std::unique_ptr<AudioBackend> CreateAudioBackend(const OpenALOptions& options = {});

}  // namespace lap
