/*
 * Turns float, int16 or WAV samples into interleaved int16 clips. Every factory has checkFormat
 * pass its arguments before constructing, so the constructors can divide by the channel count
 * unchecked. LoadWav folds a file to two channels if it has more and hands the samples to
 * FromFloat for conversion. Deferred stores a maker instead of samples, and data() or sample()
 * runs it through Materialize on first use. After that, samples are read without a lock, guarded
 * by ready_ alone.
 */
#include "platform/audio/AudioClip.h"

#include "platform/audio/WavFile.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>

namespace lap {

namespace {
std::atomic<uint64_t> gNextClipId{1};

// The channel count is known to be 1 or 2 before it is used as a divisor, and the frame count must
// fit frames_, which is an int. Five samples in two channels fail, since 5 % 2 leaves half a
// frame.
bool checkFormat(const std::string& name, int rate, int channels, size_t count) {
    if (rate < AudioClip::kMinRate || rate > AudioClip::kMaxRate) {
        Log::Warn("audio: clip '{}' has sample rate {} (expected {}..{}); not made", name, rate, AudioClip::kMinRate,
                  AudioClip::kMaxRate);
        return false;
    }
    if (channels != 1 && channels != 2) {
        Log::Warn("audio: clip '{}' has {} channels (1 or 2 supported); not made", name, channels);
        return false;
    }
    if (count % static_cast<size_t>(channels) != 0) {
        Log::Warn("audio: clip '{}' has {} samples, not a whole number of {}-channel frames; not made", name, count,
                  channels);
        return false;
    }
    if (count / static_cast<size_t>(channels) > static_cast<size_t>(INT32_MAX)) {
        Log::Warn("audio: clip '{}' is too long; not made", name);
        return false;
    }
    return true;
}
}  // namespace

// Members are set in the order the class declares them, so frames_ takes data.size() before data_
// moves the vector away. Swapping those two fields would give 0 frames.
AudioClip::AudioClip(Token, std::string name, int rate, int channels, std::vector<int16_t> data)
    : name_(std::move(name)),
      rate_(rate),
      channels_(channels),
      frames_(static_cast<int>(data.size() / static_cast<size_t>(channels))),
      data_(std::move(data)),
      id_(gNextClipId.fetch_add(1)) {}

AudioClip::AudioClip(Token, std::string name, int rate, int channels, int frames, std::function<std::vector<float>()> maker)
    : name_(std::move(name)),
      rate_(rate),
      channels_(channels),
      frames_(frames),
      maker_(std::move(maker)),
      ready_(false),
      id_(gNextClipId.fetch_add(1)) {}

AudioClipPtr AudioClip::Deferred(std::string name, int sampleRate, int channels, int frames,
                                 std::function<std::vector<float>()> maker) {
    if (frames < 0 || !maker) {
        Log::Warn("audio: deferred clip '{}' has {} frames{}; not made", name, frames, maker ? "" : " and no maker");
        return nullptr;
    }
    // A zero or negative channel count is replaced by 1 just for this product; checkFormat still
    // gets the real value and rejects it.
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels > 0 ? channels : 1);
    if (!checkFormat(name, sampleRate, channels, count)) return nullptr;
    return std::make_shared<AudioClip>(Token{}, std::move(name), sampleRate, channels, frames, std::move(maker));
}

void AudioClip::Materialize() const {
    // The acquire pairs with the release store below: a thread that reads true also sees the
    // finished data_.
    if (ready_.load(std::memory_order_acquire)) return;
    std::call_once(made_, [this] {
        const size_t count = static_cast<size_t>(frames_) * static_cast<size_t>(channels_);
        std::vector<float> x = maker_();
        maker_ = nullptr;
        std::vector<int16_t> data(count, 0);
        if (x.size() != count) {
            Log::Warn("audio: clip '{}' was made with {} samples instead of {}; it stays silent", name_, x.size(), count);
        } else {
            bool finite = true;
            for (size_t i = 0; i < count && finite; ++i) {
                // Full scale is 32767: 1.0 gives 32767, -1.0 gives -32767, and 1.5 scales to about
                // 49150 and is clamped to 32767. Testing after the scaling also catches a finite
                // sample so large that the product overflows.
                const float scaled = std::nearbyint(x[i] * 32767.0f);
                if (!std::isfinite(scaled)) {
                    Log::Warn("audio: clip '{}' has a non-finite sample at {}; it stays silent", name_, i);
                    finite = false;
                    break;
                }
                data[i] = static_cast<int16_t>(scaled > 32767.0f ? 32767.0f : (scaled < -32768.0f ? -32768.0f : scaled));
            }
            // Samples before the bad one are already converted; wiping them keeps a half-made
            // sound from playing.
            if (!finite) std::fill(data.begin(), data.end(), int16_t{0});
        }
        data_ = std::move(data);
        ready_.store(true, std::memory_order_release);
    });
}

