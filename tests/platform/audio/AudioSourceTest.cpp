/*
 * Plays sources through whole engine frames and checks what reaches a recording backend: start and
 * stop events, voice settings, pitch history and mixed samples. A test changes a source, runs
 * frames so that the audio system passes the change on, then reads rec, so the frames between an
 * action and its check are part of the test. Clips are sine tones named per test, and the
 * recording is searched by those names. The last test works without the fixture and calls Sync by
 * hand to swap one backend for another.
 */
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipSynth.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/audio/WavFile.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "tests/platform/audio/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

using namespace lap;
using namespace lap::test;

namespace {

// Sixty frames a second, so 30 frames are half a second of sound; the frame counts below rely on
// it.
constexpr float kFrame = 1.0f / 60.0f;

// Writes the same half-scale sine to each channel. The name matters more than the sound in most
// tests, as events are looked up by it; two clips with one name would be counted together.
AudioClipPtr tone(const char* name, float seconds, int channels = 1, float hz = 440.0f) {
    const int n = int(seconds * 48000);
    std::vector<float> x(size_t(n) * size_t(channels));
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) x[size_t(i * channels + c)] = 0.5f * std::sin(2 * float(M_PI) * hz * float(i) / 48000.0f);
    return AudioClip::FromFloat(name, 48000, channels, x);
}

class AudioFixture : public ::testing::Test {
protected:
    AudioFixture() {
        // Ownership passes to the unique_ptr on the next line, and rec stays behind as a plain
        // view of the recording. The fixture must not delete it.
        rec = new NullAudioBackend();
        system = engine.AddSystem<AudioSystem>(std::unique_ptr<AudioBackend>(rec));
        camera = engine.activeScene().CreateGameObject("Main Camera");
        camera->AddComponent<AudioListener>();
    }
    // Makes a new object on each call and leaves it silent until the test calls Play. The name
    // given here is what the recording reports as the event's source.
    AudioSource* source(const char* name, AudioClipPtr clip = nullptr, bool loop = false) {
        GameObject* go = engine.activeScene().CreateGameObject(name);
        auto* s = go->AddComponent<AudioSource>();
        s->setClip(std::move(clip));
        s->setLoop(loop);
        return s;
    }
    void frames(int n) { engine.RunFrames(n, kFrame); }
    // Matches on the clip and not on the source, so a main voice and a one-shot of the same source
    // can be counted apart.
    int count(AudioEvent::Kind k, const std::string& clip) const {
        int n = 0;
        for (const AudioEvent& e : rec->events()) n += (e.kind == k && e.clip == clip) ? 1 : 0;
        return n;
    }

    Engine engine;
    NullAudioBackend* rec = nullptr;
    AudioSystem* system = nullptr;
    GameObject* camera = nullptr;
};

}  // namespace

TEST_F(AudioFixture, RecordsStartPitchOverTimeAndStop) {
    AudioSource* s = source("Car", tone("engine", 1.0f), true);
    s->Play();
    // This frame records the start at pitch 1 before the first change. Without it the start and
    // the step to 1.1 would fall into the same frame.
    frames(1);
    for (int i = 1; i <= 10; ++i) {
        s->setPitch(1.0f + 0.1f * float(i));
        frames(1);
    }
    s->Stop();
    frames(1);
    ASSERT_EQ(rec->starts("engine").size(), 1u);
    const AudioEvent start = rec->starts("engine")[0];
    EXPECT_EQ(start.source, "Car");
    EXPECT_TRUE(start.loop);
    EXPECT_FALSE(start.oneShot);
    EXPECT_EQ(count(AudioEvent::Kind::Stop, "engine"), 1);
    // Ten steps from 1.1 to 2.0 follow the start, which makes 11 entries. Stopping adds none, so
    // the last entry still holds the final pitch.
    const auto& h = rec->history(start.voice);
    ASSERT_EQ(h.size(), 11u);  // the start, then every change
    for (size_t i = 1; i < h.size(); ++i) {
        EXPECT_GT(h[i].pitch, h[i - 1].pitch);
        EXPECT_GT(h[i].clock, h[i - 1].clock);
    }
    EXPECT_NEAR(h.back().pitch, 2.0f, 1e-6);
    EXPECT_FALSE(rec->isVoicePlaying(start.voice));
}

