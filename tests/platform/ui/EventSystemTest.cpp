#include "UiTestUtil.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lap;
using namespace lap::ui;
using lap::ui::test::UiFixture;
using UiImage = lap::ui::Image;

namespace {

// An image with an EventTrigger that records every pointer event as "name:Event".
EventTrigger* recorder(GameObject& parent, const std::string& name, const Place& place, std::vector<std::string>& log) {
    // The image gives the trigger a surface to be hit; it fills the rectangle described by place.
    UiImage* img = CreateImage(parent, name, place, Color::white());
    EventTrigger* t = img->gameObject().AddComponent<EventTrigger>();
    const std::pair<EventTriggerType, const char*> kinds[] = {
        {EventTriggerType::PointerDown, "Down"}, {EventTriggerType::PointerUp, "Up"},
        {EventTriggerType::PointerClick, "Click"}, {EventTriggerType::BeginDrag, "BeginDrag"},
        {EventTriggerType::Drag, "Drag"},         {EventTriggerType::EndDrag, "EndDrag"},
    };
    for (const auto& [type, label] : kinds) {
        // Built once per event kind and captured by value, because this string dies at the end of
        // the iteration while the listener lives on. The log is captured by reference, so the
        // caller's vector must still exist whenever a frame can dispatch events.
        std::string entry = name + ":" + label;
        t->AddListener(type, [&log, entry](PointerEventData&) { log.push_back(entry); });
    }
    // Returned so that a test can add further listeners or hide the object; the recording ones are
    // already attached.
    return t;
}

}  // namespace

TEST_F(UiFixture, HitTestingFindsTheTopMostTargetThroughGroupsAndCanvases) {
    GameObject* low = CreateCanvas(scene(), "low", 0);
    GameObject* high = CreateCanvas(scene(), "high", 5);
    // Siblings are stacked in creation order, so this full-size image lies beneath everything else
    // on the low canvas and catches whatever the others let through.
    UiImage* back = CreateImage(*low, "back", Place::Fill(), Color::white());
    UiImage* front = CreateImage(*low, "front", Place::At({0.5f, 0.5f}, {}, {400, 400}), Color::white());
    UiImage* overlay = CreateImage(*high, "overlay", Place::At({0.5f, 0.5f}, {}, {200, 200}), Color::clear());
    UiImage* label = CreateImage(*low, "label", Place::At({0, 0}, {100, 100}, {100, 100}), Color::white());
    label->raycastTarget = false;
    UiImage* ring = CreateImage(*low, "wheel", Place::At({1, 0}, {-300, 300}, {420, 420}, {0.5f, 0.5f}), Color::white());
    ring->shape = ShapeKind::Ring;
    // Added with its defaults, under which the overlay still blocks: the first case expects to hit
    // it.
    CanvasGroup* overlayGroup = overlay->gameObject().AddComponent<CanvasGroup>();
    frame();

    struct Case {
        const char* what;
        Vector2 p;
        const char* expected;  // "" = nothing
    };
    const auto check = [&](std::initializer_list<Case> cases) {
        // Repeated on each call because the flags changed between calls only affect hits once the
        // candidates are gathered again.
        ui->Layout();  // hit candidates live from the layout to the end of the frame
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            GameObject* hit = ui->eventSystem().RaycastTop(c.p);
            EXPECT_EQ(hit != nullptr ? hit->name : std::string(), c.expected);
        }
    };
    // The overlay covers x 860 to 1060 and front covers 760 to 1160, so x = 1110 misses the first
    // and hits the second. The ring is centred at {1620, 300} with radius 210: its centre counts
    // although the shape is hollow there, while an offset of {200, 200} is about 283 away, outside
    // the disc but within the box.
    check({
        {"higher sorting order wins, even when transparent", {960, 540}, "overlay"},
        {"later sibling above earlier", {960 + 150, 540}, "front"},
        {"background elsewhere", {50, 1000}, "back"},
        {"not a raycast target lets it through", {100, 100}, "back"},
        {"a ring is grabbed by its whole disc", {1920 - 300, 300}, "wheel"},
        {"outside the disc, inside its box", {1920 - 300 + 200, 300 + 200}, "back"},
    });
    overlayGroup->blocksRaycasts = false;
    check({{"a group that does not block lets touches through", {960, 540}, "front"}});
    // Blocking is restored first, so that hiding the canvas is the sole reason the overlay is
    // missed in the next check.
    overlayGroup->blocksRaycasts = true;
    high->SetActive(false);
    check({{"a hidden canvas takes nothing", {960, 540}, "front"}});
    // With the high canvas still hidden and no other graphic at {50, 1000}, disabling the
    // background leaves no target, and the raycast returns null.
    back->setEnabled(false);
    check({{"a disabled graphic takes nothing", {50, 1000}, ""}});
    (void)front;
}