AudioClipPtr AudioClip::FromFloat(std::string name, int sampleRate, int channels, std::span<const float> interleaved) {
    if (!checkFormat(name, sampleRate, channels, interleaved.size())) return nullptr;
    std::vector<int16_t> data(interleaved.size());
    for (size_t i = 0; i < interleaved.size(); ++i) {
        const float x = interleaved[i];
        if (!std::isfinite(x)) {
            Log::Warn("audio: clip '{}' has a non-finite sample at {}; not made", name, i);
            return nullptr;
        }
        const float scaled = std::nearbyint(x * 32767.0f);
        data[i] = static_cast<int16_t>(scaled > 32767.0f ? 32767.0f : (scaled < -32768.0f ? -32768.0f : scaled));
    }
    return std::make_shared<AudioClip>(Token{}, std::move(name), sampleRate, channels, std::move(data));
}

AudioClipPtr AudioClip::FromInt16(std::string name, int sampleRate, int channels, std::vector<int16_t> interleaved) {
    if (!checkFormat(name, sampleRate, channels, interleaved.size())) return nullptr;
    return std::make_shared<AudioClip>(Token{}, std::move(name), sampleRate, channels, std::move(interleaved));
}

ClipLoad AudioClip::LoadWav(const std::string& path) {
    ClipLoad out;
    WavRead r = ReadWav(path);
    if (!r) {
        out.error = r.error;
        return out;
    }
    WavData& w = r.wav;
    if (w.frames() == 0) {
        out.error = path + ": no audio frames";
        return out;
    }
    if (w.sampleRate < kMinRate || w.sampleRate > kMaxRate) {
        out.error = fmt::format("{}: sample rate {} is outside {}..{}", path, w.sampleRate, kMinRate, kMaxRate);
        return out;
    }
    std::vector<float> folded;
    int channels = w.channels;
    if (channels > 2) {
        // Fold surround to stereo: even channels left, odd right.
        const int frames = w.frames();
        folded.assign(static_cast<size_t>(frames) * 2, 0.0f);
        // Each side is divided by its own channel count, (channels + 1) / 2 on the left and
        // channels / 2 on the right, so the result is an average and the fold adds no clipping.
        // Five channels give 3 left (0, 2, 4) and 2 right (1, 3).
        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                folded[static_cast<size_t>(f) * 2 + static_cast<size_t>(c % 2)] +=
                    w.samples[static_cast<size_t>(f) * static_cast<size_t>(channels) + static_cast<size_t>(c)] /
                    static_cast<float>((channels + 1 - c % 2) / 2);
        channels = 2;
    } else {
        folded = std::move(w.samples);
    }
    std::string stem = std::filesystem::path(path).stem().string();
    out.clip = FromFloat(stem, w.sampleRate, channels, folded);
    if (!out.clip) out.error = path + ": samples could not be made into a clip";
    return out;
}

float AudioClip::sample(int64_t frame, int channel) const {
    if (frames_ <= 0) return 0.0f;
    if (!ready_.load(std::memory_order_acquire)) Materialize();
    // C++ % keeps the sign of the dividend: frame -1 of a 100-frame clip gives -1, which the next
    // line lifts to 99.
    int64_t f = frame % frames_;
    if (f < 0) f += frames_;
    // A channel out of range is pulled to the nearest one, so asking a mono clip for channel 1
    // reads channel 0.
    const int c = channel < 0 ? 0 : (channel >= channels_ ? channels_ - 1 : channel);
    return static_cast<float>(data_[static_cast<size_t>(f) * static_cast<size_t>(channels_) + static_cast<size_t>(c)]) /
           32768.0f;
}

}  // namespace lap
