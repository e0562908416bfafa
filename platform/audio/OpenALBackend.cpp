/*
 * Plays voices through OpenAL while keeping its own record of them, so a voice exists whether or
 * not a device source is playing it. A sync runs beginFrame, then the start, update, pause and
 * stop calls, then endFrame. Starts and updates touch just the record; endFrame retires finished
 * voices, ranks the rest, hands out sources and sends changed parameters. Play heads are computed
 * from the clock set in beginFrame, which lets a voice without a source keep its place. The AL
 * calls rely on the context that Open made current and the destructor tears down.
 */
#include "platform/audio/OpenALBackend.h"

#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace lap {

namespace {
// Measured on the clock passed to beginFrame. lastPoll starts at 0, so the first query comes once
// that clock reaches 1.0.
constexpr double kPollSeconds = 1.0;
const char* alErrorName(ALenum e) {
    switch (e) {
        case AL_INVALID_NAME: return "AL_INVALID_NAME";
        case AL_INVALID_ENUM: return "AL_INVALID_ENUM";
        case AL_INVALID_VALUE: return "AL_INVALID_VALUE";
        case AL_INVALID_OPERATION: return "AL_INVALID_OPERATION";
        case AL_OUT_OF_MEMORY: return "AL_OUT_OF_MEMORY";
        default: return "AL error";
    }
}
}  // namespace

