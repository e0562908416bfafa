/*
 * Keeps the books on what each source is playing; no device is touched here. Starting a sound
 * fills a Voice slot with a fresh id, a clip, a start offset and the clock time: slot 0 holds the
 * source's own clip, the other slots hold one-shots. The play head is computed, not stepped:
 * headSeconds + (now - clockAt) * pitch_. Hence foldHeads must run before pitch_ or paused_
 * changes under live voices. Enabled sources stand in a shared registry, and ids left in syncedIds
 * go to Orphans() when a source is disabled or destroyed.
 */
#include "platform/audio/AudioSource.h"

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

#include <algorithm>
#include <cmath>

namespace lap {

namespace {
VoiceId gNextVoice = 1;
VoiceId newVoiceId() {
    VoiceId id = gNextVoice++;
    if (gNextVoice == 0) gNextVoice = 1;  // wrapped after four billion starts; 0 stays "none"
    return id;
}
std::vector<AudioSource*>& enabledSources() {
    static std::vector<AudioSource*> v = [] {
        std::vector<AudioSource*> r;
        r.reserve(256);
        return r;
    }();
    return v;
}
bool setChecked(float& field, float v, float lo, float hi, const char* what) {
    if (std::isnan(v)) {
        Log::Warn("audio: {} NaN ignored (kept {})", what, field);
        return false;
    }
    field = std::clamp(v, lo, hi);
    return true;
}
}  // namespace

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
    // Destroyed without OnDisable (an engine torn down in a test): still leave the registry.
    if (registered_) {
        auto& v = enabledSources();
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        registered_ = false;
    }
    // Ids are plain numbers, so they can outlive the source in this list. OnDisable zeroes the
    // ones it queues, so none is added twice.
    for (VoiceId id : syncedIds)
        if (id != 0) Orphans().push_back(id);
}

double AudioSource::Clock() {
    Engine* e = Engine::currentOrNull();
    return e != nullptr ? e->time().unscaledTime : 0.0;
}

const std::vector<AudioSource*>& AudioSource::Enabled() { return enabledSources(); }

std::vector<VoiceId>& AudioSource::Orphans() {
    static std::vector<VoiceId> v = [] {
        std::vector<VoiceId> r;
        r.reserve(256);
        return r;
    }();
    return v;
}

// Only slot 0 is silenced, so one-shots play on. A start offset set for the old clip is dropped,
// and the no-clip warning may be given again.
void AudioSource::setClip(AudioClipPtr clip) {
    if (clip == clip_) return;
    if (voices_[0].id != 0) {
        voices_[0] = Voice{};
    }
    clip_ = std::move(clip);
    pendingStart_ = 0.0;
    warnedNoClip_ = false;
}

void AudioSource::setPitch(float p) {
    if (std::isnan(p)) {
        Log::Warn("audio: pitch NaN ignored (kept {})", pitch_);
        return;
    }
    // Banks the time played at the old pitch. After 2 s at pitch 1, then 1 s at pitch 2, the head
    // is 2 + 2 = 4 s; without the fold all 3 s would count double and give 6.
    foldHeads();
    pitch_ = std::clamp(p, kMinPitch, kMaxPitch);
}

void AudioSource::setVolume(float v) { setChecked(volume_, v, 0.0f, 1.0f, "volume"); }
void AudioSource::setSpatialBlend(float b) { setChecked(spatialBlend_, b, 0.0f, 1.0f, "spatial blend"); }
void AudioSource::setMinDistance(float m) {
    // Raising the minimum past the maximum drags the maximum along (min 200 turns max 150 into
    // 200). setMaxDistance relies on this, as std::clamp needs its lower bound not above its
    // upper.
    if (setChecked(minDistance_, m, 0.01f, 1.0e6f, "min distance")) maxDistance_ = std::max(maxDistance_, minDistance_);
}
void AudioSource::setMaxDistance(float m) { setChecked(maxDistance_, m, minDistance_, 1.0e6f, "max distance"); }
void AudioSource::setPriority(int p) { priority_ = std::clamp(p, 0, 256); }

// Moves each live voice's reference point to now. While paused only clockAt advances, so the
// silent time is not counted.
void AudioSource::foldHeads() {
    const double now = Clock();
    for (Voice& v : voices_) {
        if (v.id == 0) continue;
        if (!paused_) v.headSeconds += (now - v.clockAt) * static_cast<double>(pitch_);
        v.clockAt = now;
    }
}

// An empty slot counts as ended, which lets PlayOneShot take it. A slot with an id has a clip,
// because Play and PlayOneShot refuse null ones and setClip clears slot 0.
bool AudioSource::voiceEnded(const Voice& v, double now) const {
    if (v.id == 0) return true;
    if (v.loop) return false;
    const double head = v.headSeconds + (paused_ ? 0.0 : (now - v.clockAt) * static_cast<double>(pitch_));
    return head >= static_cast<double>(v.clip->length());
}

double AudioSource::voiceHead(int slot) const {
    const Voice& v = voices_[static_cast<size_t>(slot)];
    if (v.id == 0 || !v.clip) return 0.0;
    double head = v.headSeconds + (paused_ ? 0.0 : (Clock() - v.clockAt) * static_cast<double>(pitch_));
    const double len = static_cast<double>(v.clip->length());
    if (len <= 0.0) return 0.0;
    if (v.loop) return std::fmod(head, len);
    return std::min(head, len);
}