TEST_F(UiFixture, PressDragReleaseSemantics) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    std::vector<std::string> log;
    recorder(*canvas, "pad", Place::At({0.5f, 0.5f}, {}, {400, 400}), log);
    frame();
    struct Case {
        const char* what;
        std::vector<Vector2> path;  // down at [0], moves, up at the last point
        std::vector<std::string> expected;
    };
    // The pad spans x 760 to 1160. The wobble strays by about 6 pixels and starts no drag; a 30
    // pixel move does, and that same frame delivers both BeginDrag and the first Drag, so two
    // moves give one BeginDrag and two Drags. On release Up comes first, then Click if the finger
    // is still over the pad, even after a drag, then EndDrag. A finger pressed outside and slid
    // onto the pad sends it nothing, since the target is chosen at the press.
    const Case cases[] = {
        {"tap", {{960, 540}, {960, 540}}, {"pad:Down", "pad:Up", "pad:Click"}},
        {"small wobble below the drag threshold", {{960, 540}, {965, 543}, {962, 540}}, {"pad:Down", "pad:Up", "pad:Click"}},
        {"drag inside", {{960, 540}, {990, 540}, {1020, 540}},
         {"pad:Down", "pad:BeginDrag", "pad:Drag", "pad:Drag", "pad:Up", "pad:Click", "pad:EndDrag"}},
        {"drag out and release outside: no click", {{960, 540}, {1300, 540}, {1400, 540}},
         {"pad:Down", "pad:BeginDrag", "pad:Drag", "pad:Drag", "pad:Up", "pad:EndDrag"}},
        {"press outside", {{10, 10}, {960, 540}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pad and log are shared by the cases, and each case lifts its finger before the next
        // begins, so clearing the log is enough to separate them.
        log.clear();
        script->TouchDown(2, c.path.front());
        frame();
        // One frame per move, so each point is seen as a separate step; the first point was used
        // by the press.
        for (size_t i = 1; i < c.path.size(); ++i) {
            script->TouchMove(2, c.path[i]);
            frame();
        }
        script->TouchUp(2);
        frame();
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(UiFixture, TwoFingersWorkTwoControlsAtOnce) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    std::vector<std::string> log;
    EventTrigger* wheel = recorder(*canvas, "wheel", Place::At({0, 0}, {300, 300}, {420, 420}), log);
    recorder(*canvas, "pedal", Place::At({1, 0}, {-200, 200}, {200, 300}), log);
    std::vector<Vector2> wheelPositions;
    // A second Drag listener on the same trigger; it runs alongside the recording one, so the log
    // still gets its entries.
    wheel->AddListener(EventTriggerType::Drag, [&](PointerEventData& d) {
        EXPECT_EQ(d.pointerId, 7);
        wheelPositions.push_back(d.position);
    });
    frame();
    script->TouchDown(7, {300, 300});
    script->TouchDown(8, {1920 - 200, 200});
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"wheel:Down", "pedal:Down"}));
    // Counts fingers held on controls: two here, back to zero once both are lifted.
    EXPECT_EQ(ui->eventSystem().pressedPointerCount(), 2);
    log.clear();
    // The steering finger drags (leaving the wheel's box) while the pedal stays held.
    script->TouchMove(7, {340, 320});
    frame();
    script->TouchMove(7, {800, 330});
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"wheel:BeginDrag", "wheel:Drag", "wheel:Drag"}));
    // Stops the test here on a wrong count, since back() on an empty vector is undefined.
    ASSERT_EQ(wheelPositions.size(), 2u);
    EXPECT_EQ(wheelPositions.back(), (Vector2{800, 330}));
    log.clear();
    script->TouchUp(8);
    frame();
    // Releasing finger 8 completes a click on the pedal without disturbing the drag held by finger
    // 7.
    EXPECT_EQ(log, (std::vector<std::string>{"pedal:Up", "pedal:Click"}));
    log.clear();
    script->TouchUp(7);
    frame();
    // Finger 7 was last at x = 800, beyond the wheel's box, so its release gives no Click.
    EXPECT_EQ(log, (std::vector<std::string>{"wheel:Up", "wheel:EndDrag"}));
    EXPECT_EQ(ui->eventSystem().pressedPointerCount(), 0);
}

