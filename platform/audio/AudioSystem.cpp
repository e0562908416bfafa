/*
 * Once per render, compares the voices held by each enabled source with the ids last handed to the
 * backend, then stops, starts, updates or pauses backend voices to match. The sources hold the
 * play state and the synced ids, pitches and gains. The listener pose is shared by the whole pass,
 * so it is set before any source is visited.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Assert.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

#include <cmath>

namespace lap {

namespace {
AudioSystem* gCurrent = nullptr;

struct ListenerPose {
    Vector3 position{};
    Quaternion inverse = Quaternion::identity();
};
ListenerPose gPose;

// Relative test of 0.1%: after a pitch of 1.0 was sent, 1.0005 is held back but 1.002 goes out.
// Callers keep the last value sent, so slow drift adds up until it passes.
bool moved(float last, float now) {
    const float d = std::fabs(now - last);
    return d > 0.001f * std::fmax(std::fabs(last), 0.001f);
}
}  // namespace

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)), previous_(gCurrent) {
    LAP_ASSERT(backend_ != nullptr, "AudioSystem needs a backend");
    gCurrent = this;
    AudioListener::setVolume(1.0f);
}

AudioSystem::~AudioSystem() {
    // Voices of sources that outlive the system must not point at its backend.
    for (AudioSource* s : AudioSource::Enabled()) {
        // With the ids at 0, a later system starts these voices anew at their current play head.
        s->syncedIds.fill(0);
        s->syncedPaused = false;
    }
    if (gCurrent == this) gCurrent = previous_;
}

AudioSystem* AudioSystem::current() { return gCurrent; }

void AudioSystem::Sync() {
    const double now = AudioSource::Clock();
    // 0 on the first call, while lastClock_ is still -1, and also if the clock steps back.
    const float dt = lastClock_ < 0.0 ? 0.0f : static_cast<float>(std::fmax(0.0, now - lastClock_));
    lastClock_ = now;
    backend_->beginFrame(now, dt);

    auto& orphans = AudioSource::Orphans();
    for (VoiceId id : orphans) backend_->stopVoice(id);
    orphans.clear();

    gPose = ListenerPose{};
    if (AudioListener* l = AudioListener::active()) {
        const Transform& t = l->transform();
        gPose.position = t.position();
        gPose.inverse = Quaternion::Inverse(t.rotation());
    }
    for (AudioSource* s : AudioSource::Enabled()) syncSource(*s, now);
    backend_->endFrame();
}

void AudioSystem::syncSource(AudioSource& s, double /*now*/) {
    s.retireEndedVoices();
    const auto& voices = s.voices();
    const bool paused = s.isPaused();
    const float global = s.ignoreListenerVolume() ? 1.0f : AudioListener::volume();
    const float baseGain = s.mute() ? 0.0f : s.volume() * global;

    VoiceParams p;
    p.pitch = s.pitch();
    p.minDistance = s.minDistance();
    p.maxDistance = s.maxDistance();
    p.priority = s.priority();
    const float blend = s.spatialBlend();
    Vector3 rel{};
    // The blend shrinks the offset before it is turned into listener axes: a source 20 m away at
    // blend 0.5 is placed 10 m away.
    if (blend > 0.0f) rel = gPose.inverse * ((s.transform().position() - gPose.position) * blend);

    for (int slot = 0; slot < AudioSource::kVoiceSlots; ++slot) {
        const AudioSource::Voice& v = voices[static_cast<size_t>(slot)];
        VoiceId& synced = s.syncedIds[static_cast<size_t>(slot)];
        // With 7 synced and 9 in the slot, 7 stops here and 9 starts below; with 0 in the slot,
        // only the stop happens.
        if (synced != 0 && synced != v.id) {
            backend_->stopVoice(synced);
            synced = 0;
        }
        if (v.id == 0 || !v.clip) continue;
        p.gain = baseGain * (slot == 0 ? 1.0f : v.volumeScale);
        p.loop = v.loop;
        p.spatial = blend > 0.0f && v.clip->channels() == 1;
        p.position = p.spatial ? rel : Vector3{};
        float& lastPitch = s.syncedPitch[static_cast<size_t>(slot)];
        float& lastGain = s.syncedGain[static_cast<size_t>(slot)];
        if (synced == 0) {
            VoiceStart start;
            start.clip = v.clip;
            start.sourceName = s.gameObject().name;
            start.oneShot = slot > 0;
            start.offsetSeconds = static_cast<float>(s.voiceHead(slot));
            backend_->startVoice(v.id, start, p);
            synced = v.id;
            lastPitch = p.pitch;
            lastGain = p.gain;
            // syncedPaused may already be true, in which case the change test below would not
            // pause this new voice.
            if (paused) backend_->setVoicePaused(v.id, true);
            continue;
        }
        // Spatial voices are sent every time, since listener or source may have moved. The zero
        // test catches a gain reaching or leaving silence in a step too small for moved(), such as
        // 0.0000005 to 0.
        if (p.spatial || moved(lastPitch, p.pitch) || moved(lastGain, p.gain) || (p.gain == 0.0f) != (lastGain == 0.0f)) {
            backend_->updateVoice(v.id, p);
            lastPitch = p.pitch;
            lastGain = p.gain;
        }
        if (paused != s.syncedPaused) backend_->setVoicePaused(v.id, paused);
    }
    // Written after the loop because the slots share one flag; setting it earlier would hide the
    // change from later slots.
    s.syncedPaused = paused;
}

void AudioSystem::OnApplicationPause(bool paused) { backend_->setDevicePaused(paused); }

void AudioSystem::OnQuit() {
    for (AudioSource* s : AudioSource::Enabled()) {
        for (VoiceId& id : s->syncedIds) {
            if (id != 0) backend_->stopVoice(id);
            id = 0;
        }
    }
    for (VoiceId id : AudioSource::Orphans()) backend_->stopVoice(id);
    AudioSource::Orphans().clear();
    backend_->endFrame();
}

}  // namespace lap