TEST_F(AudioFixture, ANonLoopingClipStopsPlayingWhenItsHeadPassesTheEnd) {
    struct Case {
        const char* name;
        float pitch;
        bool loop;
        float endsAfter;  // s of audio clock; <0: never
    };
    const Case cases[] = {
        {"plain", 1.0f, false, 0.5f},
        {"double speed", 2.0f, false, 0.25f},
        {"half speed", 0.5f, false, 1.0f},
        {"looping", 1.0f, true, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec->clearRecording();
        AudioSource* s = source(c.name, tone(c.name, 0.5f), c.loop);
        s->setPitch(c.pitch);
        s->Play();
        const double t0 = AudioSource::Clock();
        // Pitch shortens the playing time: 0.5 s at double speed lasts 0.25 s, or 15 frames. The
        // source must still play after 13 and be finished after 16; the margin absorbs rounding
        // and the frame in which the end is noticed. The loop is watched for 121 frames, about
        // four times its length.
        const int framesToEnd = c.endsAfter < 0 ? 120 : int(std::ceil(c.endsAfter / kFrame));
        frames(framesToEnd - 2);
        EXPECT_TRUE(s->isPlaying()) << AudioSource::Clock() - t0;
        frames(3);
        EXPECT_EQ(s->isPlaying(), c.endsAfter < 0) << AudioSource::Clock() - t0;
        // The backend was told: the voice stopped with the clip.
        EXPECT_EQ(count(AudioEvent::Kind::Stop, c.name), c.endsAfter < 0 ? 0 : 1);
    }
}

TEST_F(AudioFixture, OneShotsOverlapTheClipAndTheFifthReplacesTheOldest) {
    AudioSource* s = source("Car", tone("engine", 1.0f), true);
    AudioClipPtr crash = tone("crash", 0.3f);
    s->Play();
    s->PlayOneShot(crash, 0.5f);
    frames(1);
    EXPECT_EQ(s->clip()->name(), "engine");
    ASSERT_EQ(rec->starts("crash").size(), 1u);
    EXPECT_TRUE(rec->starts("crash")[0].oneShot);
    EXPECT_FLOAT_EQ(rec->starts("crash")[0].gain, 0.5f);
    // Only one frame of the 0.3 s crash has passed, so the first one is still sounding when four
    // more arrive. The single Stop counted below is therefore the replacement and not a natural
    // end.
    for (int i = 0; i < 4; ++i) s->PlayOneShot(crash);
    frames(1);
    EXPECT_EQ(rec->starts("crash").size(), 5u);
    EXPECT_EQ(count(AudioEvent::Kind::Stop, "crash"), 1);  // the oldest made room
    EXPECT_EQ(rec->activeVoices(), 1 + AudioSource::kMaxOneShots);
    // Stop ends the one-shots together with the main clip, which is why the voice count falls to
    // 0.
    s->Stop();
    frames(1);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(rec->activeVoices(), 0);
    // A one-shot alone makes the source playing until it ends.
    s->PlayOneShot(crash);
    EXPECT_TRUE(s->isPlaying());
    // 0.3 s is about 18 frames, and the two extra leave room for the end to be noticed.
    frames(int(0.3f / kFrame) + 2);
    EXPECT_FALSE(s->isPlaying());
    s->PlayOneShot(nullptr);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioFixture, GainIsVolumeTimesMuteTimesTheGlobalVolume) {
    AudioSource* music = source("Music", tone("music", 2.0f, 2), true);
    AudioSource* result = source("GameUI", tone("jingle", 2.0f, 2), true);
    // Keeps this source at full gain while the global volume changes, so both rules are checked in
    // the same frame.
    result->setIgnoreListenerVolume(true);
    music->setVolume(0.8f);
    music->Play();
    result->Play();
    struct Step {
        const char* name;
        float global;
        bool muteMusic;
        float musicGain, resultGain;
    };
    // Each step sets both the global volume and the mute, so none relies on the one before. The
    // last gives 0.8 * 0.5 = 0.4.
    const Step steps[] = {
        {"sound on", 1.0f, false, 0.8f, 1.0f},
        {"sound off", 0.0f, false, 0.0f, 1.0f},
        {"sound off, music muted", 0.0f, true, 0.0f, 1.0f},
        {"sound on, music muted", 1.0f, true, 0.0f, 1.0f},
        {"half", 0.5f, false, 0.4f, 1.0f},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        AudioListener::setVolume(st.global);
        music->setMute(st.muteMusic);
        frames(1);
        // A silent source must keep its voice: if it were dropped at gain 0, the sound could not
        // carry on from its current place when the volume returns.
        ASSERT_NE(rec->params(music->mainVoice()), nullptr);
        EXPECT_NEAR(rec->params(music->mainVoice())->gain, st.musicGain, 1e-6);
        EXPECT_NEAR(rec->params(result->mainVoice())->gain, st.resultGain, 1e-6);
        EXPECT_TRUE(music->isPlaying());  // muted and silenced sources still run
    }
}

TEST_F(AudioFixture, OutOfRangeAndNaNSettingsAreClampedOrIgnored) {
    AudioSource* s = source("Car");
    struct Case {
        float in, pitch, volume;
    };
    // One input serves both setters, whose ranges differ: 3.7 is a valid pitch but clamps to
    // volume 1. The last case leaves pitch and volume at their maximum, and the NaN checks below
    // expect exactly those values to survive.
    const Case cases[] = {{-1.0f, AudioSource::kMinPitch, 0.0f}, {0.0f, AudioSource::kMinPitch, 0.0f},
                          {0.7f, 0.7f, 0.7f},                    {3.7f, 3.7f, 1.0f},
                          {1e9f, AudioSource::kMaxPitch, 1.0f}};
    for (const Case& c : cases) {
        s->setPitch(c.in);
        s->setVolume(c.in);
        EXPECT_FLOAT_EQ(s->pitch(), c.pitch) << c.in;
        EXPECT_FLOAT_EQ(s->volume(), c.volume) << c.in;
    }
    LogCapture log;
    s->setPitch(std::nanf(""));
    s->setVolume(std::nanf(""));
    AudioListener::setVolume(0.25f);
    AudioListener::setVolume(std::nanf(""));
    EXPECT_FLOAT_EQ(s->pitch(), AudioSource::kMaxPitch);
    EXPECT_FLOAT_EQ(s->volume(), 1.0f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.25f);
    // Three NaN calls are made but this text is expected twice, for pitch and volume; the
    // listener's warning is recognised by its own words.
    EXPECT_EQ(log.count("NaN ignored"), 2);
    EXPECT_TRUE(log.contains("listener volume"));
    AudioListener::setVolume(7.0f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
}

TEST_F(AudioFixture, TimeScaleZeroDoesNotStopSoundButPauseDoes) {
    AudioSource* s = source("Music", tone("music", 4.0f), true);
    s->Play();
    Time::setTimeScale(0.0f);
    frames(30);
    // Thirty frames are 0.5 s even though game time stands still. The tolerance is a little over
    // one frame.
    EXPECT_NEAR(s->time(), 0.5f, 0.02f);
    s->Pause();
    // Lets the pause reach the backend before the position is taken as the reference.
    frames(1);
    const float held = s->time();
    frames(30);
    EXPECT_FLOAT_EQ(s->time(), held);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(count(AudioEvent::Kind::Pause, "music"), 1);
    s->UnPause();
    frames(30);
    EXPECT_NEAR(s->time(), held + 0.5f, 0.02f);
    EXPECT_EQ(count(AudioEvent::Kind::Resume, "music"), 1);
    // The time scale is set without an engine object, so it is put back here. The test uses EXPECT
    // throughout, so this line is reached even after a failed check.
    Time::setTimeScale(1.0f);
}

TEST_F(AudioFixture, SetTimeRestartsTheVoiceThereAndPlayRestartsFromTheStart) {
    AudioSource* s = source("Music", tone("music", 4.0f), false);
    // Play between frames: by the render hook of the next frame the head has moved one frame on.
    s->setTime(1.5f);  // while stopped: where Play starts
    s->Play();
    frames(1);
    ASSERT_EQ(rec->starts("music").size(), 1u);
    EXPECT_NEAR(rec->starts("music")[0].offset, 1.5f + kFrame, 1e-4);
    // Moving the head while playing cannot adjust the running voice: the old one is stopped and a
    // second start carries the new offset, hence two starts and one stop.
    s->setTime(3.0f);
    frames(1);
    ASSERT_EQ(rec->starts("music").size(), 2u);
    EXPECT_NEAR(rec->starts("music")[1].offset, 3.0f + kFrame, 1e-4);
    EXPECT_EQ(count(AudioEvent::Kind::Stop, "music"), 1);
    // Play does not resume from the earlier setTime; the offset is one frame from the beginning,
    // not from 3.0.
    s->Play();
    frames(1);
    EXPECT_NEAR(rec->starts("music")[2].offset, kFrame, 1e-4);
    s->setTime(99.0f);  // clamped into the clip: ends at once
    frames(2);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioFixture, DisablingDeactivatingOrDestroyingASourceStopsItsVoices) {
    struct Case {
        const char* name;
        void (*act)(AudioSource&);
    };
    const Case cases[] = {
        {"disabled", [](AudioSource& s) { s.setEnabled(false); }},
        {"object inactive", [](AudioSource& s) { s.gameObject().SetActive(false); }},
        {"destroyed", [](AudioSource& s) { Destroy(&s.gameObject()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource* s = source(c.name, tone(c.name, 2.0f), true);
        s->Play();
        s->PlayOneShot(tone("shot", 1.0f));
        frames(1);
        // The looping clip and the one-shot each hold a voice, and both must be gone after the
        // action.
        EXPECT_EQ(rec->activeVoices(), 2);
        c.act(*s);
        frames(2);
        EXPECT_EQ(rec->activeVoices(), 0);
        // Counts only the main clip, as the one-shot is recorded under "shot". From the action on
        // just rec is read, because the object may no longer exist in the destroyed case.
        EXPECT_EQ(count(AudioEvent::Kind::Stop, c.name), 1);
    }
}

TEST_F(AudioFixture, PlayOnAwakeStartsASourceBuiltInAConstructionScope) {
    // Clip, loop and play-on-awake are all set before the scope closes, so they are in place when
    // the sources wake. Neither source is told to Play; the first relies on play-on-awake being on
    // by default.
    engine.BeginConstruction();
    GameObject* go = engine.activeScene().CreateGameObject("Menu");
    auto* s = go->AddComponent<AudioSource>();
    s->setClip(tone("menu", 2.0f, 2));
    s->setLoop(true);
    auto* quiet = engine.activeScene().CreateGameObject("Quiet")->AddComponent<AudioSource>();
    quiet->setClip(tone("quiet", 2.0f));
    quiet->setPlayOnAwake(false);
    engine.EndConstruction();
    frames(1);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FALSE(quiet->isPlaying());
    EXPECT_EQ(rec->starts("menu").size(), 1u);
    // Switched off and on again, it starts again.
    go->SetActive(false);
    go->SetActive(true);
    frames(1);
    EXPECT_EQ(rec->starts("menu").size(), 2u);
}

TEST_F(AudioFixture, PlayWithoutAClipWarnsOncePerSource) {
    AudioSource* s = source("Empty");
    LogCapture log;
    s->Play();
    s->Play();
    // After two calls the backend must have received nothing at all, while the log holds one
    // warning.
    frames(1);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(log.count("without a clip"), 1);
    EXPECT_TRUE(rec->events().empty());
}

TEST_F(AudioFixture, PositionsAreRelativeToTheListenerAndBlendedTowardIt) {
    camera->transform().setPosition({10, 0, 0});
    camera->transform().setRotation(Quaternion::Euler(0, 90, 0));  // looking along +X
    struct Case {
        const char* name;
        float blend;
        int channels;
        Vector3 world;
        bool spatial;
        Vector3 rel;  // +X right, +Z ahead of the listener
    };
    // The listener stands at x = 10 and its right is world -Z. For "half blend" the offset (0, 2,
    // -8) turns into (8, 2, 0) and the blend of 0.5 halves it to (4, 1, 0). A blend of 0 or a
    // stereo clip makes the voice non-spatial, with a zero position.
    const Case cases[] = {
        {"ahead", 1.0f, 1, {30, 0, 0}, true, {0, 0, 20}},
        {"right", 1.0f, 1, {10, 0, -5}, true, {5, 0, 0}},
        {"half blend", 0.5f, 1, {10, 2, -8}, true, {4, 1, 0}},
        {"2D", 0.0f, 1, {30, 0, 0}, false, {0, 0, 0}},
        {"stereo clip", 1.0f, 2, {30, 0, 0}, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource* s = source(c.name, tone(c.name, 1.0f, c.channels), true);
        s->setSpatialBlend(c.blend);
        s->transform().setPosition(c.world);
        s->Play();
        frames(1);
        // Sources from earlier cases keep looping, so the voice is found through this source and
        // not by position in the recording.
        const VoiceParams* p = rec->params(s->mainVoice());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->spatial, c.spatial);
        EXPECT_NEAR(p->position.x, c.rel.x, 1e-3);
        EXPECT_NEAR(p->position.y, c.rel.y, 1e-3);
        EXPECT_NEAR(p->position.z, c.rel.z, 1e-3);
    }
}

TEST_F(AudioFixture, TheNullMixFollowsPitchAndGainAndIsWrittenAsAWav) {
    // Mixing is switched on before Play so that sample 0 lines up with the start of the ramp,
    // which the window times below count on.
    rec->enableMix(10.0f);
    AudioClipPtr layer = ClipSynth::Shared().Get(SynthSound::EngineLow);
    AudioSource* s = source("Car", layer, true);
    s->setVolume(0.3f);
    s->Play();
    const int n = 180;  // 3 s: pitch 0.6 -> 1.8, volume 0.3 -> 1
    for (int i = 0; i < n; ++i) {
        const float u = float(i) / float(n - 1);
        s->setPitch(0.6f + 1.2f * u);
        s->setVolume(0.3f + 0.7f * u);
        frames(1);
    }
    const auto mono = monoOf(rec->mix(), 2);
    // Protects the reads below: the last window starts at 2.6 s and its 8192 samples end near 2.77
    // s.
    ASSERT_GE(mono.size(), size_t(2.9 * 48000));
    float lastHz = 0, lastRms = 0;
    for (int w = 0; w < 4; ++w) {
        const float t = 0.2f + 0.8f * float(w);
        // Windows start at 0.2, 1.0, 1.8 and 2.6 s, where the ramp stands at 0.68, 1.0, 1.32 and
        // 1.64. Pitch climbs about 0.07 within a window, so the measured average sits roughly 5 %
        // high in the first one, inside the 10 % allowed.
        const float pitch = 0.6f + 1.2f * std::min(t / 3.0f, 1.0f);
        // rpm / 30 means two cycles per revolution: 900 rpm gives 30 Hz at pitch 1.
        const float expected = layer->nativeRpm() / 30.0f * pitch;
        const std::span<const float> win(mono.data() + size_t(t * 48000), 8192);
        // Even at 20 Hz the longest lag is 2400 samples, and twice that fits in the window; a
        // shorter window could make the result 0.
        const float hz = autocorrPitch(win, 48000, 20, 400, expected);
        EXPECT_NEAR(hz, expected, expected * 0.1f) << "at " << t;
        EXPECT_GT(hz, lastHz);
        EXPECT_GT(rms(win), lastRms);
        lastHz = hz;
        lastRms = rms(win);
    }
    const auto path = std::filesystem::temp_directory_path() / ("lapline-mix-" + std::to_string(::getpid()) + ".wav");
    std::string err;
    ASSERT_TRUE(rec->writeMixWav(path.string(), &err)) << err;
    const WavRead back = ReadWav(path.string());
    ASSERT_TRUE(back) << back.error;
    EXPECT_EQ(back.wav.channels, 2);
    // The mix is interleaved stereo, so the file must hold half as many frames as the mix has
    // samples.
    EXPECT_EQ(back.wav.frames(), int(rec->mix().size() / 2));
    std::filesystem::remove(path);
}

TEST(AudioSystemLifetime, AReplacedBackendPicksUpWhatIsPlaying) {
    Engine engine;  // systems driven by hand here, not by the engine's frames
    AudioSource* s = engine.activeScene().CreateGameObject("Car")->AddComponent<AudioSource>();
    s->setClip(tone("engine", 1.0f));
    s->setLoop(true);
    // No audio system exists yet. The source only notes that it is playing, and the first Sync
    // turns that into a voice.
    s->Play();
    auto* first = new NullAudioBackend();
    auto sys1 = std::make_unique<AudioSystem>(std::unique_ptr<AudioBackend>(first));
    sys1->Sync();
    EXPECT_EQ(first->activeVoices(), 1);
    EXPECT_EQ(AudioSystem::current(), sys1.get());
    // Ends the first system before the second is built, so current() can be seen to become null.
    // The system owned its backend, so first must not be used after this.
    sys1.reset();
    EXPECT_EQ(AudioSystem::current(), nullptr);
    // The head moves on with no system alive, and the second backend is expected to start half a
    // second into the clip rather than at 0.
    engine.RunFrames(30);
    auto* second = new NullAudioBackend();
    auto sys2 = std::make_unique<AudioSystem>(std::unique_ptr<AudioBackend>(second));
    sys2->Sync();
    ASSERT_EQ(second->starts("engine").size(), 1u);
    EXPECT_NEAR(second->starts("engine")[0].offset, 0.5f, 0.02f);  // where the head is now
    Destroy(&s->gameObject());
    engine.RunFrames(1);
    // No system is attached to the engine, so the frame deals with the destroyed object and this
    // call tells the backend to release its voice.
    sys2->Sync();
    EXPECT_EQ(second->activeVoices(), 0);
}
