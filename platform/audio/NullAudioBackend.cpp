#include "platform/audio/NullAudioBackend.h"

#include "platform/audio/WavFile.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>

namespace lap {

namespace {
// The threshold is relative with a floor: from 0.5 a change must exceed 0.0005, and from 0 it must
// exceed 0.000001, so a last value of zero still gives a usable threshold.
bool movedBy(float last, float now) { return std::fabs(now - last) > 0.001f * std::fmax(std::fabs(last), 0.001f); }
const std::vector<VoiceSample> kNoHistory;

// Gains of one voice into left/right at these parameters (before the voice's own gain).
void panGains(const VoiceParams& p, int channels, float& l, float& r) {
    if (channels == 2 || !p.spatial) {
        // A centred mono voice keeps constant power across both speakers; stereo maps 1:1.
        l = r = channels == 2 ? 1.0f : 0.70710678f;
        return;
    }
    const float d = p.position.magnitude();
    const float minD = std::fmax(p.minDistance, 0.01f);
    const float maxD = std::fmax(p.maxDistance, minD);
    const float dc = std::clamp(d, minD, maxD);
    const float att = minD / dc;  // inverse distance, rolloff 1, clamped
    // With x = 3, z = 4, minDistance 1 and maxDistance 10, d is 5, att 0.2 and pan 0.6; a is then
    // about 1.257, giving l = 0.062 and r = 0.190. A voice at the listener's position has no
    // direction and is centred.
    const float pan = d > 1.0e-4f ? std::clamp(p.position.x / d, -1.0f, 1.0f) : 0.0f;
    const float a = (pan + 1.0f) * 0.78539816f;  // 0..pi/2
    l = std::cos(a) * att;
    r = std::sin(a) * att;
}
}  // namespace

NullAudioBackend::NullAudioBackend(int sampleRate)
    : rate_(std::clamp(sampleRate, AudioClip::kMinRate, AudioClip::kMaxRate)), limiter_(rate_) {
    events_.reserve(1024);
}

NullAudioBackend::~NullAudioBackend() = default;

void NullAudioBackend::record(AudioEvent e) {
    if (events_.size() >= kMaxEvents) {
        if (!warnedFull_) {
            Log::Warn("audio: null backend recording is full ({} events); later events are not recorded", kMaxEvents);
            warnedFull_ = true;
        }
        return;
    }
    events_.push_back(std::move(e));
}

void NullAudioBackend::sample(VoiceId id, const VoiceParams& p, bool force) {
    auto& h = history_[id];
    // The comparison is with the last stored sample, not the last sync, so a slow drift is still
    // recorded once it adds up to more than the threshold.
    if (!force && !h.empty() && !movedBy(h.back().pitch, p.pitch) && !movedBy(h.back().gain, p.gain)) return;
    if (sampleCount_ >= kMaxSamples) {
        if (!warnedFull_) {
            Log::Warn("audio: null backend recording is full ({} samples); later changes are not recorded", kMaxSamples);
            warnedFull_ = true;
        }
        return;
    }
    h.push_back({clock_, p.pitch, p.gain});
    ++sampleCount_;
}

void NullAudioBackend::beginFrame(double clock, float dt) {
    clock_ = clock;
    if (mixing_ && !devicePaused_ && dt > 0.0f) {
        // Whole frames are rendered and the fraction is carried over: 0.0167 s at 48000 Hz is
        // 801.6 frames, so 801 are mixed and 0.6 waits for the next sync. Without the carry the
        // mix would run short.
        mixDebt_ += static_cast<double>(dt) * rate_;
        const int frames = static_cast<int>(mixDebt_);
        mixDebt_ -= frames;
        mixFrames(frames);
    }
    // This has to follow mixFrames, which still needs the old ramp; the values reached become the
    // start of the next one.
    for (auto& [id, v] : voices_) {
        v.from = v.to;
        v.fresh = false;
    }
}

void NullAudioBackend::startVoice(VoiceId id, const VoiceStart& start, const VoiceParams& params) {
    // Later code dereferences the clip without a check, so a voice without one must not enter the
    // table.
    if (id == 0 || !start.clip) return;
    Voice v;
    v.clip = start.clip;
    v.from = v.to = params;
    v.loop = params.loop;
    v.head = static_cast<double>(start.offsetSeconds) * start.clip->frequency();
    voices_[id] = std::move(v);
    AudioEvent e;
    e.kind = AudioEvent::Kind::Start;
    e.clock = clock_;
    e.voice = id;
    e.clip = start.clip->name();
    e.source = std::string(start.sourceName);
    e.loop = params.loop;
    e.oneShot = start.oneShot;
    e.pitch = params.pitch;
    e.gain = params.gain;
    e.offset = start.offsetSeconds;
    record(std::move(e));
    sample(id, params, true);
}

void NullAudioBackend::updateVoice(VoiceId id, const VoiceParams& params) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    it->second.to = params;
    it->second.loop = params.loop;
    // A voice started in this sync has not been rendered yet, so the update replaces its starting
    // values instead of ramping from them.
    if (it->second.fresh) it->second.from = params;
    sample(id, params, false);
}

