// The menu scene's start-up: first-run seeding, what stored values do at the next start, the
// level list's states from stored progress, and the boot scene's wait.
#include "testing/MenuHarness.h"

#include "game/menu/MainMenu.h"
#include "game/menu/loadMainScene.h"
#include "game/state/Keys.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/QualitySettings.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/FundsStore.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <gtest/gtest.h>

using namespace lap;
using namespace lap::game;
using lap::test::MenuHarness;

namespace {

// Opens the menu scene on a prepared save and checks what start-up stores, selects and shows.
// Tests that need stored values build a MenuHarness, write the Keys, and only then call OpenMenu,
// because the menu reads them as it opens; values written later would miss start-up. Afterwards
// they compare three views of one state: the MainMenu fields, the widgets and the stored keys. The
// table tests build a new harness for each case, so that a case starts from its own seed. The last
// test enters through the boot scene instead.
bool isOn(MenuHarness& h, const char* name) {
    ui::Toggle* t = h.toggle(name);
    return t != nullptr && t->isOn();
}

// A missing button or graphic gives the clear colour, which matches neither the white nor the grey
// the tests expect, so the comparison fails instead of dereferencing null.
Color targetColor(const Ref<ui::Button>& b) {
    return b && b->targetGraphic ? b->targetGraphic->color : Color::clear();
}

// Reads the image's own active flag, not its state in the hierarchy, so the answer doesn't depend
// on whether the track list is open at that moment.
bool lockShown(const MainMenu::LevelSetting& e) { return e.lockImage && e.lockImage->gameObject().activeSelf(); }

}  // namespace

TEST(MenuStartup, FirstRunSeedsTheFirstRunState) {
    MenuHarness h;
    h.OpenMenu();
    MainMenu* m = h.menu();
    ASSERT_NE(m, nullptr);
    // Fatal on purpose: the loops and fixed indices below rely on ten cars and nine levels.
    ASSERT_EQ(m->carSettings.size(), 10u);
    ASSERT_EQ(m->levelSettings.size(), 9u);

    // Difficulty: the Easy toggle switched on at start stores the mode through its handler.
    EXPECT_TRUE(isOn(h, "Easy"));
    EXPECT_FALSE(isOn(h, "Medium"));
    EXPECT_FALSE(isOn(h, "Hard"));
    EXPECT_EQ(Keys::GameMode.get(), "Easy");
    EXPECT_EQ(Keys::MaxLaps.get(), 2);
    // Settings.
    EXPECT_FLOAT_EQ(Keys::AxleSteerCon.get(), 1.0f);
    EXPECT_FLOAT_EQ(h.slider("axleSlider")->value(), 1.0f);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    // The fallback of -1 tells a key that was really stored from one that is absent; a plain get
    // could hide the difference behind a default.
    EXPECT_EQ(Keys::QualitySettings.get(-1), 2);
    EXPECT_TRUE(isOn(h, "medium"));
    EXPECT_FALSE(isOn(h, "verylow") || isOn(h, "low") || isOn(h, "high"));
    EXPECT_EQ(Keys::ControlMode.get(), "Buttons");
    EXPECT_TRUE(isOn(h, "ButtonMode"));
    EXPECT_FALSE(isOn(h, "vibrationToggle"));
    EXPECT_FALSE(Keys::VibrationActive.exists());  // the car still reads it as "vibrate"
    EXPECT_TRUE(isOn(h, "audioToggle"));
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    EXPECT_TRUE(isOn(h, "musicToggle"));
    ASSERT_NE(m->menuMusic(), nullptr);
    EXPECT_FALSE(m->menuMusic()->mute());
    // Levels: only level 0 unlocked, and selected (the stored last entry is locked).
    EXPECT_EQ(Keys::CurrentLevelNumber.get(), 0);
    EXPECT_EQ(m->currentLevelNumber, 0);
    for (size_t i = 0; i < m->levelSettings.size(); ++i) EXPECT_EQ(m->levelSettings[i].locked, i != 0) << "level " << i;
    // Cars: car 0 owned and on display; the first textures of the first ten cars owned.
    EXPECT_EQ(Keys::BoughtCar(0).get(), 1);
    // Cars not owned have no key at all, which is stricter than a stored 0.
    for (int i = 1; i < 10; ++i) EXPECT_FALSE(Keys::BoughtCar(i).exists()) << i;
    EXPECT_EQ(m->DefCarNumber, 0);
    for (size_t i = 0; i < m->carSettings.size(); ++i) {
        const std::string& N = m->carSettings[i].Name;
        SCOPED_TRACE(N);
        EXPECT_EQ(m->carSettings[i].Bought, i == 0);
        EXPECT_EQ(m->carSettings[i].Car->activeSelf(), i == 0);
        EXPECT_EQ(Keys::BodyTexture(N).get(-1), 0);
        EXPECT_EQ(Keys::TireTexture(N).get(-1), 0);
        // Slot 0 is stored as 1 and the other slots as an explicit 0. A slot that start-up forgot
        // would read -1 and fail.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(Keys::BodyTextureOwned(N, k).get(-1), k == 0 ? 1 : 0) << "body " << k;
        for (int k = 0; k < 6; ++k) EXPECT_EQ(Keys::TireTextureOwned(N, k).get(-1), k == 0 ? 1 : 0) << "tire " << k;
    }
    // Money before the first frame is drawn.
    EXPECT_EQ(h.text("myMoneyText"), "5000");
    EXPECT_EQ(h.text("coinMoneyText"), "5000");
    // The start-up itself keeps "CurrentCar" absent (the garage stores it).
    EXPECT_FALSE(Keys::CurrentCar.exists());
}

