// The race controller on a hand-made track (MiniTrack) with every scene reference it uses:
// start and tap, the 4.5 s intro and the countdown under a frozen clock, control layouts by the
// stored scheme, pause and resume, sound switches, the results (worked example and edge cases,
// decided once), and leaving by restart or menu (credited and loaded once).
#include "tests/game/track/MiniTrack.h"

#include "game/state/Keys.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/BlurEffect.h"
#include "platform/scene/EngineSystem.h"
#include "platform/scene/Time.h"
#include "platform/services/ServicesSystem.h"
#include "platform/storage/FundsStore.h"
#include "platform/ui/Animator.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace lap::test {
namespace {

using game::GameUI;
namespace Keys = game::Keys;

// The samples are filler: the tests tell clips apart by name alone, so four mono samples at 48 kHz
// are enough, and each clip a test looks for needs its own name.
AudioClipPtr namedClip(const char* name) {
    const float samples[4] = {0.0f, 0.1f, -0.1f, 0.0f};
    return AudioClip::FromFloat(name, 48000, 1, samples);
}

// Everything GameUI refers to, made inside the MiniTrack scene.
struct Screens {
    // Raw pointers to objects that Make creates in the scene or takes from MiniTrack. They own
    // nothing, stay null until Make has run, and must not be used after the rig's track is gone.
    GameObject* wheel = nullptr;
    GameObject* buttons = nullptr;
    GameObject* tilt = nullptr;
    GameObject* menuPanel = nullptr;
    GameObject* paused = nullptr;
    GameObject* controls = nullptr;
    GameObject* carPanel = nullptr;
    GameObject* resultsCanvas = nullptr;
    GameObject* finish = nullptr;
    ui::Text* countdown = nullptr;
    // The camera's own source carries the countdown and result clips, while music sits on a child
    // object, so a test can check that muting one leaves the other alone.
    AudioSource* own = nullptr;
    AudioSource* music = nullptr;
    ui::Toggle* sound = nullptr;
    ui::Toggle* musicToggle = nullptr;
    BlurEffect* blur = nullptr;
    ui::Image* stars[3] = {};