struct OpenALBackend::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::string deviceName;
    int rate = 48000;
    // Cleared when a poll finds the device gone and not set again afterwards, which also keeps the
    // warning to one.
    bool connected = true;
    bool canPollConnected = false;
    // The four entry points below stay null when their extension is absent, so callers test them
    // before use. Without deferral, source changes take effect as they are made instead of
    // together in endFrame.
    LPALDEFERUPDATESSOFT deferUpdates = nullptr;
    LPALPROCESSUPDATESSOFT processUpdates = nullptr;
    LPALCDEVICEPAUSESOFT devicePause = nullptr;
    LPALCDEVICERESUMESOFT deviceResume = nullptr;
    // Index into the library's resampler list; -1 leaves the library's default in place.
    ALint resampler = -1;
    bool directChannels = false;

    // One device source. An owner of 0 marks it free, which is why startVoice refuses voice id 0.
    struct Slot {
        ALuint source = 0;
        VoiceId owner = 0;
    };
    std::vector<Slot> pool;
    std::unordered_map<uint64_t, ALuint> buffers;  // clip id -> device buffer

    // A requested voice, with or without a source. slot is an index into pool, or -1 while
    // waiting. dirty means params changed since they were last sent to a source. An ended voice
    // stays listed, without a source, until stopVoice removes it.
    struct Voice {
        VoiceId id = 0;
        AudioClipPtr clip;
        VoiceParams params;
        double head = 0.0;     // clip seconds at clockAt
        double clockAt = 0.0;
        bool paused = false;
        bool ended = false;
        bool dirty = true;
        int slot = -1;
    };
    std::vector<Voice> voices;
    // voice is an index into voices, not an id, so it holds just within one endFrame; stopVoice
    // reorders that vector.
    struct Candidate {
        int voice;
        float key;
    };
    std::vector<Candidate> candidates;
    std::vector<ALuint> toPlay;

    double clock = 0.0;
    double lastPoll = 0.0;
    int errors = 0;
    std::vector<ALenum> loggedErrors;
    bool warnedSteal = false;

    Voice* find(VoiceId id) {
        for (Voice& v : voices)
            if (v.id == id) return &v;
        return nullptr;
    }
    // alGetError returns the recorded error and clears it, so the one reported may come from an
    // earlier unchecked call rather than the one named by where. errors rises by one per failing
    // check.
    void check(const char* where) {
        const ALenum e = alGetError();
        if (e == AL_NO_ERROR) return;
        ++errors;
        if (std::find(loggedErrors.begin(), loggedErrors.end(), e) == loggedErrors.end()) {
            loggedErrors.push_back(e);
            Log::Warn("audio: {} in {} (further ones of this kind are counted, not logged)", alErrorName(e), where);
        }
    }
    // Gives the play head in clip seconds without asking the device. With head 1.0, pitch 2 and
    // 0.5 s since clockAt the result is 2.0. For loops it keeps growing past the clip length;
    // acquire wraps it.
    double headNow(const Voice& v) const {
        return v.paused ? v.head : v.head + (clock - v.clockAt) * static_cast<double>(v.params.pitch);
    }
    // Moves the reference point to now. It must run before pitch or paused changes, otherwise
    // headNow would apply the new value to time already played: 2 s at pitch 1 followed by a
    // switch to pitch 2 would read as 4 s instead of 2.
    void fold(Voice& v) {
        v.head = headNow(v);
        v.clockAt = clock;
    }
    // Returns the clip's cached buffer or uploads its 16-bit samples on first use. A result of 0
    // means no buffer could be made; acquire then leaves the voice waiting, and endFrame tries
    // again if the voice is still chosen.
    ALuint bufferFor(const AudioClip& c) {
        auto it = buffers.find(c.id());
        if (it != buffers.end()) return it->second;
        ALuint b = 0;
        alGenBuffers(1, &b);
        check("alGenBuffers");
        if (b == 0) return 0;
        alBufferData(b, c.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, c.data().data(),
                     static_cast<ALsizei>(c.data().size() * sizeof(int16_t)), c.frequency());
        check("alBufferData");
        buffers.emplace(c.id(), b);
        return b;
    }
    // Sends the full parameter set, because a source passes from voice to voice and would
    // otherwise keep the last owner's settings. The floors keep pitch and reference distance above
    // zero, and the maximum distance is never below the minimum.
    void apply(ALuint s, const Voice& v) {
        const VoiceParams& p = v.params;
        alSourcef(s, AL_PITCH, std::max(p.pitch, 0.01f));
        alSourcef(s, AL_GAIN, std::clamp(p.gain, 0.0f, 1.0f));
        alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        if (p.spatial) {
            // Our frame is left-handed with +Z ahead; AL's is right-handed with -Z ahead.
            alSource3f(s, AL_POSITION, p.position.x, p.position.y, -p.position.z);
            alSourcef(s, AL_ROLLOFF_FACTOR, 1.0f);
            alSourcef(s, AL_REFERENCE_DISTANCE, std::max(p.minDistance, 0.01f));
            alSourcef(s, AL_MAX_DISTANCE, std::max(p.maxDistance, p.minDistance));
        } else {
            // Sources are listener-relative, so the origin is the listener itself; with rolloff 0,
            // distance has no effect on the gain.
            alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
        }
    }
    // Frees the slot but keeps the voice and its head. The source is stopped first because AL
    // refuses to change the buffer of a playing or paused source.
    void release(Voice& v) {
        if (v.slot < 0) return;
        Slot& sl = pool[static_cast<size_t>(v.slot)];
        alSourceStop(sl.source);
        alSourcei(sl.source, AL_BUFFER, 0);
        sl.owner = 0;
        v.slot = -1;
    }
    // Loads the voice into the first free source and queues it in toPlay; endFrame does the actual
    // start. Returns false, leaving slot at -1, when no source is free or the clip has no buffer.
    bool acquire(Voice& v) {
        for (size_t i = 0; i < pool.size(); ++i) {
            if (pool[i].owner != 0) continue;
            const ALuint buf = bufferFor(*v.clip);
            if (buf == 0) return false;
            const ALuint s = pool[i].source;
            alSourcei(s, AL_BUFFER, static_cast<ALint>(buf));
            if (directChannels) alSourcei(s, AL_DIRECT_CHANNELS_SOFT, v.clip->channels() == 2 ? AL_TRUE : AL_FALSE);
            if (resampler >= 0) alSourcei(s, AL_SOURCE_RESAMPLER_SOFT, resampler);
            apply(s, v);
            double at = headNow(v);
            const double len = static_cast<double>(v.clip->length());
            // A loop that waited has run past its end: head 7.5 in a 2 s clip resumes at 1.5. The
            // clamp below stops just short of the length, since AL rejects an offset beyond the
            // clip.
            if (len > 0.0 && v.params.loop) at = std::fmod(at, len);
            alSourcef(s, AL_SEC_OFFSET, static_cast<float>(std::clamp(at, 0.0, std::max(0.0, len - 1.0e-4))));
            pool[i].owner = v.id;
            v.slot = static_cast<int>(i);
            v.dirty = false;
            // A paused voice gets its source loaded but not started; setVoicePaused plays it on
            // resume.
            if (!v.paused) toPlay.push_back(s);
            check("starting a voice");
            return true;
        }
        return false;
    }
    // What a voice is worth keeping: priority first, then how loud it would be heard.
    float keyOf(const Voice& v) const {
        float heard = v.params.gain;
        if (v.params.spatial) {
            // The listener sits at the origin, so the magnitude is the distance. This matches the
            // distance model set in Open: gain 0.8, minimum 5 and distance 20 give 0.8 * 5 / 20 =
            // 0.2.
            const float d = std::clamp(v.params.position.magnitude(), std::max(v.params.minDistance, 0.01f),
                                       std::max(v.params.maxDistance, v.params.minDistance));
            heard *= std::max(v.params.minDistance, 0.01f) / d;
        }
        // A sounding voice heard at 0.5 counts as 0.625, so a waiting one of the same priority at
        // 0.6 does not displace it.
        if (v.slot >= 0) heard *= 1.25f;  // hysteresis: a sounding voice is not swapped for an equal one
        return static_cast<float>(v.params.priority) * 4.0f - std::min(heard, 1.0f);
    }
};

