#pragma once
// Reading and writing RIFF/WAVE files: what AudioClip::LoadWav uses, what tests use to read what
// the device's wave-file writer recorded, and what the null backend writes its mix with.
// Reading accepts PCM 8/16/24/32-bit and IEEE float 32/64, plain or WAVE_FORMAT_EXTENSIBLE, and
// a data chunk whose size field is 0 or too large (a writer that was not closed): then the data
// runs to the end of the file. Errors are texts naming the file and the fault; nothing throws.
// Pure functions over files and buffers: any thread.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lap {

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved, [-1, 1]
    int frames() const { return channels > 0 ? static_cast<int>(samples.size() / static_cast<size_t>(channels)) : 0; }
};

struct WavRead {
    WavData wav;
    std::string error;  // empty on success
    explicit operator bool() const { return error.empty(); }
};

WavRead ReadWav(const std::string& path);
WavRead ParseWav(std::span<const uint8_t> bytes, const std::string& nameForErrors);
// 16-bit PCM; samples are clamped to [-1, 1]. False with `error` filled on failure.
bool WriteWav(const std::string& path, int sampleRate, int channels, std::span<const float> interleaved,
              std::string* error = nullptr);

}  // namespace lap