    // Runs as MiniTrack's decorate hook. Most objects are stored twice, in the GameUI field and in
    // the member here, so a test can look at an object directly while GameUI acts on it. A new
    // GameUI reference has to be made here too, or the controller runs without it.
    void Make(MiniTrack& t, Scene& s) {
        GameUI* ui = t.ui;
        auto obj = [&](const char* name, Transform* parent = nullptr) { return s.CreateGameObject(name, parent); };
        auto text = [&](const char* name, Transform* parent = nullptr) { return obj(name, parent)->AddComponent<ui::Text>(); };
        ui->WheelSteerUI = wheel = obj("WheelSteerUI");
        ui->ButtonsUI = buttons = obj("ButtonsUI");
        ui->AccelUI = tilt = obj("AccelUI");
        buttons->SetActive(false);  // the scene's own state: wheel and tilt shown, buttons hidden
        ui->MenuPanel = menuPanel = obj("MenuPanel");
        ui->puasedPanel = paused = obj("puasedPanel");
        paused->SetActive(false);
        ui->controlButtons = controls = obj("controlButtons");
        ui->CarPanel = carPanel = obj("CarPanel");
        resultsCanvas = obj("Results");
        finish = t.ui->FinishPanel.get();
        // Puts the results panel under a parent of its own. DecidedOnceThenOnlyTheTimesChange can
        // then hide the parent while the panel's own active flag stays set, which tells the two
        // kinds of "hidden" apart.
        finish->transform().SetParent(&resultsCanvas->transform());
        ui->startTimeUI = countdown = text("startTimeUI");
        ui->scoreText = text("scoreText");
        // Pointers to members let one loop fill all the result labels. Each object gets its
        // field's name and sits under the results panel. Only the first pair is spelled out,
        // because it gives the element type for the braced ones after it.
        for (auto [field, name] : {std::pair{&GameUI::finishYourTime, "finishYourTime"}, {&GameUI::finishEnemyTime, "finishEnemyTime"},
                                   {&GameUI::finishBestTime, "finishBestTime"}, {&GameUI::finishYourRank, "finishYourRank"},
                                   {&GameUI::finishBestRank, "finishBestRank"}, {&GameUI::finishLevelBounds, "finishLevelBounds"},
                                   {&GameUI::finishRankPrize, "finishRankPrize"}, {&GameUI::finishRacePrize, "finishRacePrize"},
                                   {&GameUI::finishTotalPrize, "finishTotalPrize"}})
            ui->*field = text(name, &finish->transform());
        for (int i = 0; i < 3; ++i) {
            stars[i] = obj(("Star" + std::to_string(i + 1)).c_str(), &finish->transform())->AddComponent<ui::Image>();
            // A dull start colour, so that a star counts as earned only if the results code
            // painted it. The results test compares with GameUI::kStarGold, and this colour must
            // stay different from it.
            stars[i]->color = Color(0.2f, 0.2f, 0.2f, 1.0f);
        }
        ui->stars.Star1 = stars[0];
        ui->stars.Star2 = stars[1];
        ui->stars.Star3 = stars[2];
        GameObject* cam = t.camera;
        blur = cam->AddComponent<BlurEffect>();
        // Starts disabled, so that finding it enabled during a pause or at the results proves that
        // GameUI switched it on.
        blur->setEnabled(false);
        own = cam->AddComponent<AudioSource>();
        music = obj("Music", &cam->transform())->AddComponent<AudioSource>();
        ui->Music = music;
        // The order is part of the contract: the entries carry no key, only a position. The
        // countdown test expects "three", "two", "one", "go" by name and the results test "win" or
        // "lost", so swapping two entries here breaks those tests although GameUI is unchanged.
        ui->gameSounds = {namedClip("ready"), namedClip("one"), namedClip("two"), namedClip("three"),
                          namedClip("go"),    namedClip("lost"), namedClip("win")};
        sound = obj("SoundToggle")->AddComponent<ui::Toggle>();
        musicToggle = obj("MusicToggle")->AddComponent<ui::Toggle>();
        // Both switches start on, the opposite of what a stored flag of 1 asks for.
        // SwitchesShowTheStoredFlagsAndMusicFollows therefore sees a real change when it finds
        // them off. Setting them without notifying keeps this set-up from running any change
        // handlers.
        sound->SetIsOnWithoutNotify(true);
        musicToggle->SetIsOnWithoutNotify(true);
        ui->audioToggle = sound;
        ui->musicToggle = musicToggle;
        GameObject* fade = obj("FadeBackGround");
        fade->AddComponent<ui::CanvasGroup>()->alpha = 0.0f;
        auto* anim = fade->AddComponent<ui::Animator>();
        // The parameter name must match the one RaceLeave reads back with GetBool("FadeOut") to
        // see that the fade was started.
        anim->controller = ui::AnimatorController::MakeFade("FadeOut", 1.0f, true);
        ui->FadeBackGround = anim;
        ui->loadingBar = obj("loadingBar")->AddComponent<ui::Slider>();
    }
};

// Builds the track with all the screens attached. Stored keys that GameUI reads at its start must
// be written in the prefs callback, since by the time the constructor returns the control layout
// and the switches have been set. Other options, such as keys, pass through, but prefs and
// decorate in the options are overwritten.
struct UiRig {
    Screens screens;
    std::unique_ptr<MiniTrack> t;
    explicit UiRig(std::function<void()> prefs = {}, MiniTrack::Options o = {}) {
        o.prefs = std::move(prefs);
        // The hook captures this, so a rig has to stay at the address where it was built for as
        // long as the hook can run. The screens member is declared before t and so already exists
        // when the track is made.
        o.decorate = [this](MiniTrack& m, Scene& s) { screens.Make(m, s); };
        t = std::make_unique<MiniTrack>(o);
    }
    GameUI& ui() { return *t->ui; }
};

// ---- start, tap, intro, countdown ------------------------------------------------------------

TEST(RaceStart, FrozenAndSilentUntilTheTap) {
    UiRig r;
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_EQ(AudioListener::volume(), 0.0f);
    EXPECT_FALSE(r.screens.menuPanel->activeSelf());
    // 300 frames are 5 s, longer than the whole 4.5 s intro, so a timer that ran without the tap
    // would have left its start value of 3.
    r.t->Frames(300);
    EXPECT_FLOAT_EQ(r.ui().areYouReady, 3.0f);
    EXPECT_FLOAT_EQ(r.ui().startGameTime, 3.0f);
    EXPECT_FALSE(r.ui().gameStart);
    EXPECT_FALSE(r.ui().isStart);
    EXPECT_EQ(r.t->playerAI->playerCurrentTime, 0.0f);
}

// The stored flag is inverted: 0 means sound on (volume 1) and 1 means sound off (volume 0). Time
// starts in both cases.
TEST(RaceStart, TapRestoresSoundByTheStoredFlag) {
    for (int audioActive : {0, 1}) {
        SCOPED_TRACE(audioActive);
        UiRig r([&] { Keys::AudioActive.set(audioActive); });
        r.ui().TapToStart();
        EXPECT_EQ(Time::timeScale(), 1.0f);
        EXPECT_TRUE(r.ui().isStart);
        EXPECT_EQ(AudioListener::volume(), audioActive == 0 ? 1.0f : 0.0f);
        EXPECT_TRUE(r.screens.own->isPlaying() || r.screens.own->clip() == nullptr);
    }
}

// Samples the state after each frame and records a change with the time since the tap, so an event
// is stamped with the end of the frame in which it happened. Ten seconds of frames leave room
// after the last expected event at 8.84 s.
TEST(RaceStart, IntroLastsFourAndAHalfSecondsThenTheCountdownRuns) {
    UiRig r;
    r.ui().TapToStart();
    struct Event {
        std::string what;
        float at;
    };
    std::vector<Event> events;
    std::string lastText;
    AudioClipPtr lastClip;
    bool menuShown = false, started = false, timerOver = false;
    float elapsed = 0.0f;
    for (int frame = 0; frame < 60 * 10; ++frame) {
        r.t->Frames(1);
        elapsed += 1.0f / 60.0f;
        if (!menuShown && r.screens.menuPanel->activeSelf()) {
            menuShown = true;
            events.push_back({"menu", elapsed});
        }
        if (r.screens.countdown->text != lastText) {
            lastText = r.screens.countdown->text;
            events.push_back({"text " + lastText, elapsed});
        }
        // Clips are compared by pointer, so a change is noticed even between clips of equal name,
        // and a cleared clip is logged as "-".
        if (r.screens.own->clip() != lastClip) {
            lastClip = r.screens.own->clip();
            events.push_back({"clip " + (lastClip ? lastClip->name() : std::string("-")), elapsed});
        }
        if (!started && r.ui().gameStart) {
            started = true;
            events.push_back({"gameStart", elapsed});
        }
        if (!timerOver && r.ui().gameStartTimer) {
            timerOver = true;
            events.push_back({"timer over", elapsed});
        }
    }
    // Expected times after the tap (one frame = 1/60 s of tolerance, two for derived steps).
    const Event expected[] = {
        {"menu", 4.5f},          {"text 3", 4.5f},    {"clip three", 4.5f}, {"clip two", 5.1f}, {"text 2", 5.1f},
        {"clip one", 6.3f},      {"text 1", 6.3f},    {"clip go", 7.5f},    {"text Go !", 7.5f}, {"gameStart", 7.52f},
        {"timer over", 8.84f},
    };
    // The times fit a counter that falls from 3 by one every 1.2 s once the intro ends at 4.5 s:
    // it is 2.5 at 5.1 s, 1.5 at 6.3 s, 0.5 at 7.5 s and -0.6 at 8.82 s, a frame before "timer
    // over". Each expected event is matched by name to its first occurrence, so extra events and
    // the order within one frame are not checked.
    for (const Event& e : expected) {
        SCOPED_TRACE(e.what);
        auto it = std::find_if(events.begin(), events.end(), [&](const Event& x) { return x.what == e.what; });
        ASSERT_NE(it, events.end());
        EXPECT_NEAR(it->at, e.at, 2.5f / 60.0f);
    }
    EXPECT_EQ(r.screens.countdown->text, "Go !");
    EXPECT_LT(r.screens.countdown->color.a, 0.01f);  // faded out
    EXPECT_FLOAT_EQ(r.ui().startGameTime, -0.6f);
    EXPECT_FLOAT_EQ(r.ui().areYouReady, 0.0f);
}

TEST(RaceStart, PausingDuringTheIntroStopsItsTimer) {
    UiRig r;
    r.ui().TapToStart();
    r.t->Frames(120);  // 2 s of intro
    const float ready = r.ui().areYouReady;
    r.ui().PuasedLevel();
    // Five seconds of paused frames would finish the intro twice over if its timer ignored the
    // frozen clock. The menu panel must stay hidden too, as it appears only when the intro ends.
    r.t->Frames(300);
    EXPECT_FLOAT_EQ(r.ui().areYouReady, ready);
    EXPECT_FALSE(r.screens.menuPanel->activeSelf());
    r.ui().ResumeLevel();
    r.t->Frames(149);  // 2.48 s more: 4.48 s of intro in all
    EXPECT_GT(r.ui().areYouReady, 0.0f);
    // 120 + 149 + 3 frames make 272, or 4.53 s of unpaused time, just past the 4.5 s limit. The
    // check before it stood at 269 frames, 4.48 s.
    r.t->Frames(3);
    EXPECT_FLOAT_EQ(r.ui().areYouReady, 0.0f);
}

// The scene starts with wheel and tilt shown and buttons hidden, which matches none of the
// expected layouts, so every case needs at least one change. The stored name is case-sensitive:
// "Buttons" selects the buttons, "buttons" falls back to the wheel.
TEST(RaceStart, ControlLayoutFollowsTheStoredScheme) {
    struct Case {
        const char* stored;  // nullptr: absent
        bool wheel, buttons, tilt;
    } cases[] = {
        {nullptr, true, false, false},         {"", true, false, false},           {"WheelSteer", true, false, false},
        {"Buttons", false, true, false},       {"Accel", false, false, true},
        {"buttons", true, false, false},  // unknown: read as unset, so the wheel (the car must be steerable)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        UiRig r([&] {
            // With nullptr nothing is written, which keeps a missing key apart from a key that
            // holds an empty string.
            if (c.stored) Keys::ControlMode.set(c.stored);
        });
        EXPECT_EQ(r.screens.wheel->activeSelf(), c.wheel);
        EXPECT_EQ(r.screens.buttons->activeSelf(), c.buttons);
        EXPECT_EQ(r.screens.tilt->activeSelf(), c.tilt);
    }
}

