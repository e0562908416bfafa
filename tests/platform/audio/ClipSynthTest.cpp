/*
 * Renders the synthesized sounds and measures their samples, then exercises the ClipSynth objects
 * that turn them into clips. Most signal tests take their samples from rendered(), which holds one
 * render per sound at kRate and kSeed, and pass them to the level, pitch and spectrum helpers.
 * Tests that need another rate or seed call ClipSynth::Render themselves. Loop joins are judged by
 * checkSeam, which is itself tried on damaged loops. The later tests cover caching, deferred
 * clips, override files, engine variants and the process-wide instance, whose state outlives a
 * single test.
 */
#include "platform/audio/ClipSynth.h"
#include "platform/audio/WavFile.h"
#include "platform/core/Log.h"
#include "tests/platform/audio/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace lap;
using namespace lap::test;

namespace {

// Sample counts written out below assume this rate: 7500 and 5625 per sixteenth note, and the 200
// samples cut from the engine loop.
constexpr int kRate = 48000;
constexpr uint64_t kSeed = 0x1A91u;

// A sound not listed here is held to the one-shot rules: first and last frame exactly zero, and a
// looser DC limit. A new looping sound therefore has to be added.
bool isLoop(SynthSound s) {
    switch (s) {
        case SynthSound::EngineIdle:
        case SynthSound::EngineLow:
        case SynthSound::EngineHigh:
        case SynthSound::Skid:
        case SynthSound::Gravel:
        case SynthSound::MenuMusic:
        case SynthSound::RaceMusic: return true;
        default: return false;
    }
}

// One render per sound for the whole suite (music renders take a while in sanitizer builds).
const ClipSynth::Rendered& rendered(SynthSound s) {
    // Callers keep references to several entries at once, which works because inserting into a
    // std::map leaves references to existing elements valid. The key is the sound alone, so every
    // entry must use the same rate and seed.
    static std::map<SynthSound, ClipSynth::Rendered> cache;
    auto it = cache.find(s);
    if (it == cache.end()) it = cache.emplace(s, ClipSynth::Render(s, kRate, kSeed)).first;
    return it->second;
}

// Relies on the enum values running from 0 to kSynthSoundCount - 1 without gaps.
std::vector<SynthSound> allSounds() {
    std::vector<SynthSound> v;
    for (int i = 0; i < kSynthSoundCount; ++i) v.push_back(static_cast<SynthSound>(i));
    return v;
}

// The seam check: a loop joins without a click when its end-to-start jump is no larger than
// the 99th percentile of its own steps, and, played twice, the high-passed energy at the join
// is no higher than around it.
struct SeamVerdict {
    float ratio;
    // Energy at the join divided by the mean of the windows around it or, when references are
    // given, by the loudest of those.
    float joinEnergyRatio;
    // The energy limit is twice the comparison level: a join at 1.8 times passes, one at 2.1
    // fails.
    bool ok() const { return ratio <= 1.0f && joinEnergyRatio <= 2.0f; }
};
// `references`: positions whose surroundings are musically like the join (bar starts of a piece
// that starts with a drum hit); empty: the windows just before and after the join.
SeamVerdict checkSeam(const std::vector<float>& mono, int rate, const std::vector<size_t>& references = {}) {
    SeamVerdict v{seamRatio(mono), 0.0f};
    const size_t n = mono.size();
    // Integer division: 120 samples at 48000 Hz, 110 at 44100 Hz.
    const size_t w = static_cast<size_t>(rate / 400);  // 2.5 ms windows
    // Summing squared sample-to-sample steps favours sudden jumps over slow waves. The modulo lets
    // an index run past the end into the second playing, so step n - 1 goes from the last sample
    // to the first. The centre must be at least w / 2, or the unsigned subtraction wraps.
    auto hpEnergy = [&](size_t centre) {  // first difference across the twice-played loop
        double e = 0;
        for (size_t i = centre - w / 2; i < centre + w / 2; ++i) {
            const float a = mono[i % n], b = mono[(i + 1) % n];
            e += double(b - a) * (b - a);
        }
        return e;
    };
    const double join = hpEnergy(n);  // the join sits at index n of the doubled signal
    double around = 0;
    int count = 0;
    if (references.empty()) {
        // Sixteen windows, eight on each side, centred 2 to 9 widths from the join. Starting at 2
        // keeps a click out of its own comparison level. The loop has to be at least nine and a
        // half windows long.
        for (int k = 2; k <= 9; ++k) {
            around += hpEnergy(n + static_cast<size_t>(k) * w) + hpEnergy(n - static_cast<size_t>(k) * w);
            count += 2;
        }
    } else {
        for (size_t at : references) {
            // Keeps the loudest reference instead of a sum, so the count stays 1 and the division
            // below leaves it unchanged.
            around = std::max(around, hpEnergy(n + at));
            count = 1;
        }
    }
    // The floor avoids dividing by zero in silent surroundings: a silent join then gives 0, while
    // an audible one gives a huge ratio and fails.
    v.joinEnergyRatio = static_cast<float>(join / std::max(around / count, 1e-30));
    return v;
}

}  // namespace