TEST(MenuStartup, StoredValuesAtTheNextStart) {
    struct Case {
        const char* name;
        // Plain function pointers, so the lambdas in the table can't capture; all they need comes
        // through the Keys and the two arguments of check.
        void (*seed)();
        void (*check)(MenuHarness&, MainMenu&);
    };
    const Case cases[] = {
        {"stored level number is overwritten by the last entry", [] {
             // With nine entries the last index is 8. Start-up writes 8 over the stored 2, and
             // since 8 is unlocked here the selection stays on it.
             Keys::CurrentLevelNumber.set(2);
             Keys::CurrentLevelUnlocked.set(8);
         },
         [](MenuHarness&, MainMenu& m) {
             EXPECT_EQ(Keys::CurrentLevelNumber.get(), 8);
             EXPECT_EQ(m.currentLevelNumber, 8);
         }},
        {"unlocked 3 opens entries 0-3", [] { Keys::CurrentLevelUnlocked.set(3); },
         [](MenuHarness&, MainMenu& m) {
             // The stored number is the highest open index, itself included: 3 opens four levels,
             // 0 to 3, and locks 4 to 8.
             for (size_t i = 0; i < m.levelSettings.size(); ++i) EXPECT_EQ(m.levelSettings[i].locked, i > 3) << i;
         }},
        {"quality 0 present: existence decides", [] { Keys::QualitySettings.set(0); },
         [](MenuHarness& h, MainMenu&) {
             // A stored 0 is a real choice here. Treating it as unset would bring back the
             // first-run level 2 and its "medium" toggle.
             EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
             EXPECT_TRUE(isOn(h, "verylow"));
             EXPECT_FALSE(isOn(h, "medium"));
         }},
        {"quality 3 turns on high only", [] { Keys::QualitySettings.set(3); },
         [](MenuHarness& h, MainMenu&) {
             EXPECT_EQ(QualitySettings::GetQualityLevel(), 3);
             EXPECT_TRUE(isOn(h, "high"));
             EXPECT_FALSE(isOn(h, "verylow") || isOn(h, "low") || isOn(h, "medium"));
         }},
        {"sound off", [] { Keys::AudioActive.set(1); },
         [](MenuHarness& h, MainMenu&) {
             // The sound key is inverted: 1 means off and 0 means on. The music and vibration keys
             // follow the same rule, so the toggle shows the opposite of the stored number.
             EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f);
             EXPECT_FALSE(isOn(h, "audioToggle"));
             EXPECT_EQ(Keys::AudioActive.get(), 1);
         }},
        {"music off mutes only the menu music", [] { Keys::MusicActive.set(1); },
         [](MenuHarness& h, MainMenu& m) {
             EXPECT_TRUE(m.menuMusic()->mute());
             EXPECT_FALSE(isOn(h, "musicToggle"));
             // Music is silenced on its own source; the listener's volume stays at 1 so that other
             // sounds are still heard.
             EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
         }},
        {"vibration on", [] { Keys::VibrationActive.set(0); },
         [](MenuHarness& h, MainMenu&) { EXPECT_TRUE(isOn(h, "vibrationToggle")); }},
        {"hard difficulty", [] { Keys::GameMode.set("Hard"); },
         [](MenuHarness& h, MainMenu&) {
             EXPECT_TRUE(isOn(h, "Hard"));
             EXPECT_FALSE(isOn(h, "Easy"));
             EXPECT_EQ(Keys::GameMode.get(), "Hard");
         }},
        {"unknown difficulty changes no toggle and is kept", [] { Keys::GameMode.set("Insane"); },
         [](MenuHarness& h, MainMenu&) {
             EXPECT_FALSE(isOn(h, "Easy") || isOn(h, "Medium") || isOn(h, "Hard"));
             // A value that matches no toggle must survive start-up; falling back to Easy would
             // overwrite it.
             EXPECT_EQ(Keys::GameMode.stored(), "Insane");
         }},
        {"tilt control", [] { Keys::ControlMode.set("Accel"); },
         [](MenuHarness& h, MainMenu&) {
             EXPECT_TRUE(isOn(h, "AccelMode"));
             EXPECT_FALSE(isOn(h, "ButtonMode"));
             EXPECT_EQ(Keys::ControlMode.get(), "Accel");
         }},
        {"unknown control mode is kept, no toggle", [] { Keys::ControlMode.set("Joystick"); },
         [](MenuHarness& h, MainMenu&) {
             EXPECT_FALSE(isOn(h, "ButtonMode") || isOn(h, "WheelSteerMode") || isOn(h, "AccelMode"));
             EXPECT_EQ(Keys::ControlMode.stored(), "Joystick");
         }},
        {"axle steer 0.4 shows on the slider", [] { Keys::AxleSteerCon.set(0.4f); },
         [](MenuHarness& h, MainMenu&) {
             EXPECT_FLOAT_EQ(h.slider("axleSlider")->value(), 0.4f);
             EXPECT_FLOAT_EQ(Keys::AxleSteerCon.get(), 0.4f);
         }},
        {"axle steer 0 counts as unset", [] { Keys::AxleSteerCon.set(0.0f); },
         [](MenuHarness& h, MainMenu&) {
             // Unlike quality, a steering value of 0 is replaced by 1.0, both on the slider and in
             // the store.
             EXPECT_FLOAT_EQ(h.slider("axleSlider")->value(), 1.0f);
             EXPECT_FLOAT_EQ(Keys::AxleSteerCon.get(), 1.0f);
         }},
        {"bought car 4 is owned", [] { Keys::BoughtCar(4).set(1); },
         [](MenuHarness&, MainMenu& m) { EXPECT_TRUE(m.carSettings[4].Bought); }},
        {"a flag other than 1 does not own", [] { Keys::BoughtCar(4).set(2); },
         [](MenuHarness&, MainMenu& m) { EXPECT_FALSE(m.carSettings[4].Bought); }},
        {"stored car 3 is on display", [] {
             // The car is marked as bought as well as current, so the car put on display is one
             // the player owns.
             Keys::BoughtCar(3).set(1);
             Keys::CurrentCar.set(3);
         },
         [](MenuHarness&, MainMenu& m) {
             EXPECT_EQ(m.DefCarNumber, 3);
             for (size_t i = 0; i < m.carSettings.size(); ++i) EXPECT_EQ(m.carSettings[i].Car->activeSelf(), i == 3) << i;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness h;
        // The seed runs after the harness exists and before the menu opens, so it lands in the
        // save this case's start-up reads.
        c.seed();
        h.OpenMenu();
        ASSERT_NE(h.menu(), nullptr);
        c.check(h, *h.menu());
    }
}

TEST(MenuStartup, LevelListFromStoredProgress) {
    MenuHarness h;
    h.OpenMenu();
    MainMenu& m = *h.menu();
    const Color white{1, 1, 1, 1}, grey{0.3f, 0.3f, 0.3f, 1};
    // The stored last entry (level 8) is locked, so the first unlocked level is selected: level
    // 0 white, clickable, no lock; 1-8 grey, disabled, locked.
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const MainMenu::LevelSetting& e = m.levelSettings[static_cast<size_t>(i)];
        // The cards are checked before the track list is opened, so these states come from
        // start-up and not from showing the panel.
        EXPECT_EQ(targetColor(e.panel), i == 0 ? white : grey);
        EXPECT_EQ(e.panel->interactable, i == 0);
        EXPECT_EQ(lockShown(e), i != 0);
    }
    EXPECT_EQ(m.currentLevelNumber, 0);
    EXPECT_EQ(Keys::CurrentLevelNumber.get(), 0);
    // The cards can be tapped only once their panel is showing.
    ASSERT_TRUE(h.Press("RaceButton"));
    ASSERT_TRUE(h.Tap("Level0"));
    EXPECT_EQ(m.currentLevelNumber, 0);
    // A locked card ignores taps.
    ASSERT_TRUE(h.Tap("Level5"));
    EXPECT_EQ(m.currentLevelNumber, 0);
    // An index outside the list selects nothing and keeps the choice.
    m.currentLevel(12);
    EXPECT_EQ(m.currentLevelNumber, 0);
    EXPECT_EQ(Keys::CurrentLevelNumber.get(), 0);
    // The call still repaints the cards: 12 matches none of the entries 0 to 8, so even card 0
    // turns grey although level 0 remains the stored choice.
    EXPECT_EQ(targetColor(m.levelSettings[0].panel), grey);
}