OpenALBackend::OpenALBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Impl has no destructor of its own, so each failure after the device opens must undo by hand what
// was made so far, context before device.
std::unique_ptr<OpenALBackend> OpenALBackend::Open(const OpenALOptions& options, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<OpenALBackend> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    auto impl = std::make_unique<Impl>();
    impl->device = alcOpenDevice(options.deviceName.empty() ? nullptr : options.deviceName.c_str());
    if (impl->device == nullptr) return fail("no output device could be opened");
    std::vector<ALCint> attrs;
    if (options.sampleRate > 0) attrs.insert(attrs.end(), {ALC_FREQUENCY, options.sampleRate});
    // The device's own limiter on the final mix: a pile-up of crashes over engines and music is
    // turned down instead of clipping (the library may leave it off for some outputs).
    if (alcIsExtensionPresent(impl->device, "ALC_SOFT_output_limiter") == ALC_TRUE)
        attrs.insert(attrs.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE});
    // The attribute list is key and value pairs ended by a zero.
    attrs.push_back(0);
    impl->context = alcCreateContext(impl->device, attrs.data());
    if (impl->context == nullptr || alcMakeContextCurrent(impl->context) == ALC_FALSE) {
        if (impl->context) alcDestroyContext(impl->context);
        alcCloseDevice(impl->device);
        return fail("the device refused a context");
    }
    ALCint freq = 0;
    // The requested rate is a hint, so the rate actually granted is read back.
    alcGetIntegerv(impl->device, ALC_FREQUENCY, 1, &freq);
    impl->rate = freq > 0 ? freq : 48000;
    const ALCchar* name = alcGetString(impl->device, ALC_DEVICE_SPECIFIER);
    impl->deviceName = name ? name : "";
    impl->canPollConnected = alcIsExtensionPresent(impl->device, "ALC_EXT_disconnect") == ALC_TRUE;
    if (alcIsExtensionPresent(impl->device, "ALC_SOFT_pause_device") == ALC_TRUE) {
        impl->devicePause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(impl->device, "alcDevicePauseSOFT"));
        impl->deviceResume = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(impl->device, "alcDeviceResumeSOFT"));
    }
    if (alIsExtensionPresent("AL_SOFT_deferred_updates") == AL_TRUE) {
        impl->deferUpdates = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
        impl->processUpdates = reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
    }
    impl->directChannels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    std::string resamplerName = "default";
    if (alIsExtensionPresent("AL_SOFT_source_resampler") == AL_TRUE) {
        auto getStringi = reinterpret_cast<LPALGETSTRINGISOFT>(alGetProcAddress("alGetStringiSOFT"));
        const ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
        // Engine layers are pitched up to 3-4x: prefer the shortest band-limited sinc, then cubic.
        int cubic = -1;
        for (ALint i = 0; getStringi != nullptr && i < count; ++i) {
            const char* n = getStringi(AL_RESAMPLER_NAME_SOFT, i);
            if (n == nullptr) continue;
            const std::string s = n;
            // Takes the first name containing "Sinc", while cubic is just remembered as a
            // fallback: for Linear, Cubic, BSinc12, BSinc24 the choice is index 2.
            if (impl->resampler < 0 && s.find("Sinc") != std::string::npos) {
                impl->resampler = i;
                resamplerName = s;
            }
            if (s.find("Cubic") != std::string::npos) cubic = i;
        }
        if (impl->resampler < 0 && cubic >= 0) {
            impl->resampler = cubic;
            resamplerName = "Cubic";
        }
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alListenerf(AL_GAIN, 1.0f);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    // Drops errors left by the setup above, which the first alGenSources test would otherwise take
    // for a failure.
    alGetError();
    const int want = std::clamp(options.poolSize, 1, 256);
    for (int i = 0; i < want; ++i) {
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR || s == 0) break;  // the device has fewer voices: use what it has
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        impl->pool.push_back({s, 0});
    }
    if (impl->pool.empty()) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(impl->context);
        alcCloseDevice(impl->device);
        return fail("the device gave no sources");
    }
    // Room to avoid reallocating during play, not a limit on voices.
    impl->voices.reserve(128);
    impl->candidates.reserve(128);
    impl->toPlay.reserve(impl->pool.size());
    impl->loggedErrors.reserve(8);
    Log::Info("audio: device '{}' at {} Hz, {} voices, resampler {}", impl->deviceName, impl->rate, impl->pool.size(),
              resamplerName);
    return std::unique_ptr<OpenALBackend>(new OpenALBackend(std::move(impl)));
}

