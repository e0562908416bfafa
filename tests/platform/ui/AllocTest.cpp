// The UI's frame work allocates nothing after warm-up: layout, event routing with a finger
// dragging, tint easing and the draw list, with labels changing every frame. Own binary: it
// replaces the global allocator to count.
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMesh.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiSystem.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

using namespace lap;
using namespace lap::ui;
using UiImage = lap::ui::Image;

namespace {

// A finger going round in circles on the wheel, every frame.
class CircleFinger final : public UiInputSource {
public:
    int frame = 0;
    void Poll(UiInputFrame& f) override {
        const float a = static_cast<float>(frame) * 0.2f;
        // The first poll reports Began and later ones Moved, and the finger is never lifted, so
        // one press becomes a drag that lasts through both loops of the test. Each poll advances
        // 0.2 radians on a circle of radius 150 about (400, 400), the wheel's own anchored
        // position; frame 0 gives (400, 550).
        f.pointers.push_back({0, frame == 0 ? PointerPhase::Began : PointerPhase::Moved,
                              {400.0f + 150.0f * std::sin(a), 400.0f + 150.0f * std::cos(a)}});
        f.hoverValid = true;
        f.hoverPosition = {960.0f, 540.0f + static_cast<float>(frame % 7)};
        // Down on frames 0, 3, 6 and so on and up in between, so the key gives repeated presses,
        // not one long hold.
        f.down = frame % 3 == 0;
        ++frame;
    }
};

}  // namespace

TEST(UiAllocation, SteadyFramesAllocateNothing) {
    Engine engine;
    UiSystemOptions o;
    o.usePlatformInput = false;
    UiSystem* ui = engine.AddSystem<UiSystem>(o);
    auto src = std::make_unique<CircleFinger>();
    ui->SetInputSource(std::move(src));
    GameObject* hud = CreateCanvas(engine.activeScene(), "HUD");
    Text* clock = CreateText(*hud, "clock", "00:00.00", style::hudClock, Place::At({0.5f, 1}, {0, -48}, {480, 100}));
    clock->outlineWidth = 3;
    UiImage* wheel = CreateImage(*hud, "wheel", Place::At({0, 0}, {400, 400}, {420, 420}, {0.5f, 0.5f}), Color::white());
    wheel->shape = ShapeKind::Ring;
    int drags = 0;
    wheel->gameObject().AddComponent<EventTrigger>()->AddListener(EventTriggerType::Drag, [&](PointerEventData&) { ++drags; });
    UiImage* boost = CreateImage(*hud, "boost", Place::At({0.5f, 0}, {0, 40}, {360, 24}), style::accent);
    boost->type = ImageType::Filled;
    boost->shape = ShapeKind::RoundedRect;
    boost->cornerRadius = 12;
    CreatePanel(*hud, "panel", Place::At({0.5f, 0.5f}, {}, {960, 600}));
    Button* b = CreateButton(*hud, "Restart", "Restart", Place::At({0.5f, 0.5f}, {0, -200}, {400, 120}), true);
    b->autoFocus = true;
    Slider* s = CreateSlider(*hud, "bar", Place::At({0.5f, 0.5f}, {0, 100}, {600, 56}), 0, 1, 0.5f);
    GameObject* car = engine.activeScene().CreateGameObject("car");
    TextMesh* label = car->AddComponent<TextMesh>();
    label->text = "2";
    label->fontSize = 100;
    char buf[32];
    // Calls the UI's steps directly instead of through Engine::RunFrames, which keeps other
    // per-frame engine work out of the count. Input comes first, and layout runs before the draw
    // list is built. The inputs depend on i alone: at 250 the clock reads 00:02.50, the boost bar
    // is half full and the slider is at 0.
    const auto frame = [&](int i) {
        std::snprintf(buf, sizeof buf, "%02d:%02d.%02d", (i / 6000) % 60, (i / 100) % 60, i % 100);
        clock->text = buf;
        boost->fillAmount = static_cast<float>(i % 100) / 100.0f;
        s->setValue(static_cast<float>(i % 10) / 10.0f);
        wheel->transform().setEulerAngles({0, 0, static_cast<float>(i)});
        ui->OnInputPoll();
        for (Selectable* sel : Selectable::all()) sel->TickVisuals(1.0f / 60.0f);
        ui->Layout();
        ui->BuildDrawList();
        ui->OnEndOfFrame();
    };
    {
        // The braces end this counter's life before the one for the measured frames starts.
        lap::testing::CountAllocations warmUp;
        for (int i = 0; i < 200; ++i) frame(i);  // every digit seen, buffers at size
        ASSERT_GT(warmUp.allocations(), 0);  // the counter sees allocations at all
    }
    lap::testing::CountAllocations count;
    for (int i = 200; i < 500; ++i) frame(i);
    // Stopped before the checks, so that whatever the test macros allocate stays out of the
    // result.
    count.stop();
    EXPECT_EQ(count.allocations(), 0);
    // Zero allocations would prove little if the drag had never been routed or no screen and world
    // commands had been built. The drag count covers both loops, 500 frames in all.
    EXPECT_GT(drags, 100);
    EXPECT_FALSE(ui->drawList().commands.empty());
    EXPECT_FALSE(ui->drawList().worldCommands.empty());
}
