/*
 * Checks the UI event list and the toggle, slider and button widgets by what a game would notice:
 * their values, their state, and the callbacks they send. Most tests build a canvas in the
 * fixture's scene, hook a listener that records into a local variable, then act and compare the
 * record. Actions arrive either as direct calls, whose effects are checked at once, or as scripted
 * touches, which need a frame after each change before a widget can see them. Touch positions are
 * in pixels of the default 1920x1080 screen, whose centre is (960, 540).
 */
#include "UiTestUtil.h"

#include "platform/core/Log.h"
#include "platform/scene/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lap;
using namespace lap::ui;
using lap::ui::test::UiFixture;
using UiImage = lap::ui::Image;

// An event must survive listeners that add and remove others from inside Invoke. A removed
// listener that has not had its turn is skipped in the same pass, while an added one waits for the
// next pass.
TEST(UiEventList, ListenersMayChangeTheListWhileItRuns) {
    UiEvent<int> ev;
    std::vector<std::string> calls;
    int second = 0;
    ev.AddListener([&](int v) {
        calls.push_back("a" + std::to_string(v));
        // Captured by reference because the id is only known once the second listener is
        // registered below. On the second Invoke this id is already gone, so removing it again
        // must do nothing.
        ev.RemoveListener(second);                                   // removes the next one
        ev.AddListener([&](int w) { calls.push_back("late" + std::to_string(w)); });  // runs next time
    });
    second = ev.AddListener([&](int v) { calls.push_back("b" + std::to_string(v)); });
    const int self = ev.AddListener([&](int v) {
        calls.push_back("c" + std::to_string(v));
    });
    // The pass starts with a, b, c. The first listener drops b and appends a "late" one, so only a
    // and c are heard.
    ev.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "c1"}));
    ev.RemoveListener(self);
    calls.clear();
    // The list is now a and one late listener. a appends another late one during this pass, which
    // stays silent, so "late2" appears once.
    ev.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "late2"}));
    EXPECT_EQ(ev.listenerCount(), 3);  // a, late (from the first call), late (from the second)
}

// No frame is run here, so the notification has to come from inside setIsOn itself.
TEST_F(UiFixture, ToggleNotifiesOnlyWhenItsStateChanges) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    struct Step {
        const char* what;
        bool start;
        bool set;
        bool viaNotify;
        int expectedCalls;
    };
    const Step steps[] = {
        {"on -> on", true, true, true, 0},
        {"off -> off", false, false, true, 0},
        {"off -> on", false, true, true, 1},
        {"on -> off", true, false, true, 1},
        {"silent change", false, true, false, 0},
    };
    // Each step gets a fresh toggle, so its start state comes from creation and not from the step
    // before. The listener is added afterwards and can only hear the change under test.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Toggle* t = CreateToggle(*canvas, s.what, "", Place::At({0.5f, 0.5f}, {}, {120, 64}), s.start);
        std::vector<bool> seen;
        t->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
        if (s.viaNotify) t->setIsOn(s.set);
        else t->SetIsOnWithoutNotify(s.set);
        EXPECT_EQ(static_cast<int>(seen.size()), s.expectedCalls);
        EXPECT_EQ(t->isOn(), s.set);
        if (!seen.empty()) {
            EXPECT_EQ(seen.back(), s.set);
        }
    }
}

// Whether set by code or by touch, turning one toggle on turns the previous one off, and the
// listeners hear "off" before "on".
TEST_F(UiFixture, ToggleGroupIsExclusiveAndTapsDoNotSwitchTheLastOneOff) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    ToggleGroup* group = canvas->AddComponent<ToggleGroup>();
    std::vector<std::string> log;
    Toggle* easy = CreateSegment(*canvas, "Easy", "Easy", Place::At({0.5f, 0.5f}, {-300, 0}, {280, 96}), true, group);
    Toggle* medium = CreateSegment(*canvas, "Medium", "Medium", Place::At({0.5f, 0.5f}, {0, 0}, {280, 96}), false, group);
    Toggle* hard = CreateSegment(*canvas, "Hard", "Hard", Place::At({0.5f, 0.5f}, {300, 0}, {280, 96}), false, group);
    for (Toggle* t : {easy, medium, hard})
        t->onValueChanged.AddListener([&log, t](bool on) { log.push_back(t->gameObject().name + (on ? "+" : "-")); });

    // Easy was created on, so this one call has to produce two notifications, the old choice's
    // first.
    hard->setIsOn(true);
    EXPECT_EQ(log, (std::vector<std::string>{"Easy-", "Hard+"}));
    EXPECT_FALSE(easy->isOn());
    EXPECT_TRUE(hard->isOn());

    // Tapping the one that is on keeps it on and tells nobody.
    log.clear();
    frame();
    // Hard sits 300 right of the centre and is 280 wide, so it spans x = 1120 to 1400 and the tap
    // at 1260 hits its middle.
    tap(0, {960 + 300, 540});
    EXPECT_TRUE(hard->isOn());
    EXPECT_TRUE(log.empty());
    // Tapping another moves the choice.
    tap(0, {960 - 300, 540});
    EXPECT_EQ(log, (std::vector<std::string>{"Hard-", "Easy+"}));
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{easy}));
    // Only the "on" fill of the chosen segment is shown.
    EXPECT_TRUE(easy->graphic->gameObject().activeSelf());
    EXPECT_FALSE(hard->graphic->gameObject().activeSelf());
}