// Sources go before buffers, since AL will not delete a buffer still attached to a source. Both
// need the context, which must be released and destroyed before the device closes.
OpenALBackend::~OpenALBackend() {
    Impl& m = *impl_;
    for (Impl::Slot& s : m.pool) {
        alSourceStop(s.source);
        alSourcei(s.source, AL_BUFFER, 0);
        alDeleteSources(1, &s.source);
    }
    for (auto& [id, b] : m.buffers) alDeleteBuffers(1, &b);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m.context);
    alcCloseDevice(m.device);
}

bool OpenALBackend::hasDevice() const { return impl_->connected; }
int OpenALBackend::sampleRate() const { return impl_->rate; }
int OpenALBackend::bufferCount() const { return static_cast<int>(impl_->buffers.size()); }
int OpenALBackend::errorCount() const { return impl_->errors; }
const std::string& OpenALBackend::deviceName() const { return impl_->deviceName; }

int OpenALBackend::activeVoices() const {
    int n = 0;
    for (const Impl::Voice& v : impl_->voices) n += v.ended ? 0 : 1;
    return n;
}
int OpenALBackend::audibleVoices() const {
    int n = 0;
    for (const Impl::Voice& v : impl_->voices) n += (v.slot >= 0 && !v.ended) ? 1 : 0;
    return n;
}
bool OpenALBackend::isVoiceAudible(VoiceId id) const {
    for (const Impl::Voice& v : impl_->voices)
        if (v.id == id) return v.slot >= 0 && !v.ended;
    return false;
}
int OpenALBackend::virtualVoices() const { return activeVoices() - audibleVoices(); }

void OpenALBackend::beginFrame(double clock, float /*dt*/) {
    Impl& m = *impl_;
    // Set before other calls of the sync, because startVoice, fold and headNow measure from it.
    m.clock = clock;
    if (m.canPollConnected && clock - m.lastPoll >= kPollSeconds) {
        m.lastPoll = clock;
        ALCint connected = 1;
        alcGetIntegerv(m.device, ALC_CONNECTED, 1, &connected);
        if (connected == 0 && m.connected) {
            m.connected = false;
            Log::Warn("audio: the sound device went away, running silent");
        }
    }
    // Opens the batch that processUpdates closes in endFrame, so the two calls must stay paired.
    if (m.deferUpdates) m.deferUpdates();
}

void OpenALBackend::startVoice(VoiceId id, const VoiceStart& start, const VoiceParams& params) {
    Impl& m = *impl_;
    // An empty clip has nothing to play, and later code dereferences clip without testing it.
    if (id == 0 || !start.clip || start.clip->samples() == 0) return;
    if (Impl::Voice* old = m.find(id)) {
        m.release(*old);
        *old = Impl::Voice{};
    }
    Impl::Voice v;
    v.id = id;
    v.clip = start.clip;
    v.params = params;
    v.head = start.offsetSeconds;
    v.clockAt = m.clock;
    m.voices.push_back(std::move(v));
}

void OpenALBackend::updateVoice(VoiceId id, const VoiceParams& params) {
    Impl& m = *impl_;
    Impl::Voice* v = m.find(id);
    if (v == nullptr) return;
    m.fold(*v);
    v->params = params;
    v->dirty = true;
}

void OpenALBackend::setVoicePaused(VoiceId id, bool paused) {
    Impl& m = *impl_;
    Impl::Voice* v = m.find(id);
    if (v == nullptr || v->paused == paused) return;
    // On pausing, this stores the head reached so far; on resuming, it moves clockAt to now so the
    // paused time is not counted as played.
    m.fold(*v);
    v->paused = paused;
    if (v->slot >= 0) {
        const ALuint s = m.pool[static_cast<size_t>(v->slot)].source;
        if (paused)
            alSourcePause(s);
        else
            alSourcePlay(s);
        m.check("pausing a voice");
    }
}