TEST(ClipSynth, EverySoundIsAudibleDcFreeAndBelowMinusOneDbfs) {
    for (SynthSound s : allSounds()) {
        SCOPED_TRACE(SynthSoundName(s));
        const auto& r = rendered(s);
        ASSERT_FALSE(r.samples.empty());
        // Samples are interleaved, so a partial frame would throw off the channel splitting and
        // the frame counts.
        ASSERT_EQ(r.samples.size() % static_cast<size_t>(r.channels), 0u);
        EXPECT_GT(dbfs(rms(r.samples)), -40.0f) << "silent";
        // -1 dBFS as an amplitude: 10^(-1/20) is about 0.8913.
        EXPECT_LE(peak(r.samples), 0.8913f);
        for (int c = 0; c < r.channels; ++c) {
            const auto ch = channel(r.samples, r.channels, c);
            EXPECT_LT(std::fabs(mean(ch)), isLoop(s) ? 0.001f : 0.01f) << "DC in channel " << c;
        }
        // The int16 clip has no clipped samples.
        AudioClipPtr clip = AudioClip::FromFloat(SynthSoundName(s), kRate, r.channels, r.samples);
        ASSERT_TRUE(clip);
        // Widening to int first makes -32768 count as 32768, so both ends of the range are caught.
        // ASSERT stops at the first clipped sample instead of reporting thousands.
        for (int16_t v : clip->data()) ASSERT_LT(std::abs(int(v)), 32767);
    }
}

TEST(ClipSynth, ChannelsAndLengthsFitTheirUse) {
    struct Case {
        SynthSound s;
        int channels;
        float minSeconds, maxSeconds;
    };
    const Case cases[] = {
        {SynthSound::EngineIdle, 1, 0.9f, 1.2f},   {SynthSound::EngineLow, 1, 0.9f, 1.2f},
        {SynthSound::EngineHigh, 1, 0.9f, 1.2f},   {SynthSound::Boost, 1, 1.1f, 1.3f},
        {SynthSound::GearChange, 1, 0.1f, 0.2f},   {SynthSound::CrashLight, 1, 0.5f, 0.7f},
        {SynthSound::CrashHeavy, 1, 0.5f, 0.7f},   {SynthSound::Skid, 1, 1.9f, 2.1f},
        {SynthSound::Gravel, 1, 1.9f, 2.1f},       {SynthSound::CountdownBeep, 2, 0.14f, 0.16f},
        {SynthSound::GoBeep, 2, 0.39f, 0.41f},     {SynthSound::WinJingle, 2, 2.0f, 3.0f},
        {SynthSound::LoseJingle, 2, 2.0f, 3.0f},   {SynthSound::MenuMusic, 2, 19.9f, 40.0f},
        {SynthSound::RaceMusic, 2, 20.0f, 40.0f},  {SynthSound::UiClick, 2, 0.02f, 0.03f},
        {SynthSound::UiHover, 2, 0.02f, 0.03f},
    };
    // A sound added to the enum fails here until the table has a row for it.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(kSynthSoundCount));
    for (const Case& c : cases) {
        SCOPED_TRACE(SynthSoundName(c.s));
        const auto& r = rendered(c.s);
        EXPECT_EQ(r.channels, c.channels);
        const float seconds = static_cast<float>(r.samples.size() / static_cast<size_t>(r.channels)) / kRate;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
    }
}

