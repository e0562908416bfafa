#include "platform/audio/OpenALBackend.h"

#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Log.h"

namespace lap {

// The device backend is being written: for now every open fails and the game runs silent.
struct OpenALBackend::Impl {};

OpenALBackend::OpenALBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OpenALBackend::~OpenALBackend() = default;
std::unique_ptr<OpenALBackend> OpenALBackend::Open(const OpenALOptions&, std::string* error) {
    if (error) *error = "device backend not built yet";
    return nullptr;
}
bool OpenALBackend::hasDevice() const { return false; }
int OpenALBackend::sampleRate() const { return 48000; }
void OpenALBackend::beginFrame(double, float) {}
void OpenALBackend::startVoice(VoiceId, const VoiceStart&, const VoiceParams&) {}
void OpenALBackend::updateVoice(VoiceId, const VoiceParams&) {}
void OpenALBackend::setVoicePaused(VoiceId, bool) {}
void OpenALBackend::stopVoice(VoiceId) {}
void OpenALBackend::endFrame() {}
void OpenALBackend::setDevicePaused(bool) {}
int OpenALBackend::activeVoices() const { return 0; }
int OpenALBackend::audibleVoices() const { return 0; }
int OpenALBackend::virtualVoices() const { return 0; }
int OpenALBackend::bufferCount() const { return 0; }
int OpenALBackend::errorCount() const { return 0; }
const std::string& OpenALBackend::deviceName() const {
    static const std::string none;
    return none;
}

std::unique_ptr<AudioBackend> CreateAudioBackend(const OpenALOptions& options) {
    std::string why;
    if (auto dev = OpenALBackend::Open(options, &why)) return dev;
    Log::Warn("audio: no sound device, running silent ({})", why);
    return std::make_unique<NullAudioBackend>();
}

}  // namespace lap