TEST(RaceStart, SwitchesShowTheStoredFlagsAndMusicFollows) {
    UiRig r([] {
        Keys::AudioActive.set(1);
        Keys::MusicActive.set(1);
    });
    // A stored 1 means off, so both switches must show off and the music source must be muted.
    EXPECT_FALSE(r.screens.sound->isOn());
    EXPECT_FALSE(r.screens.musicToggle->isOn());
    EXPECT_TRUE(r.screens.music->mute());
    EXPECT_EQ(AudioListener::volume(), 0.0f);  // still silent until the tap
}

// ---- pause ------------------------------------------------------------------------------------

TEST(RacePause, PauseFreezesTheClocksAndResumeContinues) {
    UiRig r;
    r.t->Start();
    r.t->Frames(60);
    // One clock value serves for both cars in the checks below: the two trackers start together
    // and count the same race time.
    const float clock = r.t->playerAI->playerCurrentTime;
    r.ui().PuasedLevel();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_EQ(AudioListener::volume(), 0.0f);
    EXPECT_TRUE(r.screens.paused->activeSelf());
    EXPECT_FALSE(r.screens.menuPanel->activeSelf());
    EXPECT_FALSE(r.screens.controls->activeSelf());
    EXPECT_TRUE(r.screens.blur->enabled());
    // Four seconds of frames with the time scale at 0 must add nothing to either clock. After the
    // resume, 60 frames add one second again.
    r.t->Frames(240);
    EXPECT_FLOAT_EQ(r.t->playerAI->playerCurrentTime, clock);
    EXPECT_FLOAT_EQ(r.t->opponentAI->playerCurrentTime, clock);
    r.ui().ResumeLevel();
    EXPECT_FALSE(r.screens.paused->activeSelf());
    EXPECT_TRUE(r.screens.controls->activeSelf());
    EXPECT_TRUE(r.screens.menuPanel->activeSelf());
    EXPECT_FALSE(r.screens.blur->enabled());
    r.t->Frames(60);
    EXPECT_NEAR(r.t->playerAI->playerCurrentTime, clock + 1.0f, 1e-3f);
}