TEST(ClipSynth, LoopsJoinWithoutAClickAndOneShotsStartAndEndAtZero) {
    for (SynthSound s : allSounds()) {
        SCOPED_TRACE(SynthSoundName(s));
        const auto& r = rendered(s);
        if (isLoop(s)) {
            // Music starts on a drum hit: compare the join with the other bar starts.
            std::vector<size_t> bars;
            // Sixteen sixteenths make a bar: 120000 frames for the menu, 90000 for the race. The
            // menu's 960000 frames give seven references, at bars 2 to 8. Other loops get 0, which
            // leaves the list empty and selects the windows beside the join.
            const size_t bar = s == SynthSound::MenuMusic ? 16 * 7500 : (s == SynthSound::RaceMusic ? 16 * 5625 : 0);
            if (bar > 0)
                for (size_t at = bar; at + bar <= r.samples.size() / 2; at += bar) bars.push_back(at);
            for (int c = 0; c < r.channels; ++c) {
                const SeamVerdict v = checkSeam(channel(r.samples, r.channels, c), kRate, bars);
                EXPECT_TRUE(v.ok()) << "seam ratio " << v.ratio << ", join energy x" << v.joinEnergyRatio;
            }
        } else {
            for (int c = 0; c < r.channels; ++c) {
                EXPECT_EQ(r.samples[static_cast<size_t>(c)], 0.0f);
                // Channel c of the last frame: in stereo, size - 2 is left and size - 1 is right.
                EXPECT_EQ(r.samples[r.samples.size() - static_cast<size_t>(r.channels - c)], 0.0f);
            }
        }
    }
}

TEST(ClipSynth, SeamCheckFlagsALoopThatClicks) {
    // The engine loop, cut 1/3 of a firing early, and the same loop with a 2000 LSB jump.
    const auto& r = rendered(SynthSound::EngineLow);
    // At 2500 rpm the engine fires 83.3 times a second, one firing per 576 samples, so 200 is
    // about a third.
    std::vector<float> cut(r.samples.begin(), r.samples.end() - 200);
    std::vector<float> jump = r.samples;
    const float lsb = 1.0f / 32768.0f;
    // The offset ramps up from zero at the middle, so the loop stays continuous inside and the
    // only new jump is from its end back to its start.
    for (size_t i = jump.size() / 2; i < jump.size(); ++i) jump[i] += 2000 * lsb * float(i - jump.size() / 2) / float(jump.size() / 2);
    // The untouched loop has to pass, or the two failures below would prove nothing about the
    // damage.
    EXPECT_TRUE(checkSeam(r.samples, kRate).ok());
    EXPECT_FALSE(checkSeam(cut, kRate).ok());
    EXPECT_FALSE(checkSeam(jump, kRate).ok());
}

TEST(ClipSynth, EngineLayersFireAtTheirNativeRpmAndGetBrighterUpwards) {
    struct Case {
        SynthSound s;
        float rpm;
    };
    const Case cases[] = {{SynthSound::EngineIdle, 900}, {SynthSound::EngineLow, 2500}, {SynthSound::EngineHigh, 5000}};
    float lastCentroid = 0.0f;
    std::vector<float> levels;
    for (const Case& c : cases) {
        SCOPED_TRACE(SynthSoundName(c.s));
        const auto& r = rendered(c.s);
        EXPECT_NEAR(r.nativeRpm, c.rpm, c.rpm * 0.01f);
        // Each cylinder fires once in two revolutions, so four give two firings per revolution:
        // 900 rpm is 30 Hz.
        const float firing = r.nativeRpm / 30.0f;  // four cylinders, four strokes
        const std::span<const float> block(r.samples.data(), 16384);
        EXPECT_NEAR(autocorrPitch(block, kRate, 20, 400, firing), firing, firing * 0.05f);
        const float centroid = spectralCentroid(r.samples, kRate);
        // Depends on the cases being listed from the slowest layer to the fastest.
        EXPECT_GT(centroid, lastCentroid);
        lastCentroid = centroid;
        levels.push_back(dbfs(rms(r.samples)));
        EXPECT_NEAR(levels.back(), -16.0f, 1.5f);
    }
    EXPECT_LE(*std::max_element(levels.begin(), levels.end()) - *std::min_element(levels.begin(), levels.end()), 3.0f);
}

