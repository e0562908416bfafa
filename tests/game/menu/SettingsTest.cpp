// Settings, difficulty and the race button, erase with its confirmation, the back key, the menu
// camera, and the link buttons, through the real menu scene.
#include "testing/MenuHarness.h"

#include "game/menu/CameraAround.h"
#include "game/menu/MainMenu.h"
#include "game/menu/RunButton.h"
#include "game/outreach/DeveloperInfo.h"
#include "game/race/GameUI.h"
#include "game/state/Keys.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/Camera.h"
#include "platform/render/QualitySettings.h"
#include "platform/scene/GameObject.h"
#include "platform/services/AchievementsService.h"
#include "platform/services/FakeAds.h"
#include "platform/services/ServicesSystem.h"
#include "platform/storage/FundsStore.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace lap;
using namespace lap::game;
using lap::test::MenuHarness;

namespace {

// An absent toggle gives false, the same as one that is off.
bool isOn(MenuHarness& h, const char* name) {
    ui::Toggle* t = h.toggle(name);
    return t != nullptr && t->isOn();
}

// A failed ASSERT inside a helper ends the helper, not the calling test; the test goes on and its
// later taps report the closed panel.
void openSettings(MenuHarness& h) { ASSERT_TRUE(h.Press("SettingsButton")); }

}  // namespace

TEST(MenuSettings, EverySettingIsStoredAtOnceAndTheNextRaceReadsIt) {
    MenuHarness h;
    h.OpenMenu();
    openSettings(h);
    ASSERT_TRUE(h.active("SettingsPanel"));
    struct Setting {
        const char* control;
        std::function<bool()> work;    // the player works the control
        const char* key;
        std::function<bool()> stored;  // the key holds the control's value at once
        std::function<bool()> effect;  // and the game follows at once (none: the race reads it)
    };
    auto tap = [&](const char* name) { return [&h, name] { return h.Tap(name); }; };
    const Setting settings[] = {
        {"low", tap("low"), "QualitySettings", [] { return Keys::QualitySettings.get() == 1; },
         [&] { return QualitySettings::GetQualityLevel() == 1 && isOn(h, "low") && !isOn(h, "medium"); }},
        {"audioToggle", tap("audioToggle"), "AudioActive", [] { return Keys::AudioActive.get() == 1; },
         [] { return AudioListener::volume() == 0.0f; }},
        {"musicToggle", tap("musicToggle"), "MusicActive", [] { return Keys::MusicActive.get() == 1; },
         [&] { return h.menu()->menuMusic()->mute(); }},
        {"vibrationToggle", tap("vibrationToggle"), "VibrationActive", [] { return Keys::VibrationActive.get() == 0; },
         nullptr},  // read by the race (below)
        {"WheelSteerMode", tap("WheelSteerMode"), "ControlMode", [] { return Keys::ControlMode.get() == "WheelSteer"; },
         [&] { return !isOn(h, "ButtonMode"); }},
        // As a drag of the knob reports it.
        {"axleSlider", [&] { h.slider("axleSlider")->setValue(0.4f); return true; }, "AxleSteerCon",
         [] { return std::fabs(Keys::AxleSteerCon.get() - 0.4f) < 1e-6f; }, nullptr},  // read by the race (below)
    };
    for (const Setting& c : settings) {
        SCOPED_TRACE(c.control);
        ASSERT_TRUE(c.work());
        EXPECT_TRUE(c.stored()) << c.key;
        if (c.effect) {
            EXPECT_TRUE(c.effect());
        }
    }
    ASSERT_TRUE(h.Press("SettingsCloseButton"));

    // The next race: level 0 on Hard.
    ASSERT_TRUE(h.Press("RaceButton"));
    ASSERT_TRUE(h.Tap("Level0"));
    ASSERT_TRUE(h.Tap("Hard"));
    EXPECT_EQ(Keys::GameMode.get(), "Hard");
    EXPECT_EQ(Keys::MaxLaps.get(), 3);
    ASSERT_TRUE(h.Press("StartRaceButton"));
    ASSERT_TRUE(h.engine().RunUntil([&] { return h.activeScene() == 3; }, 30));
    h.Frames(1);
    auto* ui = FindObjectOfType<GameUI>();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->CurrentLevel, 0);
    EXPECT_TRUE(ui->WheelSteerUI && ui->WheelSteerUI->activeSelf());
    EXPECT_FALSE(ui->ButtonsUI && ui->ButtonsUI->activeSelf());
    ASSERT_TRUE(ui->Music);
    EXPECT_TRUE(ui->Music->mute());
    ASSERT_TRUE(h.Press("TapToStart"));
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f);  // sound stays off after the tap
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    EXPECT_FLOAT_EQ(Keys::AxleSteerCon.get(), 0.4f);
    EXPECT_EQ(Keys::VibrationActive.get(1), 0);
}