void OpenALBackend::stopVoice(VoiceId id) {
    Impl& m = *impl_;
    for (size_t i = 0; i < m.voices.size(); ++i) {
        if (m.voices[i].id != id) continue;
        m.release(m.voices[i]);
        // Fills the gap with the last voice instead of shifting the rest; nothing depends on the
        // order of voices.
        m.voices[i] = std::move(m.voices.back());
        m.voices.pop_back();
        m.check("stopping a voice");
        return;
    }
}

void OpenALBackend::endFrame() {
    Impl& m = *impl_;
    // Voices that finished: a device source that stopped by itself, or a waiting voice whose
    // play head passed the end of its clip.
    m.candidates.clear();
    for (size_t i = 0; i < m.voices.size(); ++i) {
        Impl::Voice& v = m.voices[i];
        if (v.ended) continue;
        if (!v.params.loop) {
            // The clock estimate decides for waiting or paused voices. One playing on a source is
            // judged by the source's state instead, so its tail is not cut when the estimate runs
            // ahead of the device.
            bool done = m.headNow(v) >= static_cast<double>(v.clip->length());
            if (v.slot >= 0 && !v.paused) {
                ALint state = AL_PLAYING;
                alGetSourcei(m.pool[static_cast<size_t>(v.slot)].source, AL_SOURCE_STATE, &state);
                // A source queued to start this frame reads AL_INITIAL; only a stopped one is done.
                done = state == AL_STOPPED;
            }
            if (done) {
                m.release(v);
                v.ended = true;
                continue;
            }
        }
        m.candidates.push_back({static_cast<int>(i), m.keyOf(v)});
    }
    // The pool goes to the voices that matter most.
    const size_t cap = m.pool.size();
    if (m.candidates.size() > cap) {
        // Splits without sorting: the cap smallest keys come first. With two sources and keys 512,
        // 507.5 and 516, the voice at 516 loses out. Losers release their sources before the loop
        // below runs, so the winners find free ones.
        std::nth_element(m.candidates.begin(), m.candidates.begin() + static_cast<long>(cap), m.candidates.end(),
                         [](const Impl::Candidate& a, const Impl::Candidate& b) { return a.key < b.key; });
        for (size_t k = cap; k < m.candidates.size(); ++k) {
            Impl::Voice& v = m.voices[static_cast<size_t>(m.candidates[k].voice)];
            if (v.slot >= 0) {
                m.fold(v);
                m.release(v);
            }
        }
        if (!m.warnedSteal) {
            m.warnedSteal = true;
            Log::Info("audio: more voices than the {} device sources; the least important wait", cap);
        }
        m.candidates.resize(cap);
    }
    m.toPlay.clear();
    for (const Impl::Candidate& c : m.candidates) {
        Impl::Voice& v = m.voices[static_cast<size_t>(c.voice)];
        if (v.slot < 0) {
            // The result can be ignored: a voice that got no source keeps slot -1 and competes
            // again next sync.
            m.acquire(v);
        } else if (v.dirty) {
            m.apply(m.pool[static_cast<size_t>(v.slot)].source, v);
            v.dirty = false;
        }
    }
    // Everything of this frame changes in one mix: layers started together stay in step.
    if (!m.toPlay.empty()) alSourcePlayv(static_cast<ALsizei>(m.toPlay.size()), m.toPlay.data());
    if (m.processUpdates) m.processUpdates();
    // Also collects errors from calls that are not checked on the spot, such as those in apply for
    // voices already playing.
    m.check("the frame's updates");
}

// Does nothing when the pause extension is missing, as both pointers are then null.
void OpenALBackend::setDevicePaused(bool paused) {
    Impl& m = *impl_;
    if (paused && m.devicePause) m.devicePause(m.device);
    if (!paused && m.deviceResume) m.deviceResume(m.device);
}

// The fallback covers failure to open only. A device lost later keeps this backend, with hasDevice
// turning false.
std::unique_ptr<AudioBackend> CreateAudioBackend(const OpenALOptions& options) {
    std::string why;
    if (auto dev = OpenALBackend::Open(options, &why)) return dev;
    Log::Warn("audio: no sound device, running silent ({})", why);
    return std::make_unique<NullAudioBackend>();
}

}  // namespace lap
