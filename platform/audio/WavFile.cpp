/*
 * Converts between WAV bytes and interleaved float samples. ReadWav loads the whole file and hands
 * it to ParseWav, which walks the chunks first, checks the format they describe, and only then
 * decodes. WriteWav goes the other way: it builds the complete file image in memory before it
 * opens the output, so rejected arguments leave an existing file untouched. Header fields are read
 * and written one byte at a time, low byte first, so neither host byte order nor alignment
 * matters.
 */
#include "platform/audio/WavFile.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace lap {

namespace {
uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t rd32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void wr16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void wr32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;
}  // namespace

WavRead ParseWav(std::span<const uint8_t> b, const std::string& name) {
    WavRead out;
    // Clears the decoded data as well as setting the error, so a failure halfway through the
    // samples hands back no partial clip.
    auto fail = [&](std::string why) {
        out.error = name + ": " + why;
        out.wav = {};
        return out;
    };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");
    size_t pos = 12;
    bool haveFmt = false;
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    // A chunk needs its full 8-byte header to be looked at; fewer trailing bytes end the walk. The
    // condition also keeps `avail` below from wrapping under zero.
    while (pos + 8 <= b.size()) {
        const uint8_t* h = b.data() + pos;
        const uint32_t size = rd32(h + 4);
        const size_t body = pos + 8;
        const size_t avail = b.size() - body;
        if (std::memcmp(h, "fmt ", 4) == 0) {
            if (size < 16 || avail < 16) return fail("fmt chunk is truncated");
            const uint8_t* f = b.data() + body;
            format = rd16(f);
            channels = rd16(f + 2);
            rate = rd32(f + 4);
            blockAlign = rd16(f + 12);
            bits = rd16(f + 14);
            // The real format code replaces the extensible marker here, so the checks and the
            // decoder further down see only PCM or float.
            if (format == kExtensible) {
                if (size < 40 || avail < 40) return fail("extensible fmt chunk is truncated");
                format = rd16(f + 24);  // first two bytes of the sub-format GUID
            }
            haveFmt = true;
        } else if (std::memcmp(h, "data", 4) == 0) {
            data = b.data() + body;
            // A writer that was not closed leaves 0 or a placeholder: take what is there.
            dataSize = (size == 0 || size > avail) ? avail : size;
            // With a data chunk found before the fmt chunk the walk goes on, so either order is
            // accepted.
            if (haveFmt) break;
        }
        // A size that runs past the end leaves no next chunk to find. Otherwise chunks are padded
        // to even length: a size of 5 moves on by 6.
        if (size > avail) break;
        pos = body + size + (size & 1u);
    }
    if (!haveFmt) return fail("no fmt chunk");
    if (data == nullptr) return fail("no data chunk");
    if (channels == 0 || channels > 8) return fail(fmt::format("{} channels is not supported", channels));
    if (rate == 0 || rate > 768000) return fail(fmt::format("sample rate {} is not valid", rate));
    // Must come before the division by `bytesPer`: it limits `bits` to whole, nonzero byte counts.
    const bool pcmOk = format == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floatOk = format == kFloat && (bits == 32 || bits == 64);
    if (!pcmOk && !floatOk) return fail(fmt::format("sample format {} with {} bits is not supported", format, bits));
    const size_t bytesPer = bits / 8u;
    if (blockAlign != bytesPer * channels) return fail(fmt::format("block align {} does not match {} x {}-bit", blockAlign, channels, bits));
    // Keeps whole frames only. For 16-bit stereo, 11 data bytes give 11 / 2 = 5 samples, 5 / 2 = 2
    // frames, so 4 samples; the last 3 bytes are dropped.
    const size_t count = dataSize / bytesPer / channels * channels;
    out.wav.sampleRate = static_cast<int>(rate);
    out.wav.channels = channels;
    out.wav.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + i * bytesPer;
        float v = 0.0f;
        if (format == kPcm) {
            switch (bits) {
                // 8-bit PCM is unsigned with silence at 128: 0 becomes -1 and 255 becomes about
                // 0.992.
                case 8: v = (static_cast<float>(p[0]) - 128.0f) / 128.0f; break;
                case 16: v = static_cast<float>(static_cast<int16_t>(rd16(p))) / 32768.0f; break;
                case 24: {
                    // The three bytes go into the top of the word so that the sign bit lands in
                    // bit 31. The low byte is zero, which makes the division by 256 exact: FF FF
                    // FF becomes -256, then -1.
                    int32_t s = static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                                     (static_cast<uint32_t>(p[2]) << 24));
                    v = static_cast<float>(s / 256) / 8388608.0f;
                    break;
                }
                default: v = static_cast<float>(static_cast<double>(static_cast<int32_t>(rd32(p))) / 2147483648.0); break;
            }
        } else if (bits == 32) {
            uint32_t u = rd32(p);
            std::memcpy(&v, &u, 4);
        } else {
            uint64_t u = static_cast<uint64_t>(rd32(p)) | (static_cast<uint64_t>(rd32(p + 4)) << 32);
            double d;
            std::memcpy(&d, &u, 8);
            v = static_cast<float>(d);
        }
        // One NaN or infinity rejects the whole file. The index reported counts interleaved
        // samples, not frames.
        if (!std::isfinite(v)) return fail(fmt::format("sample {} is not a finite number", i));
        out.wav.samples[i] = v;
    }
    return out;
}

WavRead ReadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        WavRead r;
        r.error = path + ": cannot open";
        return r;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseWav(bytes, path);
}

bool WriteWav(const std::string& path, int sampleRate, int channels, std::span<const float> x, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    if (channels < 1 || channels > 8 || sampleRate <= 0) return fail("bad format");
    const size_t dataBytes = x.size() * 2;
    // The size fields are 32 bits wide, and the RIFF one holds `dataBytes` + 36, so the limit is
    // tested before either is narrowed.
    if (dataBytes > 0xFFFFFFF0u - 36u) return fail("too long for a WAV file");
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // 36 is what follows this field ahead of the samples: 4 bytes for WAVE, 24 for the fmt chunk,
    // 8 for the data header.
    wr32(b, static_cast<uint32_t>(36 + dataBytes));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    wr32(b, 16);
    wr16(b, kPcm);
    wr16(b, static_cast<uint16_t>(channels));
    wr32(b, static_cast<uint32_t>(sampleRate));
    wr32(b, static_cast<uint32_t>(sampleRate * channels * 2));
    wr16(b, static_cast<uint16_t>(channels * 2));
    wr16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    wr32(b, static_cast<uint32_t>(dataBytes));
    for (float v : x) {
        // NaN would pass through both comparisons of the clamp, so non-finite samples become
        // silence first.
        float c = std::isfinite(v) ? v : 0.0f;
        c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
        // Scaling by 32767 keeps +1 inside 16 bits and makes the range symmetric, so -32768 is not
        // written. ParseWav divides by 32768, so 1.0 reads back as about 0.99997.
        wr16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0f))));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot create");
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    if (!out) return fail("write failed");
    return true;
}

}  // namespace lap
