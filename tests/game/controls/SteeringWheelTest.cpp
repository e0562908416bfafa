#include "game/controls/DebugInfo.h"
#include "game/controls/SteeringWheel.h"
#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/input/TouchControls.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace lap;
using namespace lap::game;
using UiImage = lap::ui::Image;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
const Vector2 kCentre{400, 400};  // where the wheel sits on the 1920x1080 screen

// A race HUD with the wheel graphic (CanvasGroup + EventTrigger on it), the wheel component on
// its own object, and the readout.
class WheelFixture : public ::testing::Test {
protected:
    WheelFixture() {
        auto backend = std::make_unique<ScriptedInput>();
        script = backend.get();
        engine.AddSystem<InputSystem>(std::move(backend));
        engine.AddSystem<ui::UiSystem>();
        GameObject* canvas = ui::CreateCanvas(engine.activeScene(), "WheelSteer");
        graphic = ui::CreateImage(*canvas, "SteeringWheelImage",
                                  ui::Place::At({0, 0}, kCentre, {420, 420}, {0.5f, 0.5f}), Color::white());
        graphic->shape = ui::ShapeKind::Ring;
        graphic->ringThickness = 60;
        graphic->gameObject().AddComponent<ui::CanvasGroup>();
        graphic->gameObject().AddComponent<ui::EventTrigger>();
        GameObject* ctl = engine.activeScene().CreateGameObject("WheelController");
        wheel = ctl->AddComponent<SteeringWheel>();
        wheel->steeringWheel = Ref<UiImage>(graphic);
        label = ui::CreateText(*canvas, "debugText", "", ui::style::body, ui::Place::At({0.5f, 1}, {0, -60}, {1200, 60}));
        info = ctl->AddComponent<DebugInfo>();
        info->debugText = Ref<ui::Text>(label);
        info->steeringWheelController = Ref<SteeringWheel>(wheel);
        frame();  // Start: listeners, centre, opacity
    }
    void frame(int n = 1) { engine.RunFrames(n, kFrame); }
    float alpha() const { return graphic->gameObject().GetComponent<ui::CanvasGroup>()->alpha; }
    float shownAngle() const { return graphic->transform().eulerAngles().z; }  // [0, 360)
    Vector2 onCircle(float degFromUp, float radius = 150.0f) const {
        const float a = degFromUp * 3.14159265f / 180.0f;
        return {kCentre.x + radius * std::sin(a), kCentre.y + radius * std::cos(a)};
    }
    // A finger pressed at `fromDeg` on the circle and moved clockwise in 15-degree steps.
    void dragClockwise(float fromDeg, float toDeg, int finger = 0) {
        script->TouchDown(finger, onCircle(fromDeg));
        frame();
        for (float d = fromDeg + 15.0f; d <= toDeg + 0.01f; d += 15.0f) {
            script->TouchMove(finger, onCircle(d));
            frame();
        }
    }

    Engine engine;
    ScriptedInput* script = nullptr;
    UiImage* graphic = nullptr;
    SteeringWheel* wheel = nullptr;
    DebugInfo* info = nullptr;
    ui::Text* label = nullptr;
};

}  // namespace

TEST(SteeringWheelMaths, InputAndAngleRounding) {
    Engine engine;
    SteeringWheel* w = engine.activeScene().CreateGameObject("w")->AddComponent<SteeringWheel>();
    struct Case {
        float angle, max;
        float input;
        int whole;
    };
    const Case cases[] = {
        {175.0f, 500.0f, 0.35f, 175},  {0.25f, 500.0f, 0.0f, 0},     // 0.05 rounds to 0
        {12.5f, 500.0f, 0.02f, 12},    // 2.5 rounds to the even 2
        {17.5f, 500.0f, 0.04f, 17},    // 3.5 rounds to the even 4
        {-500.0f, 500.0f, -1.0f, -500}, {500.0f, 500.0f, 1.0f, 500},
        {-0.5f, 500.0f, 0.0f, -1},     {499.9f, 500.0f, 1.0f, 499},
        {-12.5f, 500.0f, -0.02f, -13}, {45.0f, 90.0f, 0.5f, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " of " << c.max);
        w->maxAngle = c.max;
        w->wheelAngle = c.angle;
        EXPECT_FLOAT_EQ(w->GetInput(), c.input);
        EXPECT_EQ(w->GetAngle(), c.whole);
    }
}

TEST(SteeringWheelMaths, FingerAngleFromTheUpDirection) {
    struct Case {
        Vector2 finger;
        float expected;
    };
    const Case cases[] = {
        {{0, 10}, 0.0f}, {{10, 0}, 90.0f}, {{-10, 0}, 90.0f}, {{0, -10}, 180.0f},
        {{10, 10}, 45.0f}, {{-10, -10}, 135.0f}, {{0, 0}, 0.0f},  // on the centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.finger.x << "," << c.finger.y);
        EXPECT_NEAR(SteeringWheel::FingerAngle({0, 0}, c.finger), c.expected, 1e-3f);
    }
}