// The handler stores the inverse of the switch: off writes 1, on writes 0. A paused race is silent
// anyway, so the first step proves only the stored flag, and the switch back on proves that the
// volume changes at once. The last step checks that resuming does not bring back sound that was
// switched off during the pause.
TEST(RacePause, SoundSwitchActsAtOnceAndResumeFollowsTheStoredFlag) {
    UiRig r;
    r.t->Start();
    r.ui().PuasedLevel();
    r.screens.sound->setIsOn(false);
    r.ui().DisableAudioButton(*r.screens.sound);
    EXPECT_EQ(AudioListener::volume(), 0.0f);
    EXPECT_EQ(Keys::AudioActive.get(), 1);
    r.screens.sound->setIsOn(true);
    r.ui().DisableAudioButton(*r.screens.sound);
    EXPECT_EQ(AudioListener::volume(), 1.0f);  // at once, while paused
    EXPECT_EQ(Keys::AudioActive.get(), 0);
    r.screens.sound->setIsOn(false);
    r.ui().DisableAudioButton(*r.screens.sound);
    r.ui().ResumeLevel();
    EXPECT_EQ(AudioListener::volume(), 0.0f);
}

// Escape toggles the pause only while a race is running or paused. Before the tap, at the results,
// while leaving and under a full-screen ad it must change nothing.
TEST(RacePause, BackKeyPausesARunningRaceAndResumesAPausedOne) {
    struct Case {
        const char* name;
        std::function<void(UiRig&)> before;
        bool pausedAfter;
    };
    const Case cases[] = {
        {"before the tap", [](UiRig&) {}, false},
        {"running race", [](UiRig& r) { r.t->Start(); }, true},
        {"paused race", [](UiRig& r) { r.t->Start(); r.ui().PuasedLevel(); }, false},
        {"results shown", [](UiRig& r) { r.t->Start(); r.ui().gameFinish = true; }, false},
        {"leaving", [](UiRig& r) { r.t->Start(); r.ui().MenuLevel(); }, false},
        {"ad covers the screen", [](UiRig& r) { r.t->Start(); Services::SetScreenCovered(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MiniTrack::Options o;
        // This test feeds key presses through t->input, so it asks MiniTrack for keys.
        o.keys = true;
        UiRig r({}, o);
        c.before(r);
        const bool wasPaused = r.screens.paused->activeSelf();
        // Press and release each get a frame, so that one key stroke is one toggle. A handler
        // acting on both frames would end in the state it started from and fail the first two race
        // cases.
        r.t->input->SetKey(KeyCode::Escape, true);
        r.t->Frames(1);
        r.t->input->SetKey(KeyCode::Escape, false);
        r.t->Frames(1);
        // Set through a static call and not tied to the rig, so it is cleared here before the next
        // case builds its own.
        Services::SetScreenCovered(false);
        EXPECT_EQ(r.screens.paused->activeSelf(), c.pausedAfter);
        // The time scale is checked only where the key changed the state. In the other cases it
        // differs by situation: before the tap it is 0 although nothing is paused.
        if (c.pausedAfter != wasPaused) {
            EXPECT_EQ(Time::timeScale(), c.pausedAfter ? 0.0f : 1.0f);
        }
    }
}

TEST(RacePause, MusicSwitchMutesOnlyTheMusic) {
    UiRig r;
    r.screens.musicToggle->setIsOn(false);
    r.ui().DisableMusicButton(*r.screens.musicToggle);
    EXPECT_TRUE(r.screens.music->mute());
    EXPECT_FALSE(r.screens.own->mute());
    EXPECT_EQ(Keys::MusicActive.get(), 1);
    r.screens.musicToggle->setIsOn(true);
    r.ui().DisableMusicButton(*r.screens.musicToggle);
    EXPECT_FALSE(r.screens.music->mute());
    EXPECT_EQ(Keys::MusicActive.get(), 0);
}

// ---- results ------------------------------------------------------------------------------------

struct Finish {
    // One row of the results table: what is stored before the race, how the race ends, and what
    // must be shown, paid and stored afterwards. Fields left out of an initializer become zero,
    // which reads as "no record yet" for stars, rank and best time.
    const char* name;
    const char* mode;  // "GameMode"
    int level;
    bool opponentFirst;  // rank 2 when set
    // The target is the B of the table and raceTime its T. Stars depend on T - B alone.
    float target, raceTime;
    // stored before the race
    int storedStars, storedRank, storedUnlocked;
    float storedBest;
    // expected
    int stars, levelBounds, rankPrize, racePrize;
    int levelStar, playerRank, unlocked;
    float bestTime;
};

// Drives one race to its results. It does not write f.mode or the stored records; the caller must
// put those into the keys through the rig's prefs. Target and level are set on the finished scene,
// before the race starts.
void runFinish(const Finish& f, UiRig& r) {
    GameUI& ui = r.ui();
    ui.stars.bestTime = f.target;
    ui.CurrentLevel = f.level;
    r.t->Start();
    // The opponent's finish gets a frame of its own before the player's, with a time one second
    // shorter, so the player clearly comes second.
    if (f.opponentFirst) {
        r.t->opponentAI->currentLap = 1;
        r.t->opponentAI->playerLastTime = f.raceTime - 1.0f;
        r.t->Frames(1);
    }
    // The lap just counted (as the tracker leaves it) and the chase camera's gameFinish; the race
    // controller updates first in this scene, so it reads the clock exactly as set here.
    r.t->playerAI->playerCurrentTime = f.raceTime;
    r.t->playerAI->playerLastTime = f.raceTime;
    // Plays the tracker's part in keeping the best time, where a stored 0 means none. With 31 s
    // against a stored 25 the best stays 25; with 94.9 against 95 it becomes 94.9.
    r.t->playerAI->playerBestTime = (f.storedBest == 0.0f || f.raceTime < f.storedBest) ? f.raceTime : f.storedBest;
    r.t->playerAI->currentLap = 1;
    ui.gameFinish = true;
    r.t->Frames(1);
}

TEST(RaceResults, WorkedExampleAndEdgeCases) {
    const Finish cases[] = {
        // name, mode, L, 2nd, B, T, stored stars/rank/unlocked/best, stars, bounds, rank, race, star/rank/unlock/best after
        {"worked example", "Medium", 3, false, 20.0f, 24.5f, 0, 0, 3, 0.0f, 2, 750, 150, 300, 2, 1, 4, 24.5f},
        {"rank 2 on Easy, level 0", "Easy", 0, true, 20.0f, 40.0f, 0, 0, 0, 0.0f, 0, 0, 50, 200, 0, 2, 0, 40.0f},
        {"exactly B + 6: one star", "Hard", 1, false, 30.0f, 36.0f, 0, 0, 1, 0.0f, 1, 300, 200, 400, 1, 1, 1, 36.0f},
        {"exactly B: two stars", "Hard", 1, false, 30.0f, 30.0f, 0, 0, 1, 0.0f, 2, 300, 200, 400, 2, 1, 2, 30.0f},
        {"just under B: three stars", "Easy", 2, false, 30.0f, 29.99f, 0, 0, 2, 0.0f, 3, 400, 100, 200, 3, 1, 3, 29.99f},
        {"B + 10: no star", "Easy", 2, false, 30.0f, 40.0f, 0, 0, 2, 0.0f, 0, 400, 100, 200, 0, 1, 2, 40.0f},
        {"records kept against a worse race", "Medium", 4, true, 20.0f, 31.0f, 3, 1, 6, 25.0f, 0, 1000, 75, 300, 3, 1, 6, 25.0f},
        {"unlocked already above L", "Medium", 2, false, 20.0f, 21.0f, 0, 0, 5, 0.0f, 2, 500, 150, 300, 2, 1, 5, 21.0f},
        {"last level unlocks 8", "Hard", 7, false, 20.0f, 19.0f, 0, 0, 7, 0.0f, 3, 2100, 200, 400, 3, 1, 8, 19.0f},
        {"one star: nothing unlocked", "Easy", 3, false, 20.0f, 27.0f, 0, 0, 3, 0.0f, 1, 600, 100, 200, 1, 1, 3, 27.0f},
        {"better time replaces 95", "Easy", 1, false, 90.0f, 94.9f, 2, 1, 2, 95.0f, 2, 200, 100, 200, 2, 1, 2, 94.9f},
    };
    // The rows pin these rules. Stars: 3 below B, 2 from B to under B + 6, 1 from there to under B
    // + 10, else 0. Level money is the level times 200, 250 or 300 for Easy, Medium and Hard, the
    // race prize 200, 300 or 400, and first place pays 100, 150 or 200, halved for second. Two
    // stars unlock level L + 1, and records never get worse. The worked example is 4.5 s over B: 2
    // stars and 750 + 150 + 300 = 1200.
    for (const Finish& f : cases) {
        SCOPED_TRACE(f.name);
        UiRig r([&] {
            Keys::GameMode.set(f.mode);
            Keys::LevelStar(f.level).set(f.storedStars);
            Keys::PlayerRank(f.level).set(f.storedRank);
            Keys::CurrentLevelUnlocked.set(f.storedUnlocked);
            Keys::BestTime(f.level).set(f.storedBest);
        });
        // Read after the rig is built and before the finish, so the difference is the prize alone,
        // whatever balance the store starts with.
        const int before = FundsStore::Current().balance(Keys::MoneyBalance);
        runFinish(f, r);
        GameUI& ui = r.ui();
        ASSERT_TRUE(r.screens.finish->activeSelf());
        EXPECT_EQ(ui.earnedStars(), f.stars);
        // Checks both directions: the first stars up to the earned count are gold, and the
        // remaining ones are not.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(r.screens.stars[i]->color == GameUI::kStarGold, i < f.stars) << "star " << i + 1;
        EXPECT_EQ(ui.levelBounds, f.levelBounds);
        EXPECT_EQ(ui.rankPrize, f.rankPrize);
        EXPECT_EQ(ui.racePrize, f.racePrize);
        const int total = f.levelBounds + f.rankPrize + f.racePrize;
        EXPECT_EQ(ui.totalPrize, total);
        EXPECT_EQ(FundsStore::Current().balance(Keys::MoneyBalance), before + total);
        EXPECT_EQ(Keys::LevelStar(f.level).get(), f.levelStar);
        EXPECT_EQ(Keys::PlayerRank(f.level).get(), f.playerRank);
        EXPECT_EQ(Keys::CurrentLevelUnlocked.get(), f.unlocked);
        EXPECT_NEAR(Keys::BestTime(f.level).get(), f.bestTime, 1e-4f);
        EXPECT_EQ(ui.finishLevelBounds->text, "Level Bounds : $" + std::to_string(f.levelBounds));
        EXPECT_EQ(ui.finishRankPrize->text, "Rank Prize : $" + std::to_string(f.rankPrize));
        EXPECT_EQ(ui.finishRacePrize->text, "Race Prize : $" + std::to_string(f.racePrize));
        EXPECT_EQ(ui.finishTotalPrize->text, "Total Prize : $" + std::to_string(total));
        EXPECT_EQ(ui.finishYourRank->text, std::string("Your Rank: ") + (f.opponentFirst ? "2" : "1"));
        EXPECT_EQ(ui.finishBestRank->text, "Best Rank: " + std::to_string(f.playerRank));
        EXPECT_EQ(ui.finishBestTime->text, "Best Time: " + ui.FormatSeconds(f.bestTime));
        EXPECT_EQ(ui.finishYourTime->text, "Your Time: " + ui.FormatSeconds(f.raceTime));
        EXPECT_EQ(r.screens.own->clip()->name(), f.opponentFirst ? "lost" : "win");
    }
}

TEST(RaceResults, UnknownDifficultyPaysNothingAndRecordsNoBestTime) {
    UiRig r;  // "GameMode" absent
    const int before = FundsStore::Current().balance(Keys::MoneyBalance);
    // The mode here is only a label, as runFinish does not store it, so the key stays absent. At 5
    // s over the target the race still earns two stars, which shows that stars and rank do not
    // depend on the difficulty while money and best time do.
    runFinish({"no mode", "", 2, false, 20.0f, 25.0f}, r);
    EXPECT_EQ(r.ui().totalPrize, 0);
    EXPECT_EQ(FundsStore::Current().balance(Keys::MoneyBalance), before);
    // Checks that the key is absent, since a stored 0 would look the same when read back.
    EXPECT_FALSE(Keys::BestTime(2).exists());
    EXPECT_EQ(r.ui().finishBestTime->text, "");
    EXPECT_EQ(Keys::LevelStar(2).get(), 2);  // stars and rank are still recorded
    EXPECT_EQ(Keys::PlayerRank(2).get(), 1);
}

TEST(RaceResults, DecidedOnceThenOnlyTheTimesChange) {
    UiRig r([] { Keys::GameMode.set("Easy"); });
    // Level 1 on Easy, first place, exactly 10 s over the target: no stars, but 200 + 100 + 200 =
    // 500 in prizes. The balance read just below already includes them, so a second payment on
    // later frames would show.
    runFinish({"once", "Easy", 1, false, 20.0f, 30.0f}, r);
    GameUI& ui = r.ui();
    const int money = FundsStore::Current().balance(Keys::MoneyBalance);
    EXPECT_EQ(ui.finishEnemyTime->text, "Enemy Time: --:--.--");  // the opponent is still racing
    // Panels and the car handed to the computer driver; the in-race buttons stay hidden on the
    // frames after the results showed.
    r.t->Frames(3);
    EXPECT_FALSE(r.screens.controls->activeSelf());
    EXPECT_FALSE(r.screens.paused->activeSelf());
    EXPECT_FALSE(r.screens.carPanel->activeSelf());
    EXPECT_FALSE(r.screens.menuPanel->activeSelf());
    EXPECT_TRUE(r.screens.blur->enabled());
    EXPECT_EQ(AudioListener::volume(), 0.0f);
    EXPECT_EQ(r.t->player->vehicleMode, game::VehicleMode::AICar);
    // A last time without a counted lap is not shown as a time.
    r.t->opponentAI->playerLastTime = 12.0f;
    r.t->Frames(1);
    EXPECT_EQ(ui.finishEnemyTime->text, "Enemy Time: --:--.--");
    // Later frames: the opponent finishes; the player's time text is refreshed too.
    r.t->opponentAI->currentLap = 1;
    r.t->opponentAI->playerLastTime = 33.5f;
    // Changes the player's time after the decision. The label must follow to 31.00, while prizes
    // and balance stay as they were decided from 30 s.
    r.t->playerAI->playerLastTime = 31.0f;
    // Even with the results screen hidden by its canvas, the panel's own flag keeps the gate shut.
    r.screens.resultsCanvas->SetActive(false);
    r.t->Frames(30);
    EXPECT_EQ(ui.finishEnemyTime->text, "Enemy Time: 00:33.50");
    EXPECT_EQ(ui.finishYourTime->text, "Your Time: 00:31.00");
    EXPECT_EQ(FundsStore::Current().balance(Keys::MoneyBalance), money);
    EXPECT_EQ(ui.totalPrize, 200 + 100 + 200);
}

// ---- leaving -----------------------------------------------------------------------------------

// Counts the scenes the engine builds.
struct SceneLoads final : EngineSystem {
    // Build indices in load order. The system is added after the rig is built, so the track's own
    // first load is not in the list.
    std::vector<int> loaded;
    void OnSceneLoaded(Scene& s) override { loaded.push_back(s.buildIndex()); }
};

TEST(RaceLeave, RestartThenMenuCreditsTheScoreOnceAndLoadsOnce) {
    UiRig r;
    auto* loads = r.t->engine->AddSystem<SceneLoads>();
    r.t->Start();
    // A score that was not yet paid out. The first leaving call credits it; the second restart and
    // the menu call must neither add it again nor change the destination.
    r.ui().scoreFreestyle = 37;
    const int before = FundsStore::Current().balance(Keys::MoneyBalance);
    r.ui().PuasedLevel();
    r.ui().RestLevel();
    EXPECT_EQ(Time::timeScale(), 1.0f);  // the wait runs even when pressed while paused
    EXPECT_TRUE(r.ui().FadeBackGround->GetBool("FadeOut"));
    r.ui().RestLevel();
    r.ui().MenuLevel();
    EXPECT_EQ(FundsStore::Current().balance(Keys::MoneyBalance), before + 37);
    // 1.5 s + 0.5 s before the load starts.
    r.t->Frames(118);
    EXPECT_EQ(r.ui().sceneLoadingOperation, nullptr);
    r.t->Frames(4);
    ASSERT_NE(r.ui().sceneLoadingOperation, nullptr);
    EXPECT_EQ(r.ui().sceneLoadingOperation->buildIndex(), MiniTrack::kBuildIndex);  // restart, not menu
    // The bar fills at up to one bar per second; the switch follows when it is nearly full.
    r.t->Frames(20);
    EXPECT_TRUE(loads->loaded.empty());
    r.t->Frames(120);
    ASSERT_EQ(loads->loaded.size(), 1u);
    EXPECT_EQ(loads->loaded[0], MiniTrack::kBuildIndex);
    // Five more seconds, longer than a full wait and load, so a leftover request from the repeated
    // calls would show as a second entry.
    r.t->Frames(300);
    EXPECT_EQ(loads->loaded.size(), 1u);  // no second load was left pending
    EXPECT_EQ(FundsStore::Current().balance(Keys::MoneyBalance), before + 37);
}

TEST(RaceLeave, MenuLoadsSceneOne) {
    UiRig r;
    auto* loads = r.t->engine->AddSystem<SceneLoads>();
    r.t->Start();
    r.ui().MenuLevel();
    // Five seconds cover the 2 s wait and the bar's one second, with room to spare for a second
    // load that must not come.
    r.t->Frames(60 * 5);
    ASSERT_EQ(loads->loaded.size(), 1u);
    EXPECT_EQ(loads->loaded[0], 1);
}

}  // namespace
}  // namespace lap::test
