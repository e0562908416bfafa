/*
 * Tracks enabled listeners in a process-wide list ordered by when they were enabled, whose last
 * entry is the active one, beside one shared volume.
 */
#include "platform/audio/AudioListener.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>

namespace lap {

namespace {
float gVolume = 1.0f;
std::vector<AudioListener*>& listeners() {
    static std::vector<AudioListener*> v;
    return v;
}
}  // namespace

AudioListener::AudioListener() = default;

// Covers a listener destroyed while still enabled, which would leave active() returning a dangling
// pointer.
AudioListener::~AudioListener() {
    auto& v = listeners();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

float AudioListener::volume() { return gVolume; }

void AudioListener::setVolume(float v) {
    if (!std::isfinite(v)) {
        Log::Warn("audio: listener volume {} ignored (kept {})", v, gVolume);
        return;
    }
    gVolume = std::clamp(v, 0.0f, 1.0f);
}

AudioListener* AudioListener::active() {
    auto& v = listeners();
    return v.empty() ? nullptr : v.back();
}

void AudioListener::OnEnable() {
    auto& v = listeners();
    // Enabling again moves the listener to the back instead of listing it twice.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    v.push_back(this);
}

void AudioListener::OnDisable() {
    auto& v = listeners();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

}  // namespace lap