TEST(SteeringWheelMaths, ZeroOrBadMaxAngleIsRefused) {
    Engine engine;
    SteeringWheel* w = engine.activeScene().CreateGameObject("w")->AddComponent<SteeringWheel>();
    w->maxAngle = 250.0f;
    w->wheelAngle = 100.0f;
    EXPECT_FLOAT_EQ(w->GetInput(), 0.4f);
    for (float bad : {0.0f, -10.0f, NAN, INFINITY}) {
        SCOPED_TRACE(bad);
        LogCapture logs;
        w->maxAngle = bad;
        const float in = w->GetInput();
        EXPECT_TRUE(std::isfinite(in));
        EXPECT_FLOAT_EQ(in, 0.4f);  // the last valid maximum, 250
        EXPECT_TRUE(logs.contains("maxAngle"));
        EXPECT_TRUE(logs.contains("refused"));
        EXPECT_FLOAT_EQ(w->maxAngle, 250.0f);
    }
}

TEST_F(WheelFixture, StartsReleasedAtTheDefaultOpacity) {
    EXPECT_FALSE(wheel->isPressed());
    EXPECT_FLOAT_EQ(alpha(), 0.5f);
    EXPECT_EQ(wheel->wheelRect.get(), graphic->rectTransform());
    EXPECT_NEAR(wheel->wheelCenter.x, kCentre.x, 1e-3f);
    EXPECT_NEAR(wheel->wheelCenter.y, kCentre.y, 1e-3f);
    // Four hooks: down, drag, end of drag, and the pointer-up release.
    EXPECT_EQ(wheel->eventTrigger->triggers.size(), 4u);
    EXPECT_EQ(label->text, "Input value: 0 Angle value: 0 Pressed: False");
}

TEST_F(WheelFixture, TurningClockwiseSteersRightAndShowsIt) {
    dragClockwise(0.0f, 90.0f);
    EXPECT_TRUE(wheel->isPressed());
    EXPECT_FLOAT_EQ(alpha(), 1.0f);
    EXPECT_NEAR(wheel->wheelAngle, 90.0f, 0.05f);
    EXPECT_NEAR(wheel->GetInput(), 0.18f, 1e-6f);
    EXPECT_EQ(wheel->GetAngle(), 89 + (wheel->wheelAngle >= 90.0f ? 1 : 0));
    // The graphic turns clockwise on screen: its up now points right.
    EXPECT_GT(graphic->transform().up().x, 0.99f);
    EXPECT_NEAR(shownAngle(), 270.0f, 0.1f);
    // The car's wheel scheme reads the same value from the touch control.
    EXPECT_FLOAT_EQ(TouchControls::GetAxis("steeringWheel"), wheel->GetInput());
    EXPECT_EQ(label->text.rfind("Input value: 0.18 Angle value: ", 0), 0u);
    EXPECT_NE(label->text.find("Pressed: True"), std::string::npos);
    // Over the bottom and up the left side the ratchet keeps adding: a turn and a quarter. Each
    // crossing of the vertical loses at most one sampling step (3 degrees here).
    for (float d = 93.0f; d <= 450.0f; d += 3.0f) {
        script->TouchMove(0, onCircle(d + 0.5f));
        frame();
    }
    EXPECT_NEAR(wheel->wheelAngle, 450.5f, 2 * 2 * 3.0f);
    EXPECT_GT(wheel->wheelAngle, 360.0f);
    // Far beyond the limit it stays at the limit.
    for (float d = 453.0f; d <= 630.0f; d += 3.0f) {  // ends on the left side, away from a crossing
        script->TouchMove(0, onCircle(d + 0.5f));
        frame();
    }
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 500.0f);
    EXPECT_FLOAT_EQ(wheel->GetInput(), 1.0f);
}

TEST_F(WheelFixture, ReleasedItReturnsByTheFreeSpeedPerFrame) {
    dragClockwise(0.0f, 90.0f);
    script->TouchUp(0);
    frame();
    EXPECT_FALSE(wheel->isPressed());
    EXPECT_FLOAT_EQ(alpha(), 0.5f);
    EXPECT_NEAR(wheel->wheelAngle, 80.0f, 0.05f);  // the release frame already returns 10
    frame(7);
    EXPECT_NEAR(wheel->wheelAngle, 10.0f, 0.05f);
    // Below the free speed: the next frame snaps to 0 without turning the graphic, the one after
    // shows it centred.
    wheel->wheelAngle = 7.0f;
    graphic->transform().setEulerAngles({0, 0, -7.0f});
    frame();
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 0.0f);
    EXPECT_NEAR(shownAngle(), 353.0f, 0.05f);  // not re-oriented on the snapping frame
    frame();
    EXPECT_NEAR(std::fmod(shownAngle() + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(TouchControls::GetAxis("steeringWheel"), 0.0f);
    // From the limit: 500 degrees take 50 frames.
    wheel->wheelAngle = -500.0f;
    frame(49);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, -10.0f);
    frame();
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 0.0f);
}

