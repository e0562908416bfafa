/*
 * Adds a ReplayViewer to the race controller's object and builds a canvas of controls that act
 * through it. Button presses go to HudPress, drags on the full-screen surface go to Drag, and the
 * progress bar turns a touch position into a moment for Seek. In the other direction, the clock,
 * progress fill, labels and speed marks created here are stored in the viewer's fields. The panel
 * starts inactive, and the callbacks hold a plain pointer to the viewer, so the viewer has to
 * outlive these widgets.
 */
#include "content/race/ReplayHud.h"

#include "content/race/HudShapes.h"
#include "game/race/GameUI.h"
#include "game/race/ReplayViewer.h"
#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiStyle.h"

namespace lap::content {

namespace st = ui::style;
using ui::Place;
using game::ReplayCommand;

namespace {

constexpr Vector2 kTop{0.5f, 1.0f};
constexpr Vector2 kBottom{0.5f, 0.0f};
constexpr float kButtonH = 140.0f, kGap = 24.0f;  // the menus' smallest touch size; the control gap


// Looks the label up by the child name "Text", so renaming that child makes this return null.
// Callers that change the label test for null first.
ui::Text* labelOf(ui::Button& b) {
    Transform* t = b.transform().Find("Text");
    return t != nullptr ? t->gameObject().GetComponent<ui::Text>() : nullptr;
}

}  // namespace

void BuildReplayHud(game::GameUI& gameUI, ui::Image* lapCard) {
    GameObject& controller = gameUI.gameObject();
    auto* viewer = controller.AddComponent<game::ReplayViewer>();
    // Takes the topmost object above the finish panel, not the panel itself. Without a finish
    // panel the field keeps its default.
    if (GameObject* finish = gameUI.FinishPanel.get()) viewer->results = &finish->transform().root()->gameObject();
    // Found by name, so the race HUD must already exist under exactly "HUD" when this runs.
    viewer->raceHud = GameObject::Find("HUD");

    GameObject* canvas = ui::CreateCanvas(controller.scene(), "ReplayHud", 35);
    canvas->GetComponent<ui::Canvas>()->useSafeArea = true;
    GameObject* root = ui::CreateUiObject(*canvas, "ReplayPanel", Place::Fill());
    viewer->hud = root;

    // The picture itself: a drag anywhere off the buttons turns the orbit view.
    ui::Image* surface = ui::CreateImage(*root, "ReplayDrag", Place::Fill(), Color::clear());
    auto* drag = surface->gameObject().AddComponent<ui::EventTrigger>();
    drag->AddListener(ui::EventTriggerType::Drag, [viewer](ui::PointerEventData& e) { viewer->Drag(e.delta); });

    // Top centre: what this is, the replay's clock and how far it has got.
    ui::Image* top = HudPlate(*root, "ReplayClockPlate", Place::At(kTop, {0, -40}, {640, 150}));
    GameObject& tp = top->gameObject();
    ui::CreateText(tp, "Caption", "REPLAY", st::caption, Place::At(kTop, {0, -14}, {600, 36}, kTop), ui::TextAnchor::MiddleCenter,
                   st::accent);
    viewer->clockText = ui::CreateText(tp, "ReplayClock", "00:00.00 / 00:00.00", st::hudClock,
                                       Place::At(kTop, {0, -48}, {600, 64}, kTop), ui::TextAnchor::MiddleCenter, st::text);
    viewer->clockText->fontSize = 52;
    // PillGauge returns the fill, whose parent is the bar's full-width track. Touches are read
    // from that track, because the fill does not stand for the whole length.
    ui::Image* fill = PillGauge(tp, "ReplayProgress", "ReplayProgressFill", Place::At(kBottom, {0, 18}, {560, 12}, kBottom), st::accent, 6.0f);
    // A press or a drag along the bar goes to that moment of the lap.
    if (auto* bar = fill->transform().parent()->gameObject().GetComponent<ui::Image>()) {
        bar->raycastTarget = true;
        // The bar is only 12 units high, so the slop widens the area that accepts a touch.
        bar->hitSlop = 28.0f;
        auto* scrub = bar->gameObject().AddComponent<ui::EventTrigger>();
        auto* rect = bar->gameObject().GetComponent<ui::RectTransform>();
        // Maps the horizontal position linearly onto the replay's length. With the bar at x 100
        // and 560 wide, a press at 240 gives (240 - 100) / 560 = 0.25, a quarter of the way in.
        // The rectangle is read at each event, so a resized screen still maps correctly, and a
        // zero width is skipped to avoid dividing by it.
        auto seek = [viewer, rect](ui::PointerEventData& e) {
            const Rect r = rect->screenRect();
            if (r.width > 0.0f) viewer->Seek((e.position.x - r.x) / r.width * viewer->transport().length());
        };
        scrub->AddListener(ui::EventTriggerType::PointerDown, seek);
        scrub->AddListener(ui::EventTriggerType::Drag, seek);
    }
    viewer->progress = fill;

    // Bottom centre: the controls, in the order they are used.
    struct Control {
        const char* name;
        const char* label;
        float width;
        ReplayCommand command;
        int speedMark;  // -1: none
    };
    const Control controls[] = {
        {"ReplayPause", "PAUSE", 220, ReplayCommand::PauseToggle, -1},
        {"ReplaySlow", "\u00d70.25", 190, ReplayCommand::Slow, 0},
        {"ReplayNormal", "\u00d71", 140, ReplayCommand::Normal, 1},
        {"ReplayFast", "\u00d74", 140, ReplayCommand::Fast, 2},
        {"ReplayCamera", "CAMERA", 300, ReplayCommand::NextCamera, -1},
        {"ReplayBack", "BACK", 200, ReplayCommand::Back, -1},
    };
    // Starting at minus one gap makes n controls add n - 1 gaps. Here the buttons sum to 1190 and
    // five gaps to 120, so width is 1310 and the plate, with a gap on each side, is 1358 wide.
    float width = -kGap;
    for (const Control& c : controls) width += c.width + kGap;
    ui::Image* bar = HudPlate(*root, "ReplayBar", Place::At(kBottom, {0, 36}, {width + 2 * kGap, kButtonH + 2 * kGap}, kBottom));
    GameObject& bp = bar->gameObject();
    // x is the left edge of the next button, measured from the plate's centre. It starts at -655,
    // so the 220-wide first button is centred at -545 and the second starts at -411.
    float x = -width * 0.5f;
    for (const Control& c : controls) {
        const bool primary = c.command == ReplayCommand::PauseToggle;
        ui::Button* b = ui::CreateButton(bp, c.name, c.label, Place::At({0.5f, 0.5f}, {x + c.width * 0.5f, 0}, {c.width, kButtonH}), primary);
        // Tab and clicks reach the buttons; the arrow keys turn the orbit view instead.
        b->navigation.mode = ui::Navigation::Mode::Explicit;
        b->autoFocus = primary;
        // Touches a little outside still count, up to half the gap, so no two buttons share a touch.
        if (auto* img = b->gameObject().GetComponent<ui::Image>()) img->hitSlop = kGap * 0.5f;
        // Copied so the lambda owns the value: c refers to a local array that is gone by the time
        // a button is pressed.
        const ReplayCommand command = c.command;
        b->onClick.AddListener([viewer, command] { viewer->HudPress(command); });
        if (primary) viewer->playLabel = labelOf(*b);
        if (c.command == ReplayCommand::NextCamera) {
            // The view in use under the caption.
            if (ui::Text* l = labelOf(*b))
                if (auto* rt = l->gameObject().GetComponent<ui::RectTransform>()) Place::Fill(0, 30, 0, 0).ApplyTo(*rt);
            viewer->viewLabel = ui::CreateText(b->gameObject(), "ReplayView", "CHASE", st::caption,
                                               Place::At(kBottom, {0, 8}, {c.width - 24, 30}, kBottom), ui::TextAnchor::MiddleCenter, st::text2);
            viewer->viewLabel->fontSize = 22;
        }
        // Tested before the cast, since -1 as size_t would index far outside speedMarks. Slow,
        // normal and fast use slots 0, 1 and 2.
        if (c.speedMark >= 0) {
            ui::Image* mark = ui::CreateImage(b->gameObject(), "SpeedMark", Place::At(kBottom, {0, 12}, {56, 6}, kBottom), st::accent);
            mark->shape = ui::ShapeKind::RoundedRect;
            mark->cornerRadius = 3.0f;
            mark->raycastTarget = false;
            viewer->speedMarks[static_cast<size_t>(c.speedMark)] = mark;
        }
        x += c.width + kGap;
    }
    // At a desktop, the keys over the bar.
    if (!Input::touchScreen()) {
        // The plate's top is at 36 + 188 = 224, so the hint line starts 12 above it, at 236.
        ui::Text* keys = HudText(*root, "ReplayKeys", "SPACE PAUSE  \u00b7  1 2 3 SPEED  \u00b7  C CAMERA  \u00b7  DRAG OR ARROWS TURN  \u00b7  ESC BACK",
                                 st::caption, Place::At(kBottom, {0, 36 + kButtonH + 2 * kGap + 12}, {1400, 36}, kBottom));
        keys->fontSize = 22;
    }
    root->SetActive(false);

    // On the results' lap card.
    if (lapCard == nullptr) return;
    // Without a lap card this is not reached and the viewer's watchButton stays unset.
    ui::Button* watch = ui::CreateButton(lapCard->gameObject(), "WatchReplayButton", "WATCH REPLAY",
                                         Place::At(kBottom, {0, 28}, {372, 110}, kBottom));
    if (ui::Text* l = labelOf(*watch)) l->fontSize = 36;
    watch->onClick.AddListener([viewer] { viewer->Watch(); });
    viewer->watchButton = watch;
}

}  // namespace lap::content