TEST_F(UiFixture, HidingAPressedControlEndsItsPointerQuietly) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    std::vector<std::string> log;
    EventTrigger* pad = recorder(*canvas, "pad", Place::At({0.5f, 0.5f}, {}, {400, 400}), log);
    Button* b = CreateButton(*canvas, "b", "B", Place::At({0, 0}, {200, 200}, {200, 100}));
    frame();
    script->TouchDown(0, {960, 540});
    script->TouchDown(1, {200, 200});
    frame();
    EXPECT_EQ(b->currentState(), SelectionState::Pressed);
    // Both controls are hidden while their fingers are still down. The following 40 pixel move
    // would otherwise be enough to begin a drag.
    pad->gameObject().SetActive(false);
    b->gameObject().SetActive(false);
    script->TouchMove(0, {1000, 540});
    frame();
    script->TouchUp(0);
    script->TouchUp(1);
    frame();
    // Neither the move nor the release reached the hidden pad: no BeginDrag, Up, Click or EndDrag.
    EXPECT_EQ(log, (std::vector<std::string>{"pad:Down"}));
    b->gameObject().SetActive(true);
    frame();
    EXPECT_NE(b->currentState(), SelectionState::Pressed);  // not stuck pressed when shown again
    // A cancelled touch (the system took it) releases without a click.
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    script->TouchDown(4, {200, 200});
    frame();
    script->TouchCancel(4);
    frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_NE(b->currentState(), SelectionState::Pressed);
}

// A 3x3 grid of buttons (and a slider below): arrows move the focus to the nearest neighbour in
// that direction, Return presses the focused one.
TEST_F(UiFixture, KeyboardFocusNavigatesAGridAndSubmits) {
    GameObject* canvas = CreateCanvas(scene(), "menu");
    Button* grid[3][3];
    std::vector<std::string> pressed;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const std::string name = "b" + std::to_string(r) + std::to_string(c);
            // Row 0 is at the top and column 0 at the left: b00 is offset by {-560, 320} from the
            // centre and b12 by {560, 0}.
            grid[r][c] = CreateButton(*canvas, name, name, Place::At({0.5f, 0.5f}, {(c - 1) * 560.0f, (1 - r) * 320.0f}, {520, 300}));
            grid[r][c]->onClick.AddListener([&pressed, name] { pressed.push_back(name); });
        }
    // Marks the button that the first arrow key selects. It takes no focus by itself, as the null
    // selection after the first frame shows.
    grid[0][0]->autoFocus = true;
    grid[1][2]->interactable = false;  // skipped by navigation
    frame();
    EXPECT_EQ(ui->eventSystem().currentSelected(), nullptr);
    EXPECT_FALSE(ui->eventSystem().focusVisible());

    struct Step {
        KeyCode key;
        const char* expected;  // focused after the key
    };
    // The steps form one walk, each starting from the focus the previous one left. Down from b02
    // lands on b22 because b12 is not interactable.
    const Step steps[] = {
        {KeyCode::DownArrow, "b00"},   // nothing focused: the panel's primary button
        {KeyCode::RightArrow, "b01"},  {KeyCode::RightArrow, "b02"}, {KeyCode::RightArrow, "b02"},  // edge: stays
        {KeyCode::DownArrow, "b22"},   // b12 is disabled: the next one down
        {KeyCode::LeftArrow, "b21"},   {KeyCode::UpArrow, "b11"},    {KeyCode::UpArrow, "b01"},
        {KeyCode::JoystickButton11, "b11"},  // pad d-pad down
        {KeyCode::LeftArrow, "b10"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(s.key) << " -> " << s.expected);
        // Press and release get a frame each, so that a repeated key, such as Right three times,
        // counts as a new press every time.
        script->SetKey(s.key, true);
        frame();
        script->SetKey(s.key, false);
        frame();
        // Must be fatal, because the next line dereferences the selection.
        ASSERT_NE(ui->eventSystem().currentSelected(), nullptr);
        EXPECT_EQ(ui->eventSystem().currentSelected()->gameObject().name, s.expected);
    }
    EXPECT_TRUE(ui->eventSystem().focusVisible());
    script->SetKey(KeyCode::Return, true);
    frame();
    script->SetKey(KeyCode::Return, false);
    frame();
    EXPECT_EQ(pressed, (std::vector<std::string>{"b10"}));
    // The focus ring is drawn: a band of the info colour around b10.
    EXPECT_GT(ui->drawList().commands.size(), 0u);
    // A touch hides the ring; Return then presses nothing.
    tap(0, {5, 5});
    // The tap at {5, 5} misses the grid, whose left edge is at x = 140, so it adds no click of its
    // own to the count checked below.
    EXPECT_FALSE(ui->eventSystem().focusVisible());
    script->SetKey(KeyCode::Return, true);
    frame();
    script->SetKey(KeyCode::Return, false);
    frame();
    EXPECT_EQ(pressed.size(), 1u);
}