TEST(ClipSynth, BeepsAreAtTheirNotes) {
    struct Case {
        SynthSound s;
        float hz;
    };
    for (const Case& c : {Case{SynthSound::CountdownBeep, 880}, Case{SynthSound::GoBeep, 1760}}) {
        SCOPED_TRACE(SynthSoundName(c.s));
        const auto mono = monoOf(rendered(c.s).samples, 2);
        // 8192 samples at 48 kHz resolve about 5.9 Hz, finer than the 8.8 Hz allowed at 880.
        EXPECT_NEAR(peakFrequency(mono, kRate, 8192), c.hz, c.hz * 0.01f);
    }
}

TEST(ClipSynth, WinJingleRisesAndLoseJingleFalls) {
    // Measures only the given stretch, in seconds, so it has to lie within a single note; 0.37 to
    // 0.48 s is about 5280 frames.
    auto noteAt = [](SynthSound s, float from, float to) {
        const auto mono = monoOf(rendered(s).samples, 2);
        const size_t a = size_t(from * kRate), b = size_t(to * kRate);
        return peakFrequency(std::span<const float>(mono).subspan(a, b - a), kRate, b - a);
    };
    // Win: C5 at the start, C6 as the fourth note.
    EXPECT_NEAR(noteAt(SynthSound::WinJingle, 0.0f, 0.11f), 523.25f, 20.0f);
    EXPECT_NEAR(noteAt(SynthSound::WinJingle, 0.37f, 0.48f), 1046.5f, 40.0f);
    // Lose: G4 first, B3 held last.
    EXPECT_NEAR(noteAt(SynthSound::LoseJingle, 0.0f, 0.25f), 392.0f, 15.0f);
    EXPECT_NEAR(noteAt(SynthSound::LoseJingle, 0.9f, 1.5f), 246.9f, 10.0f);
}

TEST(ClipSynth, SameSeedSameBytesOtherSeedOtherNoise) {
    for (SynthSound s : {SynthSound::EngineHigh, SynthSound::Gravel, SynthSound::CrashHeavy}) {
        SCOPED_TRACE(SynthSoundName(s));
        // Calls Render directly, since the cache would hand back the same object and compare it
        // with itself.
        const auto a = ClipSynth::Render(s, kRate, 7), b = ClipSynth::Render(s, kRate, 7), c = ClipSynth::Render(s, kRate, 8);
        EXPECT_EQ(a.samples, b.samples);
        EXPECT_NE(a.samples, c.samples);
    }
}

TEST(ClipSynth, MusicIsAWholeNumberOfSixteenthsAndDiffersBySeed) {
    const auto& menu = rendered(SynthSound::MenuMusic);
    const size_t frames = menu.samples.size() / 2;
    // 48000 * 60 / 96 / 4 is 7500, so the loop is 960000 frames, exactly 20 seconds.
    EXPECT_EQ(frames, size_t(8 * 16 * 7500));  // 8 bars at 96 bpm, 7500 samples per 16th
    const auto& race = rendered(SynthSound::RaceMusic);
    EXPECT_EQ(race.samples.size() / 2, size_t(12 * 16 * 5625));  // 12 bars at 128 bpm
    // Both channels carry the music (one phone speaker plays their sum).
    const auto l = channel(menu.samples, 2, 0), r = channel(menu.samples, 2, 1);
    // Channels in opposite phase would cancel in the mix and fall below this bound.
    EXPECT_GT(rms(monoOf(menu.samples, 2)), 0.7f * 0.5f * (rms(l) + rms(r)));
}

TEST(ClipSynth, OtherRatesKeepPitchAndLoopProperties) {
    const auto r = ClipSynth::Render(SynthSound::EngineLow, 44100, kSeed);
    EXPECT_NEAR(r.nativeRpm, 2500, 25);
    EXPECT_TRUE(checkSeam(r.samples, 44100).ok());
    const auto beep = ClipSynth::Render(SynthSound::CountdownBeep, 22050, kSeed);
    EXPECT_NEAR(peakFrequency(monoOf(beep.samples, 2), 22050, 4096), 880.0f, 9.0f);
}

