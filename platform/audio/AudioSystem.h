#pragma once
// AudioSystem: the engine system that makes the game audible. In the render hook (after
// LateUpdate, so cars and the camera have moved) it reads every enabled AudioSource and the
// active AudioListener and syncs them to its backend: voices started and stopped since the last
// frame, pitch, gain (volume x mute x global volume) and the listener-relative position of each.
// Unchanged values are not resent. Orphaned voices (a source disabled or destroyed) are stopped.
//
//   engine.AddSystem<AudioSystem>(CreateAudioBackend());           // device, or silent + one log line
//   auto* rec = new NullAudioBackend();                              // headless: records what plays
//   engine.AddSystem<AudioSystem>(std::unique_ptr<AudioBackend>(rec));
//
// Steady-state syncing allocates nothing (the null backend's recording aside). Main thread only.
#include "platform/audio/AudioBackend.h"
#include "platform/scene/EngineSystem.h"

#include <memory>

namespace lap {

class AudioSource;

class AudioSystem final : public EngineSystem {
public:
    explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The most recently constructed system still alive, or null.
    static AudioSystem* current();

    AudioBackend& backend() { return *backend_; }
    const AudioBackend& backend() const { return *backend_; }

    // One sync (OnRender calls it; tests may call it directly).
    void Sync();

    void OnRender() override { Sync(); }
    void OnApplicationPause(bool paused) override;
    void OnQuit() override;

private:
    void syncSource(AudioSource& s, double now);
    std::unique_ptr<AudioBackend> backend_;
    double lastClock_ = -1.0;
    AudioSystem* previous_ = nullptr;
};

}  // namespace lap