// Values outside the range are pulled to the nearest end, and listeners hear about a set only if
// the stored value really changed.
TEST_F(UiFixture, SliderClampsRoundsAndNotifiesOnChange) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    Slider* s = CreateSlider(*canvas, "bar", Place::At({0.5f, 0.5f}, {}, {600, 56}), 0.0f, 1.0f, 0.5f);
    std::vector<float> seen;
    s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    struct Case {
        const char* what;
        float set;
        float expected;
        bool notified;
    };
    const Case cases[] = {
        {"inside", 0.25f, 0.25f, true},     {"same again", 0.25f, 0.25f, false}, {"above max", 1.2f, 1.0f, true},
        {"above again", 7.0f, 1.0f, false}, {"below min", -3.0f, 0.0f, true},     {"NaN reads as min", NAN, 0.0f, false},
    };
    // The cases share one slider and depend on their order: each starts from the value the
    // previous one left. "above again" is silent because the value is already 1, and NaN is silent
    // because "below min" already left it at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        s->setValue(c.set);
        EXPECT_FLOAT_EQ(s->value(), c.expected);
        EXPECT_EQ(!seen.empty(), c.notified);
    }
    // Whole numbers round; a shrinking range re-clamps (and notifies); min above max is swapped.
    s->setMaxValue(10.0f);
    s->setWholeNumbers(true);
    s->setValue(6.4f);
    EXPECT_FLOAT_EQ(s->value(), 6.0f);
    seen.clear();
    // The value 6 no longer fits 0 to 4, so it drops to 4 and the listener is told although
    // setValue was not called.
    s->setMaxValue(4.0f);
    EXPECT_FLOAT_EQ(s->value(), 4.0f);
    EXPECT_EQ(seen, (std::vector<float>{4.0f}));
    LogCapture logs;
    // The range 0 to 4 would become 8 to 4, so the ends trade places and give 4 to 8. The value 4
    // is still inside, now at the low end, hence the normalized 0.
    s->setMinValue(8.0f);
    EXPECT_TRUE(logs.contains("swapped"));
    EXPECT_FLOAT_EQ(s->minValue(), 4.0f);
    EXPECT_FLOAT_EQ(s->maxValue(), 8.0f);
    EXPECT_FLOAT_EQ(s->value(), 4.0f);
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.0f);
}

TEST_F(UiFixture, SliderFollowsTheFingerAndPlacesItsFill) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    // 600 wide, knob inset 28 each side: the value track runs from x = 688 to 1232.
    Slider* s = CreateSlider(*canvas, "bar", Place::At({0.5f, 0.5f}, {}, {600, 56}), 0.0f, 1.0f, 0.0f);
    frame();
    // The bar's left edge is 960 - 300 = 660, and the inset of 28 gives 688. A quarter of the 544
    // wide track is 136, so the finger lands at x = 824.
    script->TouchDown(3, {688 + 544 * 0.25f, 540});
    frame();
    EXPECT_NEAR(s->value(), 0.25f, 1e-3f);
    script->TouchMove(3, {688 + 544 * 0.75f, 560});
    frame();
    EXPECT_NEAR(s->value(), 0.75f, 1e-3f);
    script->TouchMove(3, {2000, 560});  // past the end: clamped
    frame();
    EXPECT_FLOAT_EQ(s->value(), 1.0f);
    script->TouchUp(3);
    frame();
    // At full value the fill's right edge and the knob's centre meet at the track's end, 1260 - 28
    // = 1232, not at the bar's own edge.
    const Rect fill = s->fillRect->screenRect();
    EXPECT_NEAR(fill.xMax(), 1232, 0.5f);
    EXPECT_NEAR(s->handleRect->screenRect().center().x, 1232, 0.5f);
}

