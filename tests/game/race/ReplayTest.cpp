// The replay file: what is recorded comes back bit for bit (frame runs, input changes with -0,
// actions, settings), damaged or foreign bytes are refused with a reason and never half-read, and
// a replay of another build or other data says which.
#include "game/race/Replay.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

using namespace lap::game;

namespace {

// Builds the replay that the round-trip, damage and build tests share. It holds 32 frames, 50
// steps, three settings of different types and three actions, and the round-trip test looks these
// up by index, so a change to the loops here must be carried over to its expectations.
Replay sample() {
    Replay r;
    r.build = {"lapline 0.1.0", "0123abcd", 42};
    r.seed = 977;
    r.level = 3;
    r.clock = {12.5, 13.25, 12.48, 10.0, 0.0125, 700};
    r.store = {{ReplayValue::Type::Int, "CurrentCar", 2, 0.0f, ""},
               {ReplayValue::Type::Float, "AxleSteerCon", 0, 0.4f, ""},
               {ReplayValue::Type::String, "GameMode", 0, 0.0f, "Hard"}};
    // Frames 0 and 1 are unscaled and 2 to 29 scaled, all of the same length, so equal length
    // alone must not merge frames into one run: the flag has to match too. Frames 30 and 31 then
    // have lengths of their own, one of them zero.
    for (int k = 0; k < 30; ++k) r.AddFrame(1.0f / 60.0f, k >= 2);
    r.AddFrame(0.021f, true);
    r.AddFrame(0.0f, true);
    DriverInputs in;
    for (int k = 0; k < 50; ++k) {
        in.accel = k < 10 ? 0.0f : 1.0f;
        // Step 20 would steer sin(2.0), about 0.91. It gets -0 instead, which equals +0 in a float
        // comparison and differs only in the sign bit.
        in.steer = k == 20 ? -0.0f : std::sin(k * 0.1f);
        in.brake = k % 7 == 0;
        in.shift = k > 40;
        in.gear = 1 + k / 20;
        r.AddStep(in);
    }
    r.AddAction(0, RaceAction::TapToStart);
    // Pause and Resume fall on the same frame, the last one, so their order within a frame has to
    // survive as well.
    r.AddAction(31, RaceAction::Pause);
    r.AddAction(31, RaceAction::Resume);
    r.resultLine = "level 3 Hard: player 01:02.19 opponent 01:05.00 rank 1 stars 3 prizes 600+100+200=900";
    return r;
}

}  // namespace

TEST(Replay, WhatIsRecordedComesBackBitForBit) {
    const Replay r = sample();
    const Replay::DecodeResult d = Replay::Decode(r.Encode());
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_TRUE(*d.replay == r);
    EXPECT_EQ(d.replay->frameCount(), 32u);
    EXPECT_EQ(d.replay->stepCount(), 50u);
    EXPECT_FALSE(d.replay->frameAt(1).scaled);
    EXPECT_TRUE(d.replay->frameAt(2).scaled);
    EXPECT_EQ(d.replay->frameAt(30).seconds, 0.021f);
    for (size_t k = 0; k < 50; ++k) {
        const DriverInputs got = d.replay->stepAt(k), want = r.stepAt(k);
        // Compared as bits because -0.0f == 0.0f holds: a float comparison alone would not notice
        // a sign lost on the way.
        EXPECT_EQ(std::bit_cast<uint32_t>(got.steer), std::bit_cast<uint32_t>(want.steer)) << k;
        EXPECT_EQ(got, want) << k;
    }
    EXPECT_TRUE(std::signbit(d.replay->stepAt(20).steer)) << "-0 steers as recorded";
    EXPECT_EQ(d.replay->actionsAt(31), (std::vector<RaceAction>{RaceAction::Pause, RaceAction::Resume}));
    EXPECT_EQ(d.replay->actionsAt(0), std::vector<RaceAction>{RaceAction::TapToStart});
}

TEST(Replay, RunsOfEqualFramesAndUnchangedInputsCostNothing) {
    Replay quiet, busy;
    DriverInputs held{0.0f, 1.0f, false, false, 3};
    for (int k = 0; k < 6000; ++k) {
        quiet.AddFrame(1.0f / 60.0f, true);
        quiet.AddStep(held);
        // Odd frames are 0.1 ms longer than even ones, so no frame equals its neighbour, and the
        // steer below grows at each step. Neither runs nor unchanged inputs can save space here.
        busy.AddFrame(1.0f / 60.0f + (k % 2) * 1e-4f, true);
        busy.AddStep({k * 1e-4f, 1.0f, false, false, 3});
    }
    // One byte per frame would already come to 6000, so this limit holds only if repeats take no
    // bytes of their own.
    EXPECT_LT(quiet.Encode().size(), 200u);
    EXPECT_LT(busy.Encode().size(), 6000u * 13u) << "a windowed frame and a steering step cost a few bytes each";
}

TEST(Replay, DamagedOrForeignBytesAreRefusedWithAReason) {
    const std::string good = sample().Encode();
    // Every truncation is refused, never read as a shorter race.
    for (size_t n = 0; n < good.size(); ++n) {
        const Replay::DecodeResult d = Replay::Decode(std::string_view(good).substr(0, n));
        EXPECT_FALSE(d.ok()) << n;
        EXPECT_FALSE(d.error.empty()) << n;
    }
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    std::string newer = good;
    newer[4] = 9;  // the format version
    std::string trailing = good + "x";
    // Keeps the first four bytes and gives a version byte of 1, so the refusal has to come from
    // what follows: nine bytes of 0xff and then the end of the data.
    std::string hugeCount = good.substr(0, 4) + std::string("\x01", 1) + std::string(9, '\xff');
    const Case cases[] = {
        {"not a replay", "PNG\x89 something else", "not a Lapline replay"},
        {"empty", "", "not a Lapline replay"},
        {"another format", newer, "replay format 9"},
        {"trailing bytes", trailing, "unexpected bytes"},
        {"endless number", hugeCount, "damaged replay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Replay::DecodeResult d = Replay::Decode(c.bytes);
        EXPECT_FALSE(d.ok());
        EXPECT_NE(d.error.find(c.says), std::string::npos) << d.error;
    }
}

TEST(Replay, AnotherBuildOrOtherDataIsNamed) {
    const Replay r = sample();
    struct Case {
        ReplayBuild current;
        const char* says;  // "" = plays
    };
    // Each row after the first changes a single field of the recorded build, which ties each
    // message to its field: 43 against 42 must be reported as changed files, not as another build.
    const Case cases[] = {
        {{"lapline 0.1.0", "0123abcd", 42}, ""},
        {{"lapline 0.2.0", "0123abcd", 42}, "recorded by lapline 0.1.0, this is lapline 0.2.0"},
        {{"lapline 0.1.0", "ffff", 42}, "another build"},
        {{"lapline 0.1.0", "0123abcd", 43}, "car or track files changed"},
    };
    for (const Case& c : cases) {
        const std::string why = r.MismatchWith(c.current);
        // The empty text needs its own branch: searching for "" succeeds in any string, so the
        // other check would pass even when a mismatch was reported.
        if (*c.says == '\0') EXPECT_TRUE(why.empty()) << why;
        else EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}
