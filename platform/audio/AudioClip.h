#pragma once
// AudioClip: an immutable block of sampled sound, shared by every source that plays it.
// Samples are kept as interleaved int16 frames (what the device gets); a clip is made from float
// or int16 samples (ClipSynth makes every game sound this way) or loaded from a WAV file.
// Clips are held by AudioClipPtr (shared_ptr): a backend keeps the clip alive while it plays it
// and uploads its samples to the device once, keyed by id().
//
//   AudioClipPtr beep = AudioClip::FromFloat("beep", 48000, 1, samples);
//   ClipLoad got = AudioClip::LoadWav("data/audio/horn.wav");
//   if (!got) Log::Warn("{}", got.error);   // the game keeps running without the sound
//
// Creation is thread-safe (music may be rendered on a worker); reading is safe from any thread
// because a clip never changes after creation, except nativeRpm, which is set once by its maker.
//
// Deferred clips: Deferred() makes a clip whose format and length are known at once but whose
// samples are made on first use (data(), sample() or Materialize(), on whichever thread asks first;
// a second asker waits). A car's engine layers are made so: a garage full of cars costs nothing
// until one of them is heard.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lap {

class AudioClip;
using AudioClipPtr = std::shared_ptr<AudioClip>;

// Result of loading a clip from disk: a clip, or an error text naming the file and the fault.
struct ClipLoad {
    AudioClipPtr clip;
    std::string error;
    explicit operator bool() const { return clip != nullptr; }
};

class AudioClip {
    struct Token {};

public:
    static constexpr int kMinRate = 8000;
    static constexpr int kMaxRate = 192000;

    // Interleaved frames, `channels` 1 (mono, placeable in 3D) or 2 (stereo, played 2D).
    // Float samples are rounded and clamped to int16 (the only hard clamp in the sound path).
    // Bad arguments (rate outside [kMinRate, kMaxRate], channels not 1 or 2, a sample count that
    // is not a whole number of frames, NaN samples) give null and a logged warning.
    static AudioClipPtr FromFloat(std::string name, int sampleRate, int channels, std::span<const float> interleaved);
    static AudioClipPtr FromInt16(std::string name, int sampleRate, int channels, std::vector<int16_t> interleaved);
    // A clip of `frames` frames whose float samples `maker` returns on first use (see the file
    // comment). Bad format arguments give null and a warning, as FromFloat. A maker that returns
    // another sample count or a non-finite sample is reported and the clip stays silent (its
    // length is already in use by the sources playing it).
    static AudioClipPtr Deferred(std::string name, int sampleRate, int channels, int frames,
                                 std::function<std::vector<float>()> maker);
    // Reads a RIFF/WAVE file: PCM 8/16/24/32-bit, IEEE float 32/64, plain or WAVE_FORMAT_EXTENSIBLE,
    // mono or stereo (more channels are folded to stereo). The clip is named after the file stem.
    // A missing, truncated or unsupported file gives an error text; nothing throws.
    static ClipLoad LoadWav(const std::string& path);

    const std::string& name() const { return name_; }
    int frequency() const { return rate_; }        // samples per second per channel
    int channels() const { return channels_; }
    int samples() const { return frames_; }        // frames (samples per channel)
    float length() const { return rate_ > 0 ? static_cast<float>(frames_) / static_cast<float>(rate_) : 0.0f; }  // s
    const std::vector<int16_t>& data() const {  // interleaved (makes a deferred clip's samples)
        if (!ready_.load(std::memory_order_acquire)) Materialize();
        return data_;
    }
    // A deferred clip whose samples are not made yet reads false; every other clip true.
    bool materialized() const { return ready_.load(std::memory_order_acquire); }
    // Makes a deferred clip's samples now (no-op otherwise). Thread-safe.
    void Materialize() const;
    // One sample as a float in [-1, 1); frame is wrapped into the clip (loop playback).
    float sample(int64_t frame, int channel) const;
    // Unique per process; backends key their device buffers by it.
    uint64_t id() const { return id_; }

    // Engine layers: the engine speed (rpm) at which the clip sounds at pitch 1, 0 otherwise.
    float nativeRpm() const { return nativeRpm_; }
    void setNativeRpm(float rpm) { nativeRpm_ = rpm; }

    AudioClip(Token, std::string name, int rate, int channels, std::vector<int16_t> data);
    AudioClip(Token, std::string name, int rate, int channels, int frames, std::function<std::vector<float>()> maker);

private:
    std::string name_;
    int rate_ = 0;
    int channels_ = 1;
    int frames_ = 0;
    mutable std::vector<int16_t> data_;  // written once, by Materialize, before ready_
    mutable std::function<std::vector<float>()> maker_;
    mutable std::once_flag made_;
    mutable std::atomic<bool> ready_{true};
    uint64_t id_ = 0;
    float nativeRpm_ = 0.0f;
};

}  // namespace lap