// A wide button over a row of two narrow ones over wide rows (the pause panel: RESUME, then
// RESTART and MENU, then the SOUND and MUSIC rows): the arrows step through every row in turn
// and never jump over the narrow pair to the wide row whose centre lines up better.
TEST_F(UiFixture, ArrowsStepOntoNarrowButtonsUnderAWideOne) {
    GameObject* canvas = CreateCanvas(scene(), "pause");
    const auto add = [&](const char* name, Vector2 at, Vector2 size) {
        return CreateButton(*canvas, name, name, Place::At({0.5f, 1.0f}, at, size, {0.5f, 1.0f}));
    };
    add("Resume", {0, -190}, {640, 120})->autoFocus = true;
    add("Restart", {-165, -340}, {310, 110});
    add("Menu", {165, -340}, {310, 110});
    add("Sound", {0, -500}, {640, 80});
    add("Music", {0, -600}, {640, 80});
    frame();
    struct Step {
        KeyCode key;
        const char* expected;
    };
    const Step steps[] = {
        {KeyCode::DownArrow, "Resume"},  // the first key shows the focus on the primary button
        {KeyCode::DownArrow, "Restart"}, // of two equally near, the one nearer the centre line (a tie: the first)
        {KeyCode::RightArrow, "Menu"},   {KeyCode::DownArrow, "Sound"},
        {KeyCode::DownArrow, "Music"},   {KeyCode::UpArrow, "Sound"},
        {KeyCode::UpArrow, "Restart"},   {KeyCode::UpArrow, "Resume"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(st.key) << " -> " << st.expected);
        script->SetKey(st.key, true);
        frame();
        script->SetKey(st.key, false);
        frame();
        ASSERT_NE(ui->eventSystem().currentSelected(), nullptr);
        EXPECT_EQ(ui->eventSystem().currentSelected()->gameObject().name, st.expected);
    }
}