void AudioSource::startMain(double fromSeconds) {
    Voice& v = voices_[0];
    v = Voice{};
    v.id = newVoiceId();
    v.clip = clip_;
    v.loop = loop_;
    v.headSeconds = fromSeconds;
    v.clockAt = Clock();
}

void AudioSource::Play() {
    if (!clip_) {
        if (!warnedNoClip_) {
            Log::Warn("audio: Play on '{}' without a clip", gameObject().name);
            warnedNoClip_ = true;
        }
        return;
    }
    if (paused_) {
        // Play while paused restarts from the start; one-shots resume with the source.
        foldHeads();
        paused_ = false;
    }
    startMain(pendingStart_);
    pendingStart_ = 0.0;
}

void AudioSource::stopAll() {
    for (Voice& v : voices_) v = Voice{};
    paused_ = false;
}

void AudioSource::Stop() {
    stopAll();
    pendingStart_ = 0.0;
}

void AudioSource::Pause() {
    if (paused_) return;
    foldHeads();
    paused_ = true;
}

void AudioSource::UnPause() {
    if (!paused_) return;
    // Folded while paused_ is still true: paused at 2 s and resumed 8 s later, the head stays at 2
    // and only clockAt moves.
    foldHeads();
    paused_ = false;
}

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volumeScale) {
    if (!clip) return;
    if (std::isnan(volumeScale)) volumeScale = 1.0f;
    const double now = Clock();
    // A free slot, or an ended one, or else the oldest (smallest id).
    int slot = -1;
    for (int i = 1; i < kVoiceSlots; ++i) {
        if (voiceEnded(voices_[static_cast<size_t>(i)], now)) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        slot = 1;
        for (int i = 2; i < kVoiceSlots; ++i)
            if (voices_[static_cast<size_t>(i)].id < voices_[static_cast<size_t>(slot)].id) slot = i;
    }
    // A one-shot resumes the whole source, so the fold comes first to keep the other voices where
    // they were paused.
    if (paused_) {
        foldHeads();
        paused_ = false;
    }
    Voice& v = voices_[static_cast<size_t>(slot)];
    v = Voice{};
    v.id = newVoiceId();
    v.clip = clip;
    v.loop = false;
    v.volumeScale = std::clamp(volumeScale, 0.0f, 1.0f);
    v.headSeconds = 0.0;
    v.clockAt = now;
}

bool AudioSource::isPlaying() const {
    if (paused_) return false;
    const double now = Clock();
    for (const Voice& v : voices_)
        if (!voiceEnded(v, now)) return true;
    return false;
}

float AudioSource::time() const {
    if (voices_[0].id == 0) return static_cast<float>(pendingStart_);
    return static_cast<float>(voiceHead(0));
}

void AudioSource::setTime(float seconds) {
    if (!std::isfinite(seconds)) {
        Log::Warn("audio: time {} ignored", seconds);
        return;
    }
    const double len = clip_ ? static_cast<double>(clip_->length()) : 0.0;
    // Stops a microsecond short of the end, since a head equal to the length counts as ended. The
    // inner max keeps the range valid with no clip, when len is 0.
    const double t = std::clamp(static_cast<double>(seconds), 0.0, std::max(0.0, len - 1.0e-6));
    if (voices_[0].id == 0) {
        pendingStart_ = t;
        return;
    }
    // A new voice id makes the system restart the device voice at the new offset.
    const bool wasPaused = paused_;
    startMain(t);
    paused_ = wasPaused;
}

VoiceId AudioSource::mainVoice() const {
    return voiceEnded(voices_[0], Clock()) ? 0 : voices_[0].id;
}

// Clearing a slot drops its hold on the clip; for slot 0, time() then falls back to pendingStart_.
void AudioSource::retireEndedVoices() {
    const double now = Clock();
    for (Voice& v : voices_)
        if (v.id != 0 && voiceEnded(v, now)) v = Voice{};
}

void AudioSource::OnEnable() {
    if (!registered_) {
        enabledSources().push_back(this);
        registered_ = true;
    }
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() {
    stopAll();
    if (registered_) {
        auto& v = enabledSources();
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        registered_ = false;
    }
    // Zeroing each id after queuing it lets OnDestroy call this again without queuing a voice
    // twice.
    for (VoiceId& id : syncedIds) {
        if (id != 0) Orphans().push_back(id);
        id = 0;
    }
}

void AudioSource::OnDestroy() { OnDisable(); }

}  // namespace lap

namespace lap {

void AudioSource::setLoop(bool on) {
    if (on == loop_) return;
    Voice& v = voices_[0];
    if (v.id != 0 && v.clip && loop_ && !on) {
        // Stop looping: finish the lap now under way.
        foldHeads();
        // A looping voice's head keeps growing past the clip length. At 7.5 s in a 3 s clip the
        // lap is at 1.5 s; left at 7.5, voiceEnded would end the voice at once.
        const double len = static_cast<double>(v.clip->length());
        if (len > 0.0) v.headSeconds = std::fmod(v.headSeconds, len);
    }
    loop_ = on;
    if (v.id != 0) v.loop = on;
}

}  // namespace lap