TEST_F(WheelFixture, ATapWithoutDragReleasesTheWheel) {
    script->TouchDown(0, onCircle(45.0f));
    frame();
    EXPECT_TRUE(wheel->isPressed());
    script->TouchMove(0, onCircle(46.0f));  // a wobble under the drag threshold: no drag at all
    frame();
    script->TouchUp(0);
    frame();
    EXPECT_FALSE(wheel->isPressed());
    EXPECT_FLOAT_EQ(alpha(), 0.5f);
    EXPECT_NE(label->text.find("Pressed: False"), std::string::npos);
    // And it returns instead of staying turned.
    wheel->wheelAngle = 40.0f;
    frame(4);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 0.0f);
}

TEST_F(WheelFixture, TheDeadZoneRecordsTheAngleWithoutTurning) {
    dragClockwise(0.0f, 45.0f);
    const float before = wheel->wheelAngle;
    // Into the dead zone (5 units), on the far side: no turn, but the angle is recorded.
    script->TouchMove(0, {kCentre.x - 2.0f, kCentre.y - 3.0f});
    frame();
    EXPECT_FLOAT_EQ(wheel->wheelAngle, before);
    EXPECT_NEAR(wheel->wheelTempAngle, SteeringWheel::FingerAngle(kCentre, {kCentre.x - 2.0f, kCentre.y - 3.0f}), 1e-4f);
    // Out again just beside it: turning resumes from the recorded angle, without a jump.
    const Vector2 out{kCentre.x - 6.0f, kCentre.y - 9.0f};
    script->TouchMove(0, out);
    frame();
    const float expected = before - (SteeringWheel::FingerAngle(kCentre, out) -
                                     SteeringWheel::FingerAngle(kCentre, {kCentre.x - 2.0f, kCentre.y - 3.0f}));
    EXPECT_NEAR(wheel->wheelAngle, expected, 0.01f);
    EXPECT_LT(std::fabs(wheel->wheelAngle - before), 5.0f);
}

TEST_F(WheelFixture, NotInteractableHeldWheelNeitherTurnsNorLightsUp) {
    wheel->Interactable = false;
    dragClockwise(0.0f, 90.0f);
    EXPECT_TRUE(wheel->isPressed());
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 0.0f);
    EXPECT_FLOAT_EQ(alpha(), 0.5f);
    // Turned before, held while not interactable: it neither turns nor returns.
    wheel->wheelAngle = 30.0f;
    frame(5);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 30.0f);
    script->TouchUp(0);
    frame();
    EXPECT_FALSE(wheel->isPressed());
}

TEST_F(WheelFixture, HidingTheWheelLetsGoAndZeroesTheControl) {
    dragClockwise(0.0f, 60.0f);
    EXPECT_GT(TouchControls::GetAxis("steeringWheel"), 0.0f);
    wheel->gameObject().SetActive(false);
    EXPECT_FALSE(wheel->isPressed());
    EXPECT_FLOAT_EQ(TouchControls::GetAxis("steeringWheel"), 0.0f);
}

TEST_F(WheelFixture, MissingPartsAreReportedAndAdded) {
    LogCapture logs;
    GameObject* canvas = ui::CreateCanvas(engine.activeScene(), "other");
    UiImage* bare = ui::CreateImage(*canvas, "bare", ui::Place::At({1, 0}, {-300, 300}, {300, 300}), Color::white());
    GameObject* ctl = engine.activeScene().CreateGameObject("w2");
    SteeringWheel* w2 = ctl->AddComponent<SteeringWheel>();
    w2->steeringWheel = Ref<UiImage>(bare);
    w2->touchControlName = "";
    SteeringWheel* w3 = engine.activeScene().CreateGameObject("w3")->AddComponent<SteeringWheel>();
    w3->touchControlName = "";
    frame(2);
    EXPECT_TRUE(logs.contains("not its centre"));  // anchored bottom-right with the pivot there
    EXPECT_TRUE(logs.contains("no CanvasGroup"));
    EXPECT_TRUE(logs.contains("no EventTrigger"));
    EXPECT_TRUE(logs.contains("no wheel graphic"));
    EXPECT_TRUE(w2->canvasGroup);
    EXPECT_TRUE(w2->eventTrigger);
    EXPECT_FLOAT_EQ(w3->GetInput(), 0.0f);
}

TEST(DebugInfoText, Format) {
    struct Case {
        float input;
        int angle;
        bool pressed;
        const char* text;
    };
    const Case cases[] = {
        {0.35f, 175, true, "Input value: 0.35 Angle value: 175 Pressed: True"},
        {-1.0f, -500, false, "Input value: -1 Angle value: -500 Pressed: False"},
        {0.0f, 0, false, "Input value: 0 Angle value: 0 Pressed: False"},
        {-0.0f, -1, true, "Input value: 0 Angle value: -1 Pressed: True"},
        {0.02f, 12, true, "Input value: 0.02 Angle value: 12 Pressed: True"},
    };
    for (const Case& c : cases) EXPECT_EQ(DebugInfo::Format(c.input, c.angle, c.pressed), c.text);
}