void NullAudioBackend::setVoicePaused(VoiceId id, bool paused) {
    auto it = voices_.find(id);
    if (it == voices_.end() || it->second.paused == paused) return;
    it->second.paused = paused;
    AudioEvent e;
    e.kind = paused ? AudioEvent::Kind::Pause : AudioEvent::Kind::Resume;
    e.clock = clock_;
    e.voice = id;
    e.clip = it->second.clip->name();
    e.pitch = it->second.to.pitch;
    e.gain = it->second.to.gain;
    record(std::move(e));
}

void NullAudioBackend::stopVoice(VoiceId id) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    AudioEvent e;
    e.kind = AudioEvent::Kind::Stop;
    e.clock = clock_;
    e.voice = id;
    e.clip = it->second.clip->name();
    e.loop = it->second.loop;
    e.pitch = it->second.to.pitch;
    e.gain = it->second.to.gain;
    record(std::move(e));
    voices_.erase(it);
}

void NullAudioBackend::endFrame() {}

std::vector<AudioEvent> NullAudioBackend::starts(std::string_view clipName) const {
    std::vector<AudioEvent> out;
    for (const AudioEvent& e : events_)
        if (e.kind == AudioEvent::Kind::Start && e.clip == clipName) out.push_back(e);
    return out;
}

const std::vector<VoiceSample>& NullAudioBackend::history(VoiceId id) const {
    auto it = history_.find(id);
    return it == history_.end() ? kNoHistory : it->second;
}

const VoiceParams* NullAudioBackend::params(VoiceId id) const {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second.to;
}

// Running voices and the rendered mix are kept; only the log, the histories and their limits start
// afresh.
void NullAudioBackend::clearRecording() {
    events_.clear();
    history_.clear();
    sampleCount_ = 0;
    warnedFull_ = false;
}

void NullAudioBackend::enableMix(float maxMixSeconds, bool limit) {
    mixing_ = true;
    limit_ = limit;
    limiter_.reset();
    mixCapFrames_ = static_cast<size_t>(std::fmax(0.0f, maxMixSeconds) * static_cast<float>(rate_));
    mix_.reserve(std::min<size_t>(mixCapFrames_, static_cast<size_t>(rate_) * 30) * 2);
}

void NullAudioBackend::mixFrames(int frames) {
    const size_t have = mix_.size() / 2;
    if (have >= mixCapFrames_) return;
    frames = static_cast<int>(std::min<size_t>(static_cast<size_t>(frames), mixCapFrames_ - have));
    if (frames <= 0) return;
    const size_t base = mix_.size();
    mix_.resize(base + static_cast<size_t>(frames) * 2, 0.0f);
    float* out = mix_.data() + base;
    const float inv = 1.0f / static_cast<float>(frames);
    for (auto& [id, v] : voices_) {
        if (v.paused) continue;
        const AudioClip& c = *v.clip;
        const int64_t n = c.samples();
        if (n <= 0) continue;
        float l0, r0, l1, r1;
        panGains(v.from, c.channels(), l0, r0);
        panGains(v.to, c.channels(), l1, r1);
        const double rateRatio = static_cast<double>(c.frequency()) / rate_;
        for (int i = 0; i < frames; ++i) {
            if (!v.loop && v.head >= static_cast<double>(n)) break;
            const float t = static_cast<float>(i) * inv;
            const float pitch = v.from.pitch + (v.to.pitch - v.from.pitch) * t;
            const float gain = v.from.gain + (v.to.gain - v.from.gain) * t;
            const float gl = gain * (l0 + (l1 - l0) * t);
            const float gr = gain * (r0 + (r1 - r0) * t);
            const int64_t i0 = static_cast<int64_t>(v.head);
            const float frac = static_cast<float>(v.head - static_cast<double>(i0));
            const int64_t i1 = (v.loop || i0 + 1 < n) ? i0 + 1 : i0;
            if (c.channels() == 2) {
                const float a = c.sample(i0, 0) + (c.sample(i1, 0) - c.sample(i0, 0)) * frac;
                const float b = c.sample(i0, 1) + (c.sample(i1, 1) - c.sample(i0, 1)) * frac;
                out[2 * i] += a * gl;
                out[2 * i + 1] += b * gr;
            } else {
                const float a = c.sample(i0, 0) + (c.sample(i1, 0) - c.sample(i0, 0)) * frac;
                out[2 * i] += a * gl;
                out[2 * i + 1] += a * gr;
            }
            v.head += static_cast<double>(pitch) * rateRatio;
            if (v.loop && v.head >= static_cast<double>(n)) v.head = std::fmod(v.head, static_cast<double>(n));
        }
    }
    if (limit_) limiter_.process(out, static_cast<size_t>(frames), 2);
}

bool NullAudioBackend::writeMixWav(const std::string& path, std::string* error) const {
    return WriteWav(path, rate_, 2, mix_, error);
}

}  // namespace lap
