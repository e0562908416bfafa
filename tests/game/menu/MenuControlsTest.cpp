// The menu worked through the real SDL input backend (no window: events are pushed into SDL's
// queue as a keyboard, a mouse and a plugged-in pad send them). Each row is what a player does
// with one device and where the menu must be afterwards: which panel shows, what has the focus.
#include "testing/MenuHarness.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/SdlInputBackend.h"
#include "tests/support/SdlEvents.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace lap::test {
namespace {

// Plays the menu with synthetic SDL keyboard, mouse and game controller events and checks which
// panel is active and which object has the focus. The fixture gives the harness a real
// SdlInputBackend, opens the menu, and its helpers queue an event and then run two frames so that
// the menu has reacted before a check reads it. The tests are tables of rows, and a row starts
// from the panel and focus the row before it left behind, so rows can't be reordered or dropped on
// their own.
constexpr int kW = 1920, kH = 1080;

class SdlMenu : public ::testing::Test {
protected:
    void SetUp() override {
        MenuHarness::Options o;
        // The harness receives the backend as its owner; backend_ keeps a plain pointer to the
        // same object, so it must not be used once h_ is reset.
        o.inputBackend = [this] {
            auto b = std::make_unique<SdlInputBackend>(nullptr);
            b->SetScreenSize(kW, kH);
            backend_ = b.get();
            return std::unique_ptr<InputBackend>(std::move(b));
        };
        h_ = std::make_unique<MenuHarness>(o);
        h_->OpenMenu();
        h_->Frames(2);
    }
    void TearDown() override {
        // The pad goes before the harness, so the backend still exists while the device is
        // removed. In the keyboard test pad_ is null and this does nothing.
        pad_.reset();
        h_.reset();
    }

    std::string focused() const {
        const ui::UiSystem* u = ui::UiSystem::Find();
        const ui::Selectable* s = u != nullptr ? u->eventSystem().currentSelected() : nullptr;
        return s != nullptr ? s->gameObject().name : "";
    }
    // Whether the focused object lies in the named panel.
    bool focusIn(const std::string& panel) const {
        const ui::UiSystem* u = ui::UiSystem::Find();
        const ui::Selectable* s = u != nullptr ? u->eventSystem().currentSelected() : nullptr;
        // Climbs from the selected object to the root, the object itself included. With nothing
        // selected the loop doesn't run and the answer is false.
        for (const Transform* t = s != nullptr ? &s->transform() : nullptr; t != nullptr; t = t->parent())
            if (t->gameObject().name == panel) return true;
        return false;
    }
    void key(int sym) {
        TapSdlKey(sym);
        h_->Frames(2);
    }
    void click(const std::string& name) {
        const Vector2 c = h_->centreOf(name);
        // A negative x stands for a widget without a usable position. ASSERT leaves only this
        // helper, so the rows after it still run.
        ASSERT_GE(c.x, 0.0f) << name;
        // Press and release are both queued before a frame runs, so the menu has to recognise a
        // click shorter than one frame.
        PushMouseButton(c, kH, true);
        PushMouseButton(c, kH, false);
        h_->Frames(2);
    }
    void pad(int button) {
        pad_->Tap(button);
        h_->Frames(2);
    }

    void play(const std::vector<DeviceRow>& rows) { PlayDeviceRows(rows); }

