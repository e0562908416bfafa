// The settings panel's display switches: vsync and the frame-rate counter are stored the moment
// they change, show the stored state when the menu opens, and the counter above every scene
// follows its switch.
#include "testing/MenuHarness.h"

#include "game/state/Keys.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Toggle.h"

#include <gtest/gtest.h>

using namespace lap;
using namespace lap::game;
using lap::test::MenuHarness;

TEST(MenuDisplaySettings, SwitchesAreStoredAtOnceAndTheCounterFollowsItsSwitch) {
    MenuHarness h;
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Press("SettingsButton"));
    ASSERT_NE(h.toggle("vsyncToggle"), nullptr);
    EXPECT_TRUE(h.toggle("vsyncToggle")->isOn()) << "vsync is on until the player turns it off";
    EXPECT_FALSE(h.toggle("fpsToggle")->isOn());
    EXPECT_FALSE(h.active("FpsText"));

    ASSERT_TRUE(h.Tap("fpsToggle"));
    EXPECT_EQ(Keys::ShowFps.get(), 1);
    h.Run(1.0f);
    EXPECT_TRUE(h.active("FpsText"));
    EXPECT_EQ(h.text("FpsText"), "60 FPS") << "frames of 1/60 s";

    ASSERT_TRUE(h.Tap("vsyncToggle"));
    EXPECT_EQ(Keys::Vsync.get(), 0);
    ASSERT_TRUE(h.Tap("fpsToggle"));
    EXPECT_EQ(Keys::ShowFps.get(), 0);
    h.Frames(2);
    EXPECT_FALSE(h.active("FpsText"));
}

TEST(MenuDisplaySettings, TheMenuShowsTheStoredSwitchesAndTheCounterIsMadeOncePerRun) {
    MenuHarness h;
    Keys::Vsync.set(0);
    Keys::ShowFps.set(1);
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Press("SettingsButton"));
    EXPECT_FALSE(h.toggle("vsyncToggle")->isOn());
    EXPECT_TRUE(h.toggle("fpsToggle")->isOn());
    EXPECT_TRUE(h.active("FpsText"));

    // Erasing the progress boots again: the counter made at the first boot stays the only one,
    // and goes away with its (erased) setting.
    h.engine().LoadSceneNow(0);
    h.Run(3.0f);
    int canvases = 0;
    for (GameObject* go : h.engine().keptScene().GetRootGameObjects())
        if (go->name == "FpsCanvas") ++canvases;
    EXPECT_EQ(canvases, 1);
}