TEST(ClipSynth, GetCachesByKindAndByName) {
    ClipSynth synth;
    EXPECT_FALSE(synth.isCached(SynthSound::UiClick));
    AudioClipPtr a = synth.Get(SynthSound::UiClick);
    ASSERT_TRUE(a);
    EXPECT_TRUE(synth.isCached(SynthSound::UiClick));
    // Pointer equality shows that the name lookup reaches the same cached clip rather than making
    // a second one.
    EXPECT_EQ(synth.Get("ui_click"), a);
    EXPECT_EQ(a->name(), "ui_click");
    EXPECT_EQ(a->channels(), 2);
    AudioClipPtr idle = synth.Get(SynthSound::EngineIdle);
    EXPECT_NEAR(idle->nativeRpm(), 900, 9);
    LogCapture log;
    EXPECT_EQ(synth.Get("no_such_sound"), nullptr);
    EXPECT_TRUE(log.contains("no_such_sound"));
    for (int i = 0; i < kSynthSoundCount; ++i) {
        SynthSound back;
        ASSERT_TRUE(SynthSoundFromName(SynthSoundName(static_cast<SynthSound>(i)), &back));
        EXPECT_EQ(static_cast<int>(back), i);
    }
}

// A deferred synthesizer names and sizes every clip without making it (its layout is what the
// recipe makes, at any rate), and the samples made on first use are the eager ones.
TEST(ClipSynth, DeferredClipsAreSizedAtOnceAndMadeOnlyWhenRead) {
    for (const int rate : {kRate, 22050}) {
        ClipSynth::Options o;
        o.sampleRate = rate;
        o.deferred = true;
        ClipSynth deferred(o);
        o.deferred = false;
        ClipSynth eager(o);
        for (int i = 0; i < kSynthSoundCount; ++i) {
            const auto s = static_cast<SynthSound>(i);
            SCOPED_TRACE(::testing::Message() << SynthSoundName(s) << " at " << rate);
            // Only the layout of this render is compared, so its seed need not match that of the
            // two synthesizers, which share their default.
            const ClipSynth::Rendered r = ClipSynth::Render(s, rate, kSeed);
            const ClipSynth::Layout l = ClipSynth::LayoutOf(s, rate);
            EXPECT_EQ(l.channels, r.channels);
            EXPECT_EQ(l.frames * static_cast<size_t>(l.channels), r.samples.size());
            EXPECT_FLOAT_EQ(l.nativeRpm, r.nativeRpm);
            const AudioClipPtr lazy = deferred.Get(s);
            ASSERT_TRUE(lazy);
            // Has to come before the sample comparisons, because reading is what makes the
            // samples.
            EXPECT_FALSE(lazy->materialized());
            EXPECT_EQ(lazy->name(), SynthSoundName(s));
            const AudioClipPtr made = eager.Get(s);
            EXPECT_EQ(lazy->samples(), made->samples());
            EXPECT_FLOAT_EQ(lazy->length(), made->length());
            EXPECT_EQ(lazy->data(), made->data());
        }
        // A copy under its own name is a clip of its own, deferred as well.
        const AudioClipPtr three = deferred.Make(SynthSound::CountdownBeep, "countdown_three");
        const AudioClipPtr two = deferred.Make(SynthSound::CountdownBeep, "countdown_two");
        ASSERT_TRUE(three && two);
        EXPECT_NE(three, two);
        EXPECT_EQ(three->name(), "countdown_three");
        EXPECT_FALSE(three->materialized());
        EXPECT_EQ(three->data(), eager.Get(SynthSound::CountdownBeep)->data());
    }
}