// Any one of four switches is enough to block the button, and all ways of pressing it must agree.
TEST_F(UiFixture, ButtonFiresOnlyWhenInteractable) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    GameObject* panel = CreateUiObject(*canvas, "panel", Place::Fill());
    CanvasGroup* group = panel->AddComponent<CanvasGroup>();
    Button* b = CreateButton(*panel, "Restart", "Restart", Place::At({0.5f, 0.5f}, {}, {400, 120}), true);
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });

    struct Case {
        const char* what;
        bool interactable, groupInteractable, active, enabled;
        bool fires;
    };
    const Case cases[] = {
        {"normal", true, true, true, true, true},
        {"not interactable", false, true, true, true, false},
        {"group not interactable", true, false, true, true, false},
        {"hidden", true, true, false, true, false},
        {"component disabled", true, true, true, false, false},
    };
    // The same button and group serve all cases, so each case sets all four switches and nothing
    // carries over from the last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b->interactable = c.interactable;
        group->interactable = c.groupInteractable;
        b->gameObject().SetActive(c.active);
        b->setEnabled(c.enabled);
        frame();
        clicks = 0;
        EXPECT_EQ(b->Press(), c.fires);
        EXPECT_EQ(Button::PressByName("Restart"), c.fires);
        tap(1, {960, 540});
        // Three clicks are expected because Press, PressByName and the tap each fire once. A
        // blocked button must refuse all three.
        EXPECT_EQ(clicks, c.fires ? 3 : 0);
        EXPECT_EQ(b->currentState() == SelectionState::Disabled, !c.fires);
    }
    EXPECT_FALSE(Button::PressByName("NoSuchButton"));
}

TEST_F(UiFixture, PressReleaseOutsideIsNoClickAndTheStateTints) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    Button* b = CreateButton(*canvas, "Play", "Play", Place::At({0.5f, 0.5f}, {}, {400, 120}), true);
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    frame();
    script->TouchDown(0, {960, 540});
    // Ten frames of 1/60 s are about 167 ms, well past the easing time, so the scale and tint can
    // be compared with their final values.
    frame(10);  // the press look eases in (70 ms)
    EXPECT_EQ(b->currentState(), SelectionState::Pressed);
    EXPECT_NEAR(b->visualScale(), b->pressedScale, 1e-4f);
    EXPECT_NEAR(b->targetGraphic->stateTint().r, b->colors.pressedColor.r, 1e-4f);
    // The button covers x 760 to 1160 and y 480 to 600, so this point is well outside and the
    // release there must not click.
    script->TouchMove(0, {100, 100});
    frame();
    script->TouchUp(0);
    frame(12);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(b->currentState(), SelectionState::Selected);  // the press focused it
    EXPECT_NEAR(b->visualScale(), 1.0f, 1e-4f);
    // The pressed look works at time scale 0 (a paused race): it runs on unscaled time.
    Time::setTimeScale(0.0f);
    script->TouchDown(0, {960, 540});
    frame(10);
    EXPECT_NEAR(b->visualScale(), b->pressedScale, 1e-4f);
    script->TouchUp(0);
    frame();
    EXPECT_EQ(clicks, 1);
    // The time scale is static rather than part of the fixture, so it is put back for tests that
    // run later in the same process.
    Time::setTimeScale(1.0f);
}

TEST_F(UiFixture, AHandMadeToggleShowsTheGraphicOfItsState) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    GameObject* row = CreateUiObject(*canvas, "vibration", Place::At({0.5f, 0.5f}, {}, {300, 80}));
    row->AddComponent<UiImage>();
    UiImage* check = CreateImage(*row, "Check", Place::Fill(), style::accent);
    Toggle* t = row->AddComponent<Toggle>();
    t->graphic = Ref<Graphic>(check);  // wired after creation, state never set: off
    // Since setIsOn has not run yet, the frame is what brings the check mark in line with the off
    // state. Later changes show at once, without a frame.
    frame();
    EXPECT_FALSE(check->gameObject().activeSelf());
    t->setIsOn(true);
    EXPECT_TRUE(check->gameObject().activeSelf());
}