// Covers two kinds of handler: those of grouped choices, which store when their toggle is on, and
// those of single switches, which store both states.
TEST(MenuSettings, ToggleHandlersStoreOnlyWhenTheirToggleTurnsOn) {
    MenuHarness h;
    h.OpenMenu();
    MainMenu& m = *h.menu();
    // Through the segmented controls.
    ASSERT_TRUE(h.Press("RaceButton"));
    ASSERT_TRUE(h.Tap("Medium"));
    EXPECT_EQ(Keys::GameMode.get(), "Medium");
    // Medium has the same lap count as Easy, so this value alone would not show a change; the mode
    // key above does.
    EXPECT_EQ(Keys::MaxLaps.get(), 2);
    ASSERT_TRUE(h.Tap("Medium"));  // a tap on the one that is on keeps it on
    EXPECT_TRUE(isOn(h, "Medium"));
    // A handler handed a toggle that is off stores nothing.
    struct Case {
        const char* name;
        // A pointer to a member function, so that the handlers can be called directly from the
        // loop with a toggle of the test's choice.
        void (MainMenu::*op)(ui::Toggle&);
        const char* key;
    };
    const Case cases[] = {
        {"GameModeHard", &MainMenu::GameModeHard, "GameMode"},
        {"GameModeEasy", &MainMenu::GameModeEasy, "GameMode"},
        {"ControlModeButtons", &MainMenu::ControlModeButtons, "ControlMode"},
        {"ControlModeAccel", &MainMenu::ControlModeAccel, "ControlMode"},
    };
    // One toggle that is off serves all the cases, even the control modes: the handlers go by the
    // toggle they are given, not by its name.
    ui::Toggle* off = h.toggle("Hard");
    ASSERT_FALSE(off->isOn());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reads the raw key by its text so that one loop covers two settings. For the GameMode
        // rows the value before is "Medium", and it must still be so after the call.
        const std::string before = PlayerPrefs::GetString(c.key);
        (m.*c.op)(*off);
        EXPECT_EQ(PlayerPrefs::GetString(c.key), before);
    }
    // GameModeHard would have stored 3 laps, so the 2 shows that it left the second key alone as
    // well.
    EXPECT_EQ(Keys::MaxLaps.get(), 2);
    // The sound, music and vibration handlers store the off state too.
    ASSERT_TRUE(h.Press("LevelsBackButton"));
    openSettings(h);
    ASSERT_TRUE(h.Tap("vibrationToggle"));
    // Two taps, on then off: the first stores 0 and this one stores 1. An absent key would not
    // prove that the off state is written.
    ASSERT_TRUE(h.Tap("vibrationToggle"));
    EXPECT_EQ(Keys::VibrationActive.get(), 1);
    ASSERT_TRUE(h.Tap("audioToggle"));
    // Sound starts on, so the pair runs the other way: off stores 1, then on stores 0 and restores
    // the volume.
    ASSERT_TRUE(h.Tap("audioToggle"));
    EXPECT_EQ(Keys::AudioActive.get(), 0);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
}