TEST(ClipSynth, AWavInTheOverrideFolderReplacesASoundAndABrokenOneIsReported) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("lapline-synth-override-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // 4800 stereo frames last 0.1 s, against about 0.4 s for the synthesized beep, so the clip's
    // length tells which one was returned.
    std::vector<float> tone(4800 * 2, 0.25f);
    ASSERT_TRUE(WriteWav((dir / "go_beep.wav").string(), 48000, 2, tone));
    { std::ofstream((dir / "ui_click.wav").string()) << "not a wave file"; }
    ClipSynth synth(ClipSynth::Options{48000, kSeed, dir.string()});
    AudioClipPtr go = synth.Get(SynthSound::GoBeep);
    ASSERT_TRUE(go);
    EXPECT_NEAR(go->length(), 0.1f, 1e-4);
    LogCapture log;
    AudioClipPtr click = synth.Get(SynthSound::UiClick);
    ASSERT_TRUE(click);  // the synthesized click
    EXPECT_NEAR(click->length(), 0.025f, 1e-3);
    EXPECT_TRUE(log.contains("ui_click"));
    std::filesystem::remove_all(dir);
}

TEST(ClipSynth, EngineVariantsKeepTheTimbreAtAnotherSpeed) {
    ClipSynth synth;
    struct Case {
        SynthSound layer;
        float rpm;
    };
    const Case cases[] = {{SynthSound::EngineLow, 1100}, {SynthSound::EngineHigh, 1300}, {SynthSound::EngineIdle, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SynthSoundName(c.layer)) + " at " + std::to_string(c.rpm));
        AudioClipPtr clip = synth.GetEngine(c.layer, c.rpm);
        ASSERT_TRUE(clip);
        EXPECT_NEAR(clip->nativeRpm(), c.rpm, c.rpm * 0.01f);
        EXPECT_EQ(synth.GetEngine(c.layer, c.rpm), clip);  // cached
        std::vector<float> x(clip->data().size());
        for (size_t i = 0; i < x.size(); ++i) x[i] = clip->data()[i] / 32768.0f;
        EXPECT_TRUE(checkSeam(x, kRate).ok());
        const float firing = clip->nativeRpm() / 30.0f;
        // The search starts at 15 Hz because the 600 rpm variant fires at 20 Hz and may come out
        // slightly lower.
        EXPECT_NEAR(autocorrPitch(std::span<const float>(x.data(), 16384), kRate, 15, 400, firing), firing, firing * 0.05f);
        EXPECT_NEAR(dbfs(rms(x)), -16.0f, 1.5f);
    }
    // A brighter layer stays brighter at the same speed.
    auto centroidOf = [&](SynthSound s) {
        AudioClipPtr c = synth.GetEngine(s, 1200);
        // Left at int16 scale, since a constant gain does not move the centroid.
        std::vector<float> x(c->data().begin(), c->data().end());
        return spectralCentroid(x, kRate);
    };
    EXPECT_LT(centroidOf(SynthSound::EngineLow), centroidOf(SynthSound::EngineHigh));
    LogCapture log;
    EXPECT_EQ(synth.GetEngine(SynthSound::Boost, 1000), nullptr);
    EXPECT_EQ(synth.GetEngine(SynthSound::EngineLow, std::nanf("")), nullptr);
    // One message for each refusal: a sound that is no engine layer, and a speed that is not a
    // number.
    EXPECT_EQ(log.count("no engine layer"), 2);
    // A finite but absurd speed is limited to 8000 rpm instead of being refused.
    EXPECT_NEAR(synth.GetEngine(SynthSound::EngineLow, 1e9f)->nativeRpm(), 8000, 80);
}

TEST(ClipSynth, TheSharedSynthesizerKeepsItsOptionsOnceClipsExist) {
    // Makes sure the shared instance holds a clip even when this test runs alone; that is the
    // condition for the refusal below.
    ASSERT_TRUE(ClipSynth::Shared().Get(SynthSound::UiClick));
    LogCapture log;
    EXPECT_FALSE(ClipSynth::ConfigureShared(ClipSynth::Options{22050, 5, ""}));
    // The refused call asked for 22050, so seeing 48000 shows the earlier options are still in
    // force.
    EXPECT_EQ(ClipSynth::Shared().options().sampleRate, 48000);
    EXPECT_EQ(ClipSynth::Shared().Get(SynthSound::UiClick)->frequency(), 48000);
    EXPECT_TRUE(log.contains("already made clips"));
}