TEST_F(UiFixture, ClosingAPanelRefocusesItsOpenerAndSlidersTakeLeftRight) {
    GameObject* canvas = CreateCanvas(scene(), "menu");
    Button* settings = CreateButton(*canvas, "Settings", "Settings", Place::At({0.5f, 0.5f}, {0, -300}, {400, 120}));
    settings->autoFocus = true;
    GameObject* panel = CreateUiObject(*canvas, "SettingsPanel", Place::At({0.5f, 0.5f}, {0, 100}, {960, 600}));
    Slider* volume = CreateSlider(*panel, "volume", Place::At({0.5f, 0.5f}, {0, 100}, {600, 56}), 0, 10, 5, true);
    Button* close = CreateButton(*panel, "Close", "Close", Place::At({0.5f, 0.5f}, {0, -150}, {400, 120}), true);
    close->autoFocus = true;
    // Hidden before the first frame, so Settings is the only primary button in play when the first
    // key arrives.
    panel->SetActive(false);
    settings->onClick.AddListener([&] { panel->SetActive(true); });
    close->onClick.AddListener([&] { panel->SetActive(false); });
    frame();
    const auto key = [&](KeyCode k) {
        script->SetKey(k, true);
        frame();
        script->SetKey(k, false);
        frame();
    };
    const auto focused = [&]() -> std::string {
        Selectable* s = ui->eventSystem().currentSelected();
        return s ? s->gameObject().name : "";
    };
    key(KeyCode::DownArrow);
    EXPECT_EQ(focused(), "Settings");
    key(KeyCode::Return);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(focused(), "Close");  // the panel opens on its primary button
    // Up from Close, at y = 490, reaches the slider at y = 740.
    key(KeyCode::UpArrow);
    EXPECT_EQ(focused(), "volume");
    key(KeyCode::RightArrow);
    key(KeyCode::RightArrow);
    // Two presses take the value from 5 to 7. Left and right are used by the slider, while up and
    // down still move the focus, which is how the next key gets back to Close.
    EXPECT_FLOAT_EQ(volume->value(), 7.0f);
    EXPECT_EQ(focused(), "volume");  // the slider took the keys
    key(KeyCode::DownArrow);
    key(KeyCode::Return);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(focused(), "Settings");  // back to the opener
}