    std::unique_ptr<MenuHarness> h_;
    SdlInputBackend* backend_ = nullptr;
    std::unique_ptr<VirtualPad> pad_;
};

TEST_F(SdlMenu, KeyboardAndMouseWorkTheGarage) {
    int garageClicks = 0;
    h_->button("GarageButton")->onClick.AddListener([&] { ++garageClicks; });
    play({
        {"keyboard", "a first Return only shows the focus", [&] { key(SDLK_RETURN); },
         [&] {
             EXPECT_EQ(focused(), "RaceButton");
             // Had this Return also pressed RaceButton, the track list would have replaced the
             // main panel.
             EXPECT_TRUE(h_->active("MainMenuPanel"));
         }},
        {"keyboard", "Tab", [&] { key(SDLK_TAB); }, [&] { EXPECT_EQ(focused(), "GarageButton"); }},
        {"keyboard", "Return opens the garage", [&] { key(SDLK_RETURN); },
         [&] {
             EXPECT_TRUE(h_->active("CarGaragePanel"));
             EXPECT_EQ(focused(), "NextCarButton");
         }},
        {"keyboard", "Tab twelve times stays on the garage's buttons",
         [&] {
             std::vector<std::string> seen;
             for (int i = 0; i < 12; ++i) {
                 key(SDLK_TAB);
                 EXPECT_TRUE(focusIn("CarGaragePanel")) << focused();
                 seen.push_back(focused());
             }
             // unique drops only neighbouring repeats, hence the sort. What is left is the number
             // of different buttons visited: a focus stuck on one button gives 1, one swinging
             // between two gives 2.
             std::sort(seen.begin(), seen.end());
             EXPECT_GE(std::unique(seen.begin(), seen.end()) - seen.begin(), 6) << "it walks, it does not stick";
         },
         [] {}},
        {"keyboard", "one Escape leaves the garage", [&] { key(SDLK_ESCAPE); },
         [&] {
             EXPECT_TRUE(h_->active("MainMenuPanel"));
             EXPECT_FALSE(h_->active("CarGaragePanel"));
             EXPECT_EQ(focused(), "GarageButton") << "back on the button that opened it";
         }},
        {"mouse", "a 10 ms click on GARAGE", [&] { click("GarageButton"); },
         [&] {
             EXPECT_TRUE(h_->active("CarGaragePanel"));
             EXPECT_EQ(garageClicks, 2) << "one press for the Return, one for the click";
         }},
        {"mouse", "a click on BACK", [&] { click("GarageBackButton"); }, [&] { EXPECT_TRUE(h_->active("MainMenuPanel")); }},
        {"keyboard", "after the mouse a first Down only shows the focus", [&] { key(SDLK_DOWN); },
         [&] { EXPECT_EQ(focused(), "GarageButton"); }},
        {"keyboard", "Down, Return open the settings",
         [&] {
             // The row before made the focus visible on GarageButton, so this Down really moves,
             // to SettingsButton, and Return presses that.
             key(SDLK_DOWN);
             key(SDLK_RETURN);
         },
         [&] { EXPECT_TRUE(h_->active("SettingsPanel")) << focused(); }},
        {"keyboard", "one Escape closes them", [&] { key(SDLK_ESCAPE); },
         [&] {
             EXPECT_TRUE(h_->active("MainMenuPanel"));
             EXPECT_EQ(focused(), "SettingsButton");
         }},
    });
}

TEST_F(SdlMenu, GamepadAloneReachesTheTrackList) {
    pad_ = std::make_unique<VirtualPad>();
    // The backend learns of the new pad while frames run, so the connection can be tested only
    // after them.
    h_->Frames(2);
    if (!pad_->plugged() || !backend_->gamepadConnected()) GTEST_SKIP() << "SDL offers no virtual game controller here";
    play({
        {"gamepad", "d-pad down shows the focus", [&] { pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN); },
         [&] { EXPECT_EQ(focused(), "RaceButton"); }},
        {"gamepad", "left stick down, held", [&] { pad_->Axis(SDL_CONTROLLER_AXIS_LEFTY, 1.0f); h_->Frames(3); },
         [&] { EXPECT_EQ(focused(), "GarageButton") << "one step per push"; }},
        {"gamepad", "left stick back to rest, then up", [&] {
             // The stick steps once per push, so it must be seen at rest before it can step again.
             // Each position gets its own frame, and the last one leaves the stick centred for the
             // d-pad rows that follow.
             pad_->Axis(SDL_CONTROLLER_AXIS_LEFTY, 0.0f);
             h_->Frames(1);
             pad_->Axis(SDL_CONTROLLER_AXIS_LEFTY, -1.0f);
             h_->Frames(1);
             pad_->Axis(SDL_CONTROLLER_AXIS_LEFTY, 0.0f);
             h_->Frames(1);
         },
         [&] { EXPECT_EQ(focused(), "RaceButton"); }},
        {"gamepad", "d-pad down", [&] { pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN); }, [&] { EXPECT_EQ(focused(), "GarageButton"); }},
        {"gamepad", "A opens the garage", [&] { pad(SDL_CONTROLLER_BUTTON_A); }, [&] { EXPECT_TRUE(h_->active("CarGaragePanel")); }},
        {"gamepad", "B goes back", [&] { pad(SDL_CONTROLLER_BUTTON_B); },
         [&] {
             EXPECT_TRUE(h_->active("MainMenuPanel"));
             EXPECT_EQ(focused(), "GarageButton");
         }},
        {"gamepad", "d-pad up, A opens the track list",
         [&] {
             // Going back left the focus on GarageButton; one step up reaches RaceButton, which A
             // then presses.
             pad(SDL_CONTROLLER_BUTTON_DPAD_UP);
             pad(SDL_CONTROLLER_BUTTON_A);
         },
         [&] { EXPECT_TRUE(h_->active("LevelChooserPanel")); }},
        {"gamepad", "B goes back", [&] { pad(SDL_CONTROLLER_BUTTON_B); }, [&] { EXPECT_TRUE(h_->active("MainMenuPanel")); }},
    });
}

}  // namespace
}  // namespace lap::test