TEST(MenuStartup, TheStartingSelectionIsNeverALockedLevel) {
    struct Case {
        const char* name;
        // The value is the highest open index, so 8 opens the whole list.
        int unlocked;  // "CurrentLevelUnlocked"; -1 = absent
        int selected;
    };
    const Case cases[] = {
        {"fresh save", -1, 0},
        {"three levels open", 3, 0},       // the arena (last entry) is still locked
        {"everything open", 8, 8},         // the stored last entry is open: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness h;
        // For -1 the key is left unwritten, so the first case covers a save without the key and
        // not one holding a negative number.
        if (c.unlocked >= 0) Keys::CurrentLevelUnlocked.set(c.unlocked);
        h.OpenMenu();
        EXPECT_EQ(h.menu()->currentLevelNumber, c.selected);
        EXPECT_EQ(Keys::CurrentLevelNumber.get(), c.selected);
        // Checks the rule itself through the menu's own lock test, apart from the index expected
        // by the table.
        EXPECT_FALSE(h.menu()->LevelLocked(c.selected));
    }
}

// The places the game's own ads lead to open over the settings panel and the money message; the
// stunt arena is selected only when it is open, and a text the menu does not know changes nothing.
TEST(MenuStartup, PlacesTheGamesAdsLeadTo) {
    // The flags shown, garage, levels and hard, and the selected index, describe the menu after
    // ShowPlace; place and unlocked are what goes in.
    struct Case {
        const char* place;
        int unlocked;  // "CurrentLevelUnlocked"
        bool shown;
        bool garage, levels, hard;
        int selected;
    };
    const Case cases[] = {
        {"garage", 0, true, true, false, false, 0},
        {"levels", 0, true, false, true, false, 0},
        {"hard", 0, true, false, true, true, 0},
        {"freestyle", 0, true, false, true, false, 0},  // the arena is locked: the selection stays
        {"freestyle", 8, true, false, true, false, 8},
        {"moon", 0, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        // "freestyle" appears twice, so the trace needs the unlocked number to tell the two cases
        // apart.
        SCOPED_TRACE(testing::Message() << c.place << ", unlocked " << c.unlocked);
        MenuHarness h;
        Keys::CurrentLevelUnlocked.set(c.unlocked);
        h.OpenMenu();
        MainMenu& m = *h.menu();
        // With everything unlocked, start-up already selects level 8. Going back to 0 first means
        // the second "freestyle" case passes only if ShowPlace itself selects the arena.
        m.currentLevel(0);
        m.SettingActive(true);
        // Both overlays are opened beforehand, so a known place has something to close, while
        // "moon" must leave both showing.
        m.GamePanels.NotEnoughMoneyPanel->SetActive(true);
        EXPECT_EQ(m.ShowPlace(c.place), c.shown);
        h.Frames(1);
        EXPECT_EQ(m.GamePanels.Settings->activeSelf(), !c.shown);
        EXPECT_EQ(m.GamePanels.NotEnoughMoneyPanel->activeSelf(), !c.shown);
        EXPECT_EQ(m.GamePanels.CarGarage->activeInHierarchy(), c.garage);
        EXPECT_EQ(m.GamePanels.LevelChooser->activeInHierarchy(), c.levels);
        EXPECT_EQ(isOn(h, "Hard"), c.hard);
        // Easy is what the first start stores, so places other than "hard" must leave the
        // difficulty alone.
        EXPECT_EQ(Keys::GameMode.get(), c.hard ? "Hard" : "Easy");
        EXPECT_EQ(m.currentLevelNumber, c.selected);
    }
}

// Every locked card says on one line what unlocks it, at no less than its smallest size (the
// longest rule, for Volcano Pass, wrapped onto the track's name).
TEST(MenuStartup, EveryUnlockRuleFitsOneLineOfItsCard) {
    MenuHarness h;
    h.OpenMenu();
    // The widths read below are meaningful only after layout, hence the open panel.
    ASSERT_TRUE(h.Press("RaceButton"));  // the track list, laid out
    ui::FontLibrary fonts;
    for (const MainMenu::LevelSetting& e : h.menu()->levelSettings) {
        ASSERT_TRUE(e.lockImage);
        const Transform* t = e.lockImage->transform().Find("Rule");
        ASSERT_NE(t, nullptr);
        const ui::Text* rule = t->gameObject().GetComponent<ui::Text>();
        ASSERT_NE(rule, nullptr);
        SCOPED_TRACE(rule->text);
        EXPECT_EQ(rule->text, e.unlockRule);
        // With overflow a rule that is too long would run past its box instead of wrapping, so the
        // width has to be checked separately below.
        EXPECT_EQ(rule->horizontalOverflow, ui::HorizontalWrapMode::Overflow) << "one line, never wrapped";
        const float width = t->gameObject().GetComponent<ui::RectTransform>()->rect().width;
        // Measures at the smallest allowed size. If the line fits there, some permitted size fits;
        // if not, shrinking can't help and the rule or the box has to change.
        EXPECT_LE(fonts.MeasureLine(rule->face, rule->minFontSize, rule->text, rule->tracking), width);
    }
}

TEST(MenuStartup, StarsAndBestTimes) {
    const Color yellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
    struct Case {
        const char* name;
        int stars;
        float best;
        int painted;       // stars painted yellow
        const char* text;  // best-time label; nullptr = as the scene set it
    };
    // Times are cut to hundredths, not rounded: 83.456 s is 1 min 23.456 s and shows 01:23.45, and
    // 65.437 s shows 01:05.43 where rounding would give .44. Minutes don't roll over into hours,
    // so 3600 s shows 60:00.00. A time of 0 means no result, which also keeps the stars unpainted.
    const Case cases[] = {
        {"two stars with a time", 2, 83.456f, 2, "Best : 01:23.45"},
        {"three stars", 3, 65.437f, 3, "Best : 01:05.43"},
        {"one star", 1, 3600.0f, 1, "Best : 60:00.00"},
        {"three stars without a time paint nothing", 3, 0.0f, 0, nullptr},
        {"a star count outside 1-3 paints none", 7, 70.0f, 0, "Best : 01:10.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness h;
        // Level 3 is still locked on this save, so the test also shows that stars and times appear
        // on locked cards.
        Keys::LevelStar(3).set(c.stars);
        Keys::BestTime(3).set(c.best);
        h.OpenMenu();
        const MainMenu::LevelSetting& e = h.menu()->levelSettings[3];
        const Ref<ui::Image> stars[3] = {e.stars.Star1, e.stars.Star2, e.stars.Star3};
        // Compares two booleans, so stars past the painted count are checked as not yellow.
        // Painting runs from Star1 upwards: with two stars, k = 0 and 1 are yellow and k = 2 is
        // not.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(stars[k]->color == yellow, k < c.painted) << "star " << k + 1;
        if (c.text != nullptr) EXPECT_EQ(e.bestTime->text, c.text);
        else EXPECT_EQ(e.bestTime->text, "No time yet");
    }
}

TEST(MenuStartup, BootWaitsHalfASecondOfGameTimeThenOpensTheMenu) {
    MenuHarness h;
    // Enters the boot scene directly instead of calling OpenMenu, so the menu can appear only
    // through the loader.
    h.engine().LoadSceneNow(0);
    auto* loader = FindObjectOfType<loadMainScene>();
    ASSERT_NE(loader, nullptr);
    h.Frames(27);  // 0.45 s
    EXPECT_EQ(h.activeScene(), 0);
    // The loader belongs to the boot scene, so its pointer is last used here, before the frames
    // that replace that scene.
    EXPECT_FALSE(loader->done());
    // 27 + 6 = 33 frames, which at 60 per second is 0.55 s. The margin on both sides of 0.5 s
    // keeps the test from depending on the exact frame that crosses it.
    h.Frames(6);   // past 0.5 s: the load is asked for and happens at the end of that frame
    EXPECT_EQ(h.activeScene(), 1);
    ASSERT_NE(h.menu(), nullptr);
    EXPECT_EQ(h.text("myMoneyText"), "5000");
}