// Tab and Shift+Tab walk the usable buttons in reading order and wrap; coming back to a panel puts
// the focus on the button the player left it by, not on the panel's first choice.
TEST_F(UiFixture, TabWalksInReadingOrderAndAReopenedPanelFocusesItsExit) {
    GameObject* canvas = CreateCanvas(scene(), "menu");
    GameObject* mainPanel = CreateUiObject(*canvas, "Main", Place::Fill());
    Button* race = CreateButton(*mainPanel, "Race", "Race", Place::At({0.5f, 0.5f}, {-300, 200}, {400, 120}));
    Button* garage = CreateButton(*mainPanel, "Garage", "Garage", Place::At({0.5f, 0.5f}, {300, 200}, {400, 120}));
    Button* settings = CreateButton(*mainPanel, "Settings", "Settings", Place::At({0.5f, 0.5f}, {-300, -200}, {400, 120}));
    Button* off = CreateButton(*mainPanel, "Off", "Off", Place::At({0.5f, 0.5f}, {300, -200}, {400, 120}));
    off->interactable = false;
    race->autoFocus = true;
    GameObject* garagePanel = CreateUiObject(*canvas, "GaragePanel", Place::Fill());
    Button* next = CreateButton(*garagePanel, "Next", "Next", Place::At({0.5f, 0.5f}, {0, 0}, {400, 120}));
    next->autoFocus = true;
    Button* back = CreateButton(*garagePanel, "Back", "Back", Place::At({0.5f, 0.5f}, {0, -300}, {400, 120}));
    garagePanel->SetActive(false);
    garage->onClick.AddListener([&] {
        mainPanel->SetActive(false);
        garagePanel->SetActive(true);
    });
    back->onClick.AddListener([&] {
        garagePanel->SetActive(false);
        mainPanel->SetActive(true);
    });
    (void)settings;
    frame();
    const auto key = [&](KeyCode k, bool shift = false) {
        script->SetKey(KeyCode::LeftShift, shift);
        script->SetKey(k, true);
        frame();
        script->SetKey(k, false);
        script->SetKey(KeyCode::LeftShift, false);
        frame();
    };
    const auto focused = [&]() -> std::string {
        Selectable* s = ui->eventSystem().currentSelected();
        return s ? s->gameObject().name : "";
    };
    struct Step {
        KeyCode key;
        bool shift;
        const char* expected;
    };
    const Step steps[] = {
        {KeyCode::Tab, false, "Race"},      // nothing focused: the first in reading order
        {KeyCode::Tab, false, "Garage"},    // same row, to the right
        {KeyCode::Tab, false, "Settings"},  // next row; the disabled one is skipped
        {KeyCode::Tab, false, "Race"},      // wraps
        {KeyCode::Tab, true, "Settings"},   // Shift+Tab goes back, wrapping
        {KeyCode::Tab, true, "Garage"},
        {KeyCode::JoystickButton5, false, "Settings"},  // the pad's shoulders step too
        {KeyCode::JoystickButton4, false, "Garage"},
        {KeyCode::Return, false, "Next"},   // the garage opens on its first choice
        {KeyCode::Tab, false, "Back"},
        {KeyCode::Return, false, "Garage"},  // back on the main panel: the button it was left by
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(s.key) << (s.shift ? " with shift" : "") << " -> "
                                        << s.expected);
        key(s.key, s.shift);
        EXPECT_EQ(focused(), s.expected);
    }
    // After a touch the first Return only shows the ring; the second presses.
    int clicks = 0;
    garage->onClick.AddListener([&] { ++clicks; });
    tap(0, {5, 5});
    EXPECT_FALSE(ui->eventSystem().focusVisible());
    key(KeyCode::Return);
    EXPECT_TRUE(ui->eventSystem().focusVisible());
    EXPECT_EQ(clicks, 0);
    key(KeyCode::Return);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(focused(), "Back") << "the garage again, on the button it was left by";

    // A form over the garage keeps the focus to itself until it closes.
    GameObject* formCanvas = CreateCanvas(scene(), "form", 50);
    CreateButton(*formCanvas, "Accept", "Accept", Place::At({0.5f, 0.5f}, {-300, 0}, {400, 120}));
    CreateButton(*formCanvas, "Refuse", "Refuse", Place::At({0.5f, 0.5f}, {300, 0}, {400, 120}));
    frame();
    EXPECT_EQ(focused(), "Accept") << "the layer that opened over the focus takes it";
    const Step formSteps[] = {
        {KeyCode::Tab, false, "Refuse"},      {KeyCode::Tab, false, "Accept"},  // wraps inside the form
        {KeyCode::DownArrow, false, "Accept"}, {KeyCode::UpArrow, false, "Accept"},  // nothing below it counts
        {KeyCode::Tab, true, "Refuse"},
    };
    for (const Step& s : formSteps) {
        SCOPED_TRACE(testing::Message() << "form: key " << static_cast<int>(s.key) << " -> " << s.expected);
        key(s.key, s.shift);
        EXPECT_EQ(focused(), s.expected);
    }
    formCanvas->SetActive(false);
    frame();
    EXPECT_EQ(focused(), "Back") << "closing the form gives the focus back";
}

TEST_F(UiFixture, MouseButtonActsAsAPointerAndHoverHighlights) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    Button* b = CreateButton(*canvas, "b", "B", Place::At({0.5f, 0.5f}, {}, {400, 120}));
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    script->SetMouse({100, 100});
    frame();
    EXPECT_EQ(b->currentState(), SelectionState::Normal);
    script->SetMouse({960, 540});
    frame();
    // Hovering alone highlights the button, without any press.
    EXPECT_EQ(b->currentState(), SelectionState::Highlighted);
    EXPECT_TRUE(ui->eventSystem().IsPointerOverUi(kMousePointerId));
    script->SetKey(KeyCode::Mouse0, true);
    frame();
    script->SetKey(KeyCode::Mouse0, false);
    frame();
    EXPECT_EQ(clicks, 1);
    // With the input layer turning the mouse into finger 0, the click is not doubled.
    input->simulateTouchWithMouse = true;
    script->SetKey(KeyCode::Mouse0, true);
    frame();
    script->SetKey(KeyCode::Mouse0, false);
    frame(2);
    // One more press adds exactly one click, although the same mouse button now also acts as a
    // finger.
    EXPECT_EQ(clicks, 2);
}