// A stored number outside 0 to 3 must neither reach the quality settings nor be corrected in the
// store.
TEST(MenuSettings, QualityOutsideTheFourLevelsKeepsTheCurrentLevel) {
    struct Case {
        int stored;
        int applied;  // level afterwards (the harness starts at 2)
    };
    // 4 and -1 are the first values beyond each end and 7 lies further out; 0 and 3 are the ends
    // that must still be applied.
    const Case cases[] = {{7, 2}, {-1, 2}, {4, 2}, {0, 0}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        MenuHarness h;
        Keys::QualitySettings.set(c.stored);
        h.OpenMenu();
        EXPECT_EQ(QualitySettings::GetQualityLevel(), c.applied);
        EXPECT_EQ(Keys::QualitySettings.get(), c.stored);  // stored as given
        const bool valid = c.stored >= 0 && c.stored <= 3;
        const char* names[4] = {"verylow", "low", "medium", "high"};
        // For a bad value no toggle is on, not even "medium", although level 2 is what is in
        // force.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(isOn(h, names[k]), valid && k == c.stored) << names[k];
    }
}

// Fills the store with several kinds of progress, checks that asking and cancelling change
// nothing, then confirms and compares the result with a first run.
TEST(MenuSettings, EraseAsksFirstThenReturnsToTheFirstRun) {
    MenuHarness h;
    Keys::BoughtCar(3).set(1);
    Keys::CurrentCar.set(3);
    Keys::CurrentLevelUnlocked.set(4);
    Keys::BestTime(2).set(71.5f);
    Keys::CarSpeed(3).set(0.6f);
    Keys::ControlMode.set("Accel");
    h.OpenMenu();
    // Set after the menu has opened and straight in the store, so the label has to be refreshed by
    // hand on the next line.
    FundsStore::Current().setBalance(Keys::MoneyBalance, 1234);
    h.menu()->RefreshMoneyText();
    openSettings(h);

    // The erase button only asks; cancel (or the back key) leaves everything as it was.
    ASSERT_TRUE(h.Press("EraseButton"));
    EXPECT_TRUE(h.active("EraseConfirmPanel"));
    EXPECT_EQ(Keys::BoughtCar(3).get(), 1);
    ASSERT_TRUE(h.Press("EraseCancelButton"));
    EXPECT_FALSE(h.active("EraseConfirmPanel"));
    ASSERT_TRUE(h.Press("EraseButton"));
    // The back key acts as cancel: it closes the question and leaves the settings panel behind it
    // open.
    h.KeyDown(KeyCode::Escape);
    EXPECT_FALSE(h.active("EraseConfirmPanel"));
    EXPECT_TRUE(h.active("SettingsPanel"));
    EXPECT_EQ(Keys::BoughtCar(3).get(), 1);
    EXPECT_EQ(h.money(), 1234);

    // Confirmed: the boot scene, then the menu in its first-run state.
    ASSERT_TRUE(h.Press("EraseButton"));
    ASSERT_TRUE(h.Press("EraseConfirmButton"));
    // Loads are synchronous here, so the boot scene is already active after the single frame that
    // Press runs.
    EXPECT_EQ(h.activeScene(), 0);
    // The boot scene waits half a second of game time before it opens the menu, so the limit has
    // to be well above that wait.
    ASSERT_TRUE(h.engine().RunUntil([&] { return h.activeScene() == 1; }, 120));
    h.Frames(1);
    // Fetched after the reload, because the menu of the erased session went away with its scene.
    MainMenu& m = *h.menu();
    EXPECT_EQ(h.money(), 5000);
    EXPECT_EQ(h.text("myMoneyText"), "5000");
    EXPECT_EQ(m.DefCarNumber, 0);
    EXPECT_TRUE(m.carSettings[0].Car->activeSelf());
    EXPECT_FALSE(m.carSettings[3].Bought);
    // The keys have to be gone, not set to 0: the menu's start treats some keys by their
    // existence.
    EXPECT_FALSE(Keys::BoughtCar(3).exists());
    EXPECT_FALSE(Keys::CarSpeed(3).exists());
    EXPECT_FALSE(Keys::BestTime(2).exists());
    EXPECT_EQ(Keys::ControlMode.get(), "Buttons");
    EXPECT_EQ(Keys::BoughtCar(0).get(), 1);
    for (size_t i = 0; i < m.levelSettings.size(); ++i) EXPECT_EQ(m.levelSettings[i].locked, i != 0) << i;
    // The last car shows that the first-run seeding ran again over the whole list, not just for
    // car 0.
    EXPECT_EQ(Keys::BodyTextureOwned(m.carSettings[9].Name, 0).get(), 1);
}

