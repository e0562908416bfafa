/*
 * Checks how clips are built from floats, how WAV bytes are parsed and how a written file comes
 * back as a clip. The parser tests work in memory: le16 or a byte list supplies the payload,
 * wavBytes wraps it in a header, and ParseWav gets the result. Only the round-trip test uses the
 * disk, in a temporary directory of its own. The tests share no state and can run in any order.
 */
#include "platform/audio/AudioClip.h"
#include "platform/audio/WavFile.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace lap;

namespace {

// Builds a WAV image field by field, so a test can combine values that a normal writer would not
// produce. dataSizeField replaces the size stored in the data chunk without changing the payload;
// UINT32_MAX means the real size is stored.
std::vector<uint8_t> wavBytes(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& data,
                              bool extensible = false, uint32_t dataSizeField = UINT32_MAX) {
    std::vector<uint8_t> b;
    // Low byte first whatever the host's byte order, as WAV requires: 0x1234 is stored as 0x34,
    // 0x12.
    auto w16 = [&](uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
    auto w32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size stays 0 in each image, so the reading test also requires a parser that accepts
    // this.
    w32(0);
    tag("WAVE");
    tag("LIST");  // an unrelated chunk first, with an odd size and its pad byte
    w32(3);
    b.insert(b.end(), {'a', 'b', 'c', 0});
    tag("fmt ");
    w32(extensible ? 40 : 16);
    w16(extensible ? 0xFFFE : format);
    w16(channels);
    w32(rate);
    // Multiplying before dividing keeps sample sizes below a byte meaningful: the 4-bit mono case
    // gets 48000 * 4 / 8 = 24000 bytes per second.
    w32(rate * channels * bits / 8);
    w16(uint16_t(channels * bits / 8));
    w16(bits);
    if (extensible) {
        // The extension holds 22 bytes: 2 for the bits, 4 for the next field and 16 for the GUID.
        // With the 16 basic bytes and this length field that makes the 40 announced above, so a
        // change here must change both numbers.
        w16(22);
        w16(bits);
        w32(channels == 2 ? 3 : 4);
        w16(format);  // sub-format GUID starts with the format code
        const uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        b.insert(b.end(), rest, rest + 14);
    }
    tag("data");
    w32(dataSizeField == UINT32_MAX ? uint32_t(data.size()) : dataSizeField);
    // No pad byte follows an odd payload, so the three-byte pcm8 case ends exactly on its last
    // sample.
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

std::vector<uint8_t> le16(std::initializer_list<int16_t> v) {
    std::vector<uint8_t> b;
    // The cast to unsigned comes first so that negative samples split into plain bit patterns:
    // -32768 becomes 0x00, 0x80.
    for (int16_t s : v) b.push_back(uint8_t(uint16_t(s))), b.push_back(uint8_t(uint16_t(s) >> 8));
    return b;
}

}  // namespace

TEST(AudioClip, BadFormatsAreRefusedWithAWarning) {
    struct Case {
        const char* name;
        int rate, channels;
        std::vector<float> x;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"rate too low", 100, 1, {0.0f}},
        {"rate too high", 400000, 1, {0.0f}},
        {"no channels", 48000, 0, {0.0f}},
        {"five channels", 48000, 5, {0, 0, 0, 0, 0}},
        {"half a frame", 48000, 2, {0.0f, 0.0f, 0.0f}},
        {"NaN sample", 48000, 1, {0.0f, nan}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a warning from an earlier one cannot satisfy the check.
        // The case name doubles as the clip name, which the warning has to mention.
        LogCapture log;
        EXPECT_EQ(AudioClip::FromFloat(c.name, c.rate, c.channels, c.x), nullptr);
        EXPECT_TRUE(log.contains(c.name));
    }
}

TEST(AudioClip, FloatSamplesAreRoundedAndClampedToInt16) {
    const std::vector<float> x{0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 3.0f, -3.0f, 1.0f / 65534.0f};
    AudioClipPtr c = AudioClip::FromFloat("c", 48000, 2, x);
    ASSERT_TRUE(c);
    // These values fit a scale of 32767: 0.5 becomes 16383.5 and is expected as 16384, while the
    // last input is about half a step and is expected as 0. -1 gives -32767; only the clamped -3
    // reaches -32768.
    const std::vector<int16_t> want{0, 16384, -16384, 32767, -32767, 32767, -32768, 0};
    EXPECT_EQ(c->data(), want);
    EXPECT_EQ(c->samples(), 4);
    EXPECT_FLOAT_EQ(c->length(), 4.0f / 48000.0f);
    EXPECT_NE(c->id(), AudioClip::FromFloat("d", 48000, 2, x)->id());
    // sample() wraps the frame index (loop playback) and clamps the channel.
    EXPECT_FLOAT_EQ(c->sample(4, 0), 0.0f);
    // With four frames, -4 wraps to frame 0 and 5 to frame 1; channels -2 and 7 clamp to 0 and 1.
    // Reading divides by 32768, so an input of 1.0 comes back slightly below 1.
    EXPECT_FLOAT_EQ(c->sample(-4, 1), 16384 / 32768.0f);
    EXPECT_FLOAT_EQ(c->sample(5, -2), -16384 / 32768.0f);
    EXPECT_FLOAT_EQ(c->sample(1, 7), 32767 / 32768.0f);
}

TEST(WavFile, ReadsEveryCommonSampleFormat) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int channels;
        std::vector<float> want;
    };
    const float f1 = 0.25f, f2 = -0.75f;
    std::vector<uint8_t> floats(8);
    // Copies the floats in host byte order, which matches the file format on a little-endian
    // machine.
    std::memcpy(floats.data(), &f1, 4);
    std::memcpy(floats.data() + 4, &f2, 4);
    // 8-bit samples are unsigned around 128, so 192 gives (192 - 128) / 128 = 0.5 and 0 gives -1.
    // The 24-bit ones are signed and low byte first: 0x400000 is 0.5 and 0xC00000 is -0.5.
    const Case cases[] = {
        {"pcm16 mono", wavBytes(1, 1, 48000, 16, le16({16384, -32768})), 1, {0.5f, -1.0f}},
        {"pcm16 extensible stereo", wavBytes(1, 2, 48000, 16, le16({16384, -16384}), true), 2, {0.5f, -0.5f}},
        {"float32 extensible", wavBytes(3, 1, 48000, 32, floats, true), 1, {0.25f, -0.75f}},
        {"pcm8", wavBytes(1, 1, 22050, 8, {128, 192, 0}), 1, {0.0f, 0.5f, -1.0f}},
        {"pcm24", wavBytes(1, 1, 44100, 24, {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}), 1, {0.5f, -0.5f}},
        // A writer killed before closing leaves a 0 data size: the data runs to the end.
        {"unclosed writer", wavBytes(1, 1, 48000, 16, le16({16384, 16384, 16384}), true, 0), 1, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WavRead r = ParseWav(c.bytes, c.name);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(r.wav.channels, c.channels);
        // Must be an ASSERT, since the loop below indexes both vectors by the expected size.
        ASSERT_EQ(r.wav.samples.size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_NEAR(r.wav.samples[i], c.want[i], 1e-6) << i;
    }
}

TEST(WavFile, BrokenFilesGiveAReasonNotACrash) {
    const std::vector<uint8_t> good = wavBytes(1, 1, 48000, 16, le16({1, 2, 3, 4}));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // 48 bytes are the 12-byte RIFF header, 12 for the LIST chunk with its pad, and 24 for the
    // plain fmt chunk. The cut at 30 below ends inside the size field of fmt. Both numbers depend
    // on the layout in wavBytes.
    std::vector<uint8_t> noData(good.begin(), good.begin() + 48);  // header without the data chunk
    const Case cases[] = {
        {"empty", {}, "not a RIFF/WAVE"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "not a RIFF/WAVE"},
        {"cut in fmt", std::vector<uint8_t>(good.begin(), good.begin() + 30), "fmt"},
        {"no data chunk", noData, "no data chunk"},
        {"adpcm", wavBytes(2, 1, 48000, 4, {1, 2}), "not supported"},
        {"zero rate", wavBytes(1, 1, 0, 16, le16({1})), "sample rate"},
        {"12 channels", wavBytes(1, 12, 48000, 16, le16({1})), "channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WavRead r = ParseWav(c.bytes, "x.wav");
        EXPECT_FALSE(r);
        // The message has to name the file as well as the reason, so that a log line is enough to
        // find the broken asset.
        EXPECT_NE(r.error.find("x.wav"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

TEST(WavFile, WriteThenLoadAsAClipRoundTrips) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("lapline-wav-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "horn.wav").string();
    std::vector<float> x;
    // Left is a sine and right a constant, so swapped channels would fail the comparison of
    // channel 0 below.
    for (int i = 0; i < 480; ++i) x.push_back(0.5f * std::sin(float(i) * 0.1f)), x.push_back(-0.25f);
    ASSERT_TRUE(WriteWav(path, 48000, 2, x));
    ClipLoad got = AudioClip::LoadWav(path);
    ASSERT_TRUE(got) << got.error;
    EXPECT_EQ(got.clip->name(), "horn");
    EXPECT_EQ(got.clip->channels(), 2);
    EXPECT_EQ(got.clip->samples(), 480);
    // The tolerance is about two 16-bit steps, enough for rounding and for the 32767 and 32768
    // scales used in writing and reading a clip.
    for (int i = 0; i < 480; ++i) EXPECT_NEAR(got.clip->sample(i, 0), x[size_t(2 * i)], 1.0f / 16000.0f);
    const ClipLoad missing = AudioClip::LoadWav((dir / "nothing.wav").string());
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error.find("cannot open"), std::string::npos);
    std::string err;
    // The parent directory is absent on purpose: WriteWav is expected to report this, not to
    // create it.
    EXPECT_FALSE(WriteWav((dir / "no-such-dir" / "a.wav").string(), 48000, 1, x, &err));
    EXPECT_NE(err.find("cannot create"), std::string::npos);
    std::filesystem::remove_all(dir);
}