// One press of the back key must undo one step: a dialog before the panel under it, a panel before
// the main panel, and the game itself last.
TEST(MenuSettings, BackKeyClosesTheTopmostThingOnly) {
    struct Case {
        const char* name;
        void (*setup)(MenuHarness&);
        bool quits;
        const char* shown;   // what shows afterwards
        const char* hidden;  // what was closed
    };
    const Case cases[] = {
        {"main panel quits", [](MenuHarness&) {}, true, "MainMenuPanel", nullptr},
        {"garage goes back", [](MenuHarness& h) { h.Press("GarageButton"); }, false, "MainMenuPanel", "CarGaragePanel"},
        {"levels go back", [](MenuHarness& h) { h.Press("RaceButton"); }, false, "MainMenuPanel", "LevelChooserPanel"},
        {"settings close", [](MenuHarness& h) { h.Press("SettingsButton"); }, false, "MainMenuPanel", "SettingsPanel"},
        {"the money message closes over the garage",
         [](MenuHarness& h) {
             h.Press("GarageButton");
             // Car 0 is owned from the start, so the next car has to be on show before a purchase
             // can be refused.
             h.Press("NextCarButton");
             h.Press("BuyCarButton");  // refused: 5000 is not enough
         },
         false, "CarGaragePanel", "NotEnoughMoneyPanel"},
        {"the erase question closes over the settings",
         [](MenuHarness& h) {
             h.Press("SettingsButton");
             h.Press("EraseButton");
         },
         false, "SettingsPanel", "EraseConfirmPanel"},
        {"a dialog over the main panel closes, the game stays",
         [](MenuHarness& h) { h.object("NotEnoughMoneyPanel")->SetActive(true); }, false, "MainMenuPanel",
         "NotEnoughMoneyPanel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness h;
        h.OpenMenu();
        c.setup(h);
        h.Frames(1);
        // Makes sure the setup really opened the thing. Otherwise the check at the end, that it is
        // hidden, would pass without anything having been closed.
        if (c.hidden != nullptr) {
            ASSERT_TRUE(h.active(c.hidden));
        }
        h.KeyDown(KeyCode::Escape);
        // Exactly one case expects a quit; in the others a quit would mean the key press went
        // through the open panel or dialog to the main panel.
        EXPECT_EQ(h.engine().quitRequested(), c.quits);
        EXPECT_TRUE(h.active(c.shown));
        if (c.hidden != nullptr) {
            EXPECT_FALSE(h.active(c.hidden));
        }
    }
}

// Puts a button with a RunButton on a canvas of its own and presses Escape. The button may fire
// only if nothing blocks it.
TEST(MenuSettings, RunButtonFiresOnlyAnInteractableButton) {
    struct Case {
        const char* name;
        bool interactable, groupInteractable, active;
        bool fires;
    };
    // Each of the last three rows switches off a single condition, so a failure points at the one
    // that was not respected.
    const Case cases[] = {
        {"interactable", true, true, true, true},
        {"disabled button", false, true, true, false},
        {"under a group that blocks it", true, false, true, false},
        {"hidden", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness h;
        h.OpenMenu();
        GameObject* canvas = ui::CreateCanvas(h.engine().activeScene(), "TestCanvas", 50);
        GameObject* group = ui::CreateUiObject(*canvas, "Group", ui::Place::Fill());
        // The group sits on the parent, so it can block the button while the button's own flag
        // stays true.
        auto* g = group->AddComponent<ui::CanvasGroup>();
        ui::Button* b = ui::CreateButton(*group, "Probe", "PROBE", ui::Place::At({0.5f, 0.5f}, {0, 0}, {200, 100}));
        b->gameObject().AddComponent<RunButton>();
        // Two counters for two listeners, so a call that reached just the first one would be
        // noticed.
        int first = 0, second = 0;
        b->onClick.AddListener([&] { ++first; });
        b->onClick.AddListener([&] { ++second; });
        b->interactable = c.interactable;
        g->interactable = c.groupInteractable;
        b->gameObject().SetActive(c.active);
        h.Frames(1);
        // The key is down for one frame and up for the next. Together with the three frames below,
        // that is five frames in which the button may fire once.
        h.KeyDown(KeyCode::Escape);
        EXPECT_EQ(first, c.fires ? 1 : 0);
        EXPECT_EQ(second, c.fires ? 1 : 0);  // every listener, as a tap
        h.Frames(3);                          // once per press of the key
        EXPECT_EQ(first, c.fires ? 1 : 0);
    }
}

TEST(MenuSettings, RaceButtonLoadsTheLevelSceneOnce) {
    struct Case {
        int level, scene;
    };
    // Levels do not map to scenes in plain order: level 8 uses scene 2, while the others start at
    // scene 3, so 0 gives 3 and 7 gives 10.
    for (const Case& c : {Case{8, 2}, Case{0, 3}, Case{7, 10}}) EXPECT_EQ(MainMenu::SceneOfLevel(c.level), c.scene) << c.level;

    MenuHarness h;
    // Without this the Level3 card would be locked and ignore the tap below.
    Keys::CurrentLevelUnlocked.set(3);
    h.OpenMenu();
    ASSERT_TRUE(h.Press("RaceButton"));
    ASSERT_TRUE(h.Tap("Level3"));
    MainMenu& m = *h.menu();
    m.Race();
    // A copy of the handle, because the menu that holds the member goes away with its scene, and
    // the operation is still asked for its state at the end.
    const auto first = m.sceneLoadingOperation;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(h.active("FadeBackGround"));
    m.Race();  // a second tap while loading
    EXPECT_EQ(m.sceneLoadingOperation, first);
    // Race() clears this flag when it starts a load; while it is false a further call leaves the
    // running operation in place.
    EXPECT_FALSE(m.raceBool);
    // Level 3 is scene 6, three above its number.
    ASSERT_TRUE(h.engine().RunUntil([&] { return h.activeScene() == 6; }, 30));
    EXPECT_TRUE(first->isDone());
}

TEST(MenuSettings, TheRaceButtonNeverLoadsALockedLevel) {
    MenuHarness h;
    Keys::CurrentLevelUnlocked.set(2);
    h.OpenMenu();
    MainMenu& m = *h.menu();
    ASSERT_TRUE(h.Press("RaceButton"));
    // Selected by code (the cards of locked levels ignore taps): levels 3 and 8 are locked.
    for (int level : {3, 8}) {
        SCOPED_TRACE(level);
        m.currentLevel(level);
        ASSERT_EQ(m.currentLevelNumber, level);
        EXPECT_FALSE(h.active("LockedLevelNotice"));
        ASSERT_TRUE(h.Press("StartRaceButton"));
        h.Frames(3);
        EXPECT_EQ(m.sceneLoadingOperation, nullptr);
        EXPECT_TRUE(m.raceBool);
        EXPECT_FALSE(h.active("FadeBackGround"));
        EXPECT_EQ(h.activeScene(), 1);
        // The player is told how to unlock it.
        EXPECT_TRUE(h.active("LockedLevelNotice"));
        EXPECT_NE(h.text("LockedLevelNotice").find("2 STARS ON"), std::string::npos) << h.text("LockedLevelNotice");
    }
    // Choosing an open level hides the notice, and the button races it.
    ASSERT_TRUE(h.Tap("Level2"));
    EXPECT_FALSE(h.active("LockedLevelNotice"));
    ui::Button::PressByName("StartRaceButton");
    ASSERT_NE(m.sceneLoadingOperation, nullptr);
    ASSERT_TRUE(h.engine().RunUntil([&] { return h.activeScene() == 5; }, 30));
}

TEST(MenuSettings, ALevelWithoutARaceSceneKeepsTheMenuUsable) {
    MenuHarness h;
    h.OpenMenu();
    MainMenu& m = *h.menu();
    m.currentLevelNumber = 12;  // a list longer than the game's levels would allow this
    // Has to exist before Race() runs, as it collects the messages logged during its lifetime.
    LogCapture log;
    m.Race();
    EXPECT_TRUE(log.contains("level 12 has no race scene"));
    // The opposite of a successful start, which clears the flag: a refused level must not use up
    // the one allowed load.
    EXPECT_TRUE(m.raceBool);  // the race button still works
    EXPECT_FALSE(h.active("FadeBackGround"));
    EXPECT_EQ(m.sceneLoadingOperation, nullptr);
    // Two frames give a load that was wrongly requested time to happen before the scene is
    // checked.
    h.Frames(2);
    EXPECT_EQ(h.activeScene(), 1);
}

// Measures the camera from outside, by its position around the car, first left alone, then during
// a drag, a rest and a release.
TEST(MenuSettings, CameraTurnsAroundTheCarAndFollowsADrag) {
    MenuHarness h;
    h.OpenMenu();
    auto* orbit = FindObjectOfType<CameraAround>();
    ASSERT_NE(orbit, nullptr);
    ASSERT_TRUE(orbit->target);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    const Vector3 centre = orbit->target->transform().position();
    // The angle around the vertical axis in degrees: an offset along +x gives 90 and one along +z
    // gives 0. The factor is 180 divided by pi.
    const auto yaw = [&] {
        const Vector3 d = orbit->transform().position() - centre;
        return std::atan2(d.x, d.z) * 57.29578f;
    };
    // Adds up the change per frame instead of comparing start and end, because the angle jumps at
    // 180 degrees. A step from 179 to -179 reads as -358, and adding 360 gives the true 2. This
    // holds as long as a frame turns less than 180 degrees.
    const auto turnOver = [&](int frames) {
        float total = 0.0f;
        float last = yaw();
        for (int i = 0; i < frames; ++i) {
            h.Frames(1);
            float now = yaw();
            float d = now - last;
            if (d > 180.0f) d -= 360.0f;
            if (d < -180.0f) d += 360.0f;
            total += d;
            last = now;
        }
        return total;
    };
    // Alone: settles at `speed` degrees per second, field of view 60.
    cam->fieldOfView = 55.0f;
    h.Run(3.0f);
    // 60 frames are one second, so the summed angle is directly the speed in degrees per second;
    // the sign is dropped because the direction does not matter here.
    EXPECT_NEAR(std::abs(turnOver(60)), orbit->speed, 0.3f);
    EXPECT_NEAR(cam->fieldOfView, 60.0f, 0.1f);
    const float distance = (orbit->transform().position() - centre).magnitude();

    // A drag across the turning area: the turn per frame tends to speed x 2 (the movement is
    // limited to 2 px), the field of view to 50.
    ScriptedInput& in = h.input();
    Vector2 finger{1150.0f, 500.0f};
    in.TouchDown(1, finger);
    h.Frames(1);
    ASSERT_TRUE(orbit->areaTouch);
    // 120 steps of 6 px take the finger from 1150 to 1870, still inside the 1920 px screen. Each
    // step is above the 2 px limit, so the turn gets its full input throughout.
    for (int i = 0; i < 120; ++i) {
        finger.x += 6.0f;
        in.TouchMove(1, finger);
        h.Frames(1);
    }
    EXPECT_NEAR(orbit->x, orbit->speed * 2.0f, 0.05f);
    EXPECT_NEAR(cam->fieldOfView, 50.0f, 0.2f);
    // A finger resting on the area keeps the turn and the field of view.
    const float x = orbit->x, fov = cam->fieldOfView;
    h.Frames(20);
    EXPECT_FLOAT_EQ(orbit->x, x);
    EXPECT_FLOAT_EQ(cam->fieldOfView, fov);
    in.TouchUp(1);
    h.Frames(1);
    EXPECT_FALSE(orbit->areaTouch);
    // The orbit keeps its distance to the car.
    EXPECT_NEAR((orbit->transform().position() - centre).magnitude(), distance, 1e-3f);
    // A finger that lands on a panel's button does not turn the camera faster.
    h.Run(3.0f);
    // A different finger on a widget: the UI takes this touch, so it must not count as one on the
    // turning area.
    in.TouchDown(2, h.centreOf("RaceButton"));
    h.Frames(1);
    EXPECT_FALSE(orbit->areaTouch);
    in.TouchUp(2);
    h.Frames(1);
}

TEST(MenuSettings, LinkAndViewButtons) {
    MenuHarness h;
    RecordingAchievements views;
    // Installed by address and therefore taken out again on the last line: views is destroyed
    // before the harness, whose shutdown would otherwise run with a pointer to a dead object.
    Services::SetAchievements(&views);
    h.OpenMenu();
    const auto info = DeveloperInfo::Shared();
    ASSERT_TRUE(h.Press("RateButton"));
    ASSERT_TRUE(h.Press("MoreButton"));
    ASSERT_TRUE(h.Press("AchievementsButton"));
    ASSERT_TRUE(h.Press("LeaderboardButton"));
    const auto& opened = h.links().opened();
    // The links open only when the configuration names an http(s) page; what was opened is
    // exactly the configured link.
    std::vector<std::string> expected;
    // Built in the order of the presses, rate before more, and with the opener's own rule. If just
    // the second link is allowed, the list holds that one and the test still compares exactly.
    for (const std::string& link : {info->RateLink(), info->MoreLink()})
        if (h.links().IsAllowed(link)) expected.push_back(link);
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(views.achievementsShown, 1);
    EXPECT_EQ(views.leaderboardShown, 1);
    // Checked before Exit is pressed, so the quit request below can be put down to that button
    // alone.
    EXPECT_FALSE(h.engine().quitRequested());
    ASSERT_TRUE(h.Press("ExitButton"));
    EXPECT_TRUE(h.engine().quitRequested());
    Services::SetAchievements(nullptr);
}

// Follows the balance through two ways of earning, 5000 to 6000 to 7000, and checks the label
// along with the store each time.
TEST(MenuSettings, FreeCoinsAndTheVideoOfferPayIntoTheMoneyShown) {
    MenuHarness h;
    h.OpenMenu();
    h.Frames(30);  // the ads manager starts and loads its ads
    ASSERT_TRUE(h.Press("FreeCoinsButton"));
    ASSERT_TRUE(h.active("RewardsPanel"));
    ASSERT_TRUE(h.Press("Button_Youtube"));
    EXPECT_EQ(h.money(), 6000);
    EXPECT_EQ(h.text("myMoneyText"), "6000");
    // The reward is paid once: its button is disabled afterwards, so a second press would be
    // refused.
    EXPECT_FALSE(h.button("Button_Youtube")->interactable);
    h.KeyDown(KeyCode::Escape);  // closes the rewards, not the game
    EXPECT_FALSE(h.active("RewardsPanel"));
    EXPECT_FALSE(h.engine().quitRequested());

    // Refused purchase, then the offer: a video watched to its end pays 1000.
    ASSERT_TRUE(h.Press("GarageButton"));
    ASSERT_TRUE(h.Press("NextCarButton"));
    // The next car costs more than the 6000 now held, so this opens the offer instead of buying.
    ASSERT_TRUE(h.Press("BuyCarButton"));
    ASSERT_TRUE(h.active("NotEnoughMoneyPanel"));
    EXPECT_EQ(h.text("coinMoneyText"), "6000");
    ASSERT_TRUE(h.Press("WatchVideoButton"));
    EXPECT_FALSE(h.active("NotEnoughMoneyPanel"));
    h.Frames(2);
    ASSERT_NE(h.ads().sdk.onScreen(), nullptr) << "no rewarded video on screen";
    // Plays the part of the player: true ends the video as watched to the end, which is the
    // condition for the reward.
    ASSERT_TRUE(h.ads().sdk.FinishShown(true));
    // The reward is handed on over the following frames, so the balance is read after them.
    h.Frames(3);
    EXPECT_EQ(h.money(), 7000);
    EXPECT_EQ(h.text("myMoneyText"), "7000");
}

// Walks the menu without a finger: arrows move the focus, and Return or the pad's button presses
// what has it.
TEST(MenuSettings, KeysAndPadWorkTheMenuThroughFocus) {
    MenuHarness h;
    h.OpenMenu();
    auto* ui = ui::UiSystem::Find();
    ASSERT_NE(ui, nullptr);
    // Gives an empty string when nothing has the focus, so a failed comparison prints a readable
    // value.
    const auto focused = [&]() -> std::string {
        GameObject* go = ui->eventSystem().currentSelectedGameObject();
        return go != nullptr ? go->name : "";
    };
    // The first arrow lands on the panel's primary action; Return presses it.
    h.KeyDown(KeyCode::DownArrow);
    EXPECT_EQ(focused(), "RaceButton");
    EXPECT_TRUE(ui->eventSystem().focusVisible());
    h.KeyDown(KeyCode::DownArrow);
    EXPECT_EQ(focused(), "GarageButton");
    h.KeyDown(KeyCode::Return);
    EXPECT_TRUE(h.active("CarGaragePanel"));
    // In the garage the arrows reach the car buttons; the pad's A presses.
    h.KeyDown(KeyCode::RightArrow);
    EXPECT_FALSE(focused().empty());
    ASSERT_TRUE(h.button("NextCarButton") != nullptr);
    // Sets a known starting car, so that the single press below must give exactly 1.
    h.menu()->DefCarNumber = 0;
    // Focus is placed directly, because the way the arrows take through the garage depends on its
    // layout and is not what this step checks.
    ui->eventSystem().SetSelectedGameObject(h.object("NextCarButton"));
    h.KeyDown(KeyCode::JoystickButton0);
    EXPECT_EQ(h.menu()->DefCarNumber, 1);
    // Back (Escape, which the pad's Back also sends) leaves the garage.
    h.KeyDown(KeyCode::Escape);
    EXPECT_TRUE(h.active("MainMenuPanel"));
    EXPECT_FALSE(h.engine().quitRequested());
}

// The click must come from a worked control, not from the toggles that the menu sets while it
// starts.
TEST(MenuSettings, ButtonsClickWhenWorkedOnly) {
    MenuHarness h;
    h.OpenMenu();
    GameObject* sounds = h.object("UiSounds");
    ASSERT_NE(sounds, nullptr);
    AudioSource* click = sounds->GetComponent<AudioSource>();
    ASSERT_NE(click, nullptr);
    EXPECT_FALSE(click->isPlaying());  // the start-up's toggle switches make no sound
    ASSERT_TRUE(h.Press("SettingsButton"));
    EXPECT_TRUE(click->isPlaying());
    // Half a second lets the first click run out; otherwise the last check could be met by the old
    // sound instead of the new tap.
    h.Run(0.5f);
    EXPECT_FALSE(click->isPlaying());
    ASSERT_TRUE(h.Tap("high"));
    EXPECT_TRUE(click->isPlaying());
}

// Runs the load on a worker thread and watches the loading bar from the menu's frames until the
// race scene takes over.
TEST(MenuSettings, BackgroundLoadShowsItsProgressBehindTheFade) {
    MenuHarness h;
    h.engine().setSynchronousLoads(false);  // as the windowed game runs: the race prepares on a worker
    h.OpenMenu();
    ASSERT_TRUE(h.Press("RaceButton"));
    ASSERT_TRUE(h.Tap("Level0"));
    ASSERT_TRUE(h.Press("StartRaceButton"));
    MainMenu* m = h.menu();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->sceneLoadingOperation, nullptr);
    EXPECT_TRUE(h.active("FadeBackGround"));
    float lastBar = 0.0f;
    bool monotonic = true;
    // The condition is called between frames. At 3600 calls with a 2 ms sleep each, the worker has
    // at least about 7 s before the test gives up.
    const bool loaded = h.engine().RunUntil(
        [&] {
            if (h.activeScene() == 3) return true;
            // Wall time for the worker however fast the menu's frames run (up to 3600 x 2 ms).
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Looked up again each time instead of using m, since the menu disappears when the
            // race scene replaces it.
            if (MainMenu* mm = h.menu()) {
                const float v = mm->loadingBar->value();
                // Equal values are allowed because progress may stand still: 0, 0.3, 0.3, 0.9
                // passes. One step back, such as 0.3 to 0.2, clears the flag for good.
                monotonic = monotonic && v >= lastBar;
                lastBar = v;
            }
            return false;
        },
        60 * 60);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(monotonic);
    h.Frames(1);
    // The scene number alone would not show that the prepared race was really built; finding its
    // UI does.
    EXPECT_NE(FindObjectOfType<GameUI>(), nullptr);
}
