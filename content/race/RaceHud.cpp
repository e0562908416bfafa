/*
 * Builds the race interface in one pass, as separate canvases for the HUD, countdown, start
 * prompt, pause panel, results and fade. Widgets are stored in the fields of GameUI and of the
 * camera's CarUI, which is how the race code reaches them, while button and touch listeners call
 * back into the same two objects. Parts that are not wanted at the start are built and then
 * switched off, so their fields are filled either way. The table view and the HUD driver receive
 * pointers to finished widgets, so they are filled after those exist.
 */
#include "content/race/RaceHud.h"

#include "content/race/HudShapes.h"
#include "content/race/RaceHudDriver.h"
#include "content/race/ResultsTableView.h"
#include "game/controls/OnScreenControls.h"
#include "game/controls/PressAnyKey.h"
#include "game/controls/SteeringWheel.h"
#include "game/race/GameUI.h"
#include "game/vehicle/VehicleCamera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiStyle.h"

#include <fmt/format.h>

namespace lap::content {

namespace st = ui::style;
using ui::Place;

namespace {

// Fractions of the parent, with x from the left and y from the bottom. Used as both anchor and
// pivot, they make an offset run inwards from that edge or corner: {48, -48} at kTopLeft means 48
// to the right and 48 down.
constexpr Vector2 kTopLeft{0.0f, 1.0f};
constexpr Vector2 kTop{0.5f, 1.0f};
constexpr Vector2 kTopRight{1.0f, 1.0f};
constexpr Vector2 kBottomLeft{0.0f, 0.0f};
constexpr Vector2 kBottom{0.5f, 0.0f};
constexpr Vector2 kBottomRight{1.0f, 0.0f};
constexpr Vector2 kCentre{0.5f, 0.5f};

constexpr Color kControlFill = Color(1.0f, 1.0f, 1.0f, 0.16f);
constexpr Color kControlStroke = Color(1.0f, 1.0f, 1.0f, 0.55f);
// The results' total line: bold and larger, but in the text's own case.
constexpr st::TypeRole kTotalLine{46, ui::FontFace::Bold, 0.02f, false};



// A touch control: a translucent shape with a stroke and a caption, pressed and released by a
// finger. `down` runs on press, `up` on release (also when the finger slides off and lifts).
ui::Image* touchControl(GameObject& parent, std::string name, std::string caption, const Place& place,
                        ui::ShapeKind shape, std::function<void()> down, std::function<void()> up) {
    ui::Image* img = ui::CreateImage(parent, std::move(name), place, kControlFill);
    img->shape = shape;
    img->cornerRadius = st::radiusButton * 2.0f;
    img->strokeWidth = 3.0f;
    img->strokeColor = kControlStroke;
    img->hitSlop = 24.0f;  // grow the touch area beyond the drawing, never the drawing
    if (!caption.empty())
        ui::CreateText(img->gameObject(), "Label", std::move(caption), st::caption, Place::Fill(), ui::TextAnchor::MiddleCenter,
                       st::text);
    auto* trigger = img->gameObject().AddComponent<ui::EventTrigger>();
    // Both edges must be wired, because the driving callbacks set a value that stays until it is
    // changed. The accelerator sends 1 on press and 0 on release; without the second the car would
    // go on accelerating after the finger lifts.
    trigger->AddListener(ui::EventTriggerType::PointerDown, [down](ui::PointerEventData&) { down(); });
    trigger->AddListener(ui::EventTriggerType::PointerUp, [up](ui::PointerEventData&) { up(); });
    return img;
}

// Call this before creating the modal's panel: later siblings are drawn over earlier ones, so the
// scrim has to be the first child to lie behind the panel.
ui::Image* scrim(GameObject& parent) {
    ui::Image* s = ui::CreateImage(parent, "Scrim", Place::Fill(), st::scrim);
    s->raycastTarget = true;  // the panel below is not touched through the modal
    return s;
}

// Starts in the plain surface colour with a faint outline. Nothing here marks a star as earned;
// the results screen's three are handed to GameUI through its stars fields.
ui::Image* star(GameObject& parent, std::string name, const Place& place) {
    ui::Image* img = ui::CreateImage(parent, std::move(name), place, st::surface2);
    img->shape = ui::ShapeKind::Star;
    img->starPoints = 5;
    img->starInnerRatio = 0.5f;
    img->strokeWidth = 4.0f;
    img->strokeColor = Color(1.0f, 1.0f, 1.0f, 0.35f);
    img->raycastTarget = false;
    return img;
}

}  // namespace

// The listeners below capture ui and cam as raw pointers, so both objects must live as long as the
// canvases built here. Call it before BuildRaceExtras, which looks for the HUD canvas by its name
// and for the results panel through gameUI.FinishPanel.
void BuildRaceHud(Scene& scene, game::GameUI& gameUI, game::VehicleCamera& chase, const RaceHudInfo& info) {
    game::GameUI* ui = &gameUI;
    game::VehicleCamera* cam = &chase;

    // ---- HUD --------------------------------------------------------------------------------
    GameObject* hud = ui::CreateCanvas(scene, "HUD", 10);
    hud->GetComponent<ui::Canvas>()->useSafeArea = true;

    // Position, top-left.
    ui::Image* posPlate = HudPlate(*hud, "PositionPlate", Place::At(kTopLeft, {48, -48}, {280, 150}));
    // BuildRaceExtras hangs the minimap under this plate at a fixed -222, which is the plate's 48
    // margin, its 150 height and a gap of 24. Moving or resizing the plate means changing that
    // offset too.
    GameObject& posGroup = posPlate->gameObject();
    ui::CreateText(posGroup, "Caption", "POS", st::caption, Place::At(kTopLeft, {28, -14}, {120, 36}, kTopLeft),
                   ui::TextAnchor::UpperLeft, st::text2);
    // The rank is right-aligned in a box ending at 28 + 110 = 138, and the "/2" starts at 142, so
    // the two read as one figure with a gap of 4.
    ui::Text* poses = HudText(posGroup, "poses", "1", st::hudClock, Place::At(kBottomLeft, {28, 14}, {110, 90}, kBottomLeft),
                              ui::TextAnchor::LowerRight);
    ui::CreateText(posGroup, "Of", "/2", st::body, Place::At(kBottomLeft, {142, 22}, {90, 60}, kBottomLeft),
                   ui::TextAnchor::LowerLeft, st::text2);
    ui->poses = poses;
    // Hidden rather than left out, so ui->poses and the driver's positionText point at a real text
    // in free style as well. The clock group below is treated the same way.
    if (info.freeStyle) posGroup.SetActive(false);

    // Race clock and best time, top-centre.
    ui::Image* clockPlate = HudPlate(*hud, "ClockPlate", Place::At(kTop, {0, -40}, {520, 160}));
    // The split text added by BuildRaceExtras sits at -212, just 12 below this plate's lower edge
    // at 40 + 160 = 200, so the two must be moved together.
    GameObject& clock = clockPlate->gameObject();
    ui->currentTime = HudText(clock, "currentTime", "00:00.00", st::hudClock, Place::At(kTop, {0, -12}, {480, 84}, kTop));
    // The caption's pivot is its right edge and the time's is its left edge. Placed at -12 and +12
    // from the centre, they meet around a gap of 24 whatever their widths are.
    ui::CreateText(clock, "BestCaption", "BEST", st::caption, Place::At(kBottom, {-12, 16}, {140, 40}, {1.0f, 0.0f}),
                   ui::TextAnchor::MiddleRight, st::text2);
    ui->bestTime = ui::CreateText(clock, "bestTime", "--:--.--", st::body, Place::At(kBottom, {12, 14}, {220, 44}, {0.0f, 0.0f}),
                                  ui::TextAnchor::MiddleLeft, st::text2);
    if (info.freeStyle) clock.SetActive(false);

    // Free-style airtime score (shown by the race controller when the countdown begins).
    ui->scoreText = HudText(*hud, "scoreText", "0", st::hudClock, Place::At(kTop, {0, -48}, {420, 96}, kTop),
                            ui::TextAnchor::MiddleCenter, st::gold);
    ui::CreateText(ui->scoreText->gameObject(), "Caption", "AIR SCORE", st::caption, Place::At(kBottom, {0, -36}, {420, 36}, kBottom),
                   ui::TextAnchor::MiddleCenter, st::text2);
    ui->scoreText->gameObject().SetActive(false);

    // Car gauges, bottom-centre between the thumbs.
    ui::Image* carPlate = HudPlate(*hud, "CarPanel", Place::At(kBottom, {0, 36}, {620, 210}, kBottom));
    GameObject& carPanel = carPlate->gameObject();
    ui->CarPanel = &carPanel;
    // Speed and gear belong to the camera's CarUI, not to GameUI, so these two texts are stored
    // there.
    cam->CarUI.speedText = HudText(carPanel, "speedText", "0", st::hudSpeed, Place::At({0.0f, 0.5f}, {28, 18}, {250, 130}, {0.0f, 0.5f}),
                                   ui::TextAnchor::MiddleRight);
    ui::CreateText(carPanel, "Unit", "SPEED", st::caption, Place::At({0.0f, 0.5f}, {292, 40}, {130, 36}, {0.0f, 0.5f}),
                   ui::TextAnchor::MiddleLeft, st::text2);
    ui::Image* gearDisc = ui::CreateImage(carPanel, "GearDisc", Place::At({1.0f, 0.5f}, {-32, 18}, {112, 112}, {1.0f, 0.5f}),
                                          st::surface2);
    gearDisc->shape = ui::ShapeKind::Circle;
    gearDisc->strokeWidth = 3.0f;
    gearDisc->strokeColor = st::stroke;
    gearDisc->raycastTarget = false;
    cam->CarUI.GearText = HudText(gearDisc->gameObject(), "GearText", "N", st::hudClock, Place::Fill());
    ui::Image* boostFill = PillGauge(carPanel, "BoostPill", "BoostFill", Place::At(kBottom, {0, 22}, {360, 24}, kBottom), st::info, 12.0f);
    // PillGauge returns the fill, not the track, so this sets the gauge to full. The same pointer
    // goes to the driver at the end of the function.
    boostFill->fillAmount = 1.0f;
    ui::CreateText(carPanel, "BoostCaption", "BOOST", st::caption, Place::At(kBottom, {-196, 14}, {120, 40}, {1.0f, 0.0f}),
                   ui::TextAnchor::MiddleRight, st::text2);

    // Wrong-way banner, centre, 30% from the top.
    ui::Image* wrong = ui::CreateImage(*hud, "WrongWay", Place::At({0.5f, 0.7f}, {0, 0}, {760, 150}), st::danger);
    wrong->shape = ui::ShapeKind::RoundedRect;
    wrong->cornerRadius = st::radiusPanel;
    wrong->raycastTarget = false;
    wrong->shadowColor = Color(0.0f, 0.0f, 0.0f, st::e2.alpha);
    ui::Image* warnIcon = ui::CreateImage(wrong->gameObject(), "Icon", Place::At({0.0f, 0.5f}, {40, 0}, {96, 84}, {0.0f, 0.5f}),
                                          st::bg);
    warnIcon->shape = ui::ShapeKind::Triangle;
    warnIcon->raycastTarget = false;
    ui::CreateText(warnIcon->gameObject(), "Mark", "!", st::buttonLabel, Place::Fill(0, 0, 0, 14), ui::TextAnchor::LowerCenter,
                   st::danger);
    // The offset of 50 to the right makes room for the icon. In the 760 wide banner the icon ends
    // at 40 + 96 = 136, and this text box, centred at 430, begins at 150.
    ui::CreateText(wrong->gameObject(), "Text", "WRONG WAY", st::title, Place::At({0.5f, 0.62f}, {50, 0}, {560, 80}),
                   ui::TextAnchor::MiddleCenter, st::bg);
    ui::CreateText(wrong->gameObject(), "Hint", "TURN AROUND", st::caption, Place::At({0.5f, 0.22f}, {50, 0}, {560, 40}),
                   ui::TextAnchor::MiddleCenter, st::bg);
    ui->wrongWay = &wrong->gameObject();
    wrong->gameObject().SetActive(false);

    // In-race panel: pause, view and reset, top-right (shown once the countdown begins).
    GameObject* menuPanel = ui::CreateUiObject(*hud, "MenuPanel", Place::Fill());
    ui->MenuPanel = menuPanel;
    // The three buttons run leftwards from the corner, each offset being the last one plus that
    // button's width and a gap of 24: 48 + 110 + 24 = 182, then 182 + 180 + 24 = 386. A change of
    // width shifts the ones after it.
    ui::Button* pause = ui::CreateButton(*menuPanel, "PauseButton", "II", Place::At(kTopRight, {-48, -48}, {110, 110}));
    pause->onClick.AddListener([ui] { ui->PuasedLevel(); });
    ui::Button* view = ui::CreateButton(*menuPanel, "CameraButton", "VIEW", Place::At(kTopRight, {-182, -48}, {180, 110}));
    view->onClick.AddListener([cam] { cam->CameraSwitch(); });
    // The label sits above the view's number (centred, it ran into the number and the edges).
    if (Transform* label = view->transform().Find("Text"))
        if (auto* rt = label->gameObject().GetComponent<ui::RectTransform>()) Place::Fill(12, 34, 12, 4).ApplyTo(*rt);
    cam->cameraText = ui::CreateText(view->gameObject(), "cameraText", "1", st::caption,
                                     Place::At(kBottom, {0, 6}, {120, 30}, kBottom), ui::TextAnchor::MiddleCenter, st::text2);
    ui::Button* reset = ui::CreateButton(*menuPanel, "ResetButton", "RESET", Place::At(kTopRight, {-386, -48}, {200, 110}));
    reset->onClick.AddListener([cam] { cam->RestCar(); });
    // Keys and the pad drive the car here: focus never lands on these, so no driving key presses them.
    for (ui::Button* b : {pause, view, reset}) b->navigation.mode = ui::Navigation::Mode::None;

    // On-screen driving controls: pedals on the right, steering on the left.
    GameObject* controls = ui::CreateUiObject(*hud, "controlButtons", Place::Fill());
    ui->controlButtons = controls;
    // Placed on the HUD object and not on the controls it manages, so it stays active when those
    // controls are switched off.
    auto* controlsView = hud->AddComponent<game::OnScreenControls>();
    controlsView->controls = controls;
    controlsView->group = controls->AddComponent<ui::CanvasGroup>();
    GameObject* pedals = ui::CreateUiObject(*controls, "Pedals", Place::Fill());
    touchControl(*pedals, "Accelerator", "GAS", Place::At(kBottomRight, {-48, 48}, {200, 300}, kBottomRight),
                 ui::ShapeKind::RoundedRect, [cam] { cam->CarAccelForward(1.0f); }, [cam] { cam->CarAccelForward(0.0f); });
    touchControl(*pedals, "Brake", "BRAKE", Place::At(kBottomRight, {-272, 48}, {200, 220}, kBottomRight),
                 ui::ShapeKind::RoundedRect, [cam] { cam->CarAccelBack(-1.0f); }, [cam] { cam->CarAccelBack(0.0f); });
    // Centred above the accelerator: its middle is 63 + 85 = 148 from the right edge, the same as
    // 48 + 100 for the pedal, and its base is 24 above the pedal's top at 348.
    ui::Image* boost = touchControl(*pedals, "Boost", "BOOST", Place::At(kBottomRight, {-63, 372}, {170, 170}, kBottomRight),
                                    ui::ShapeKind::Circle, [cam] { cam->CarShift(true); }, [cam] { cam->CarShift(false); });
    // Replaces the white fill that touchControl gave it, so the control carries the same colour as
    // the boost gauge.
    boost->color = Color(st::info.r, st::info.g, st::info.b, 0.30f);

    GameObject* buttons = ui::CreateUiObject(*controls, "ButtonsUI", Place::Fill());
    ui->ButtonsUI = buttons;
    touchControl(*buttons, "SteerLeft", "<", Place::At(kBottomLeft, {48, 48}, {240, 240}, kBottomLeft), ui::ShapeKind::RoundedRect,
                 [cam] { cam->CarSteer(-1.0f); }, [cam] { cam->CarSteer(0.0f); });
    touchControl(*buttons, "SteerRight", ">", Place::At(kBottomLeft, {328, 48}, {240, 240}, kBottomLeft), ui::ShapeKind::RoundedRect,
                 [cam] { cam->CarSteer(1.0f); }, [cam] { cam->CarSteer(0.0f); });
    // Unlike the pedals, this belongs to the ButtonsUI group, so it is shown and hidden together
    // with the steering buttons. It stands 25 to the left of the brake, whose far edge is at 272 +
    // 200 = 472.
    touchControl(*buttons, "HandBrake", "HAND", Place::At(kBottomRight, {-497, 48}, {150, 150}, kBottomRight), ui::ShapeKind::Circle,
                 [cam] { cam->CarHandBrake(true); }, [cam] { cam->CarHandBrake(false); });

    // The wheel's position below is given for its centre, hence half of its 420 size is added to
    // each margin: 60 + 210 from the left and 48 + 210 from the bottom.
    GameObject* wheelLayout = ui::CreateUiObject(*controls, "WheelSteerUI", Place::Fill());
    ui->WheelSteerUI = wheelLayout;
    // Pivot at its centre: the wheel turns about it.
    ui::Image* wheelImage = ui::CreateImage(*wheelLayout, "SteeringWheel", Place::At(kBottomLeft, {60 + 210, 48 + 210}, {420, 420}, kCentre),
                                            kControlFill);
    wheelImage->shape = ui::ShapeKind::Ring;
    wheelImage->ringThickness = 56.0f;
    wheelImage->strokeWidth = 3.0f;
    wheelImage->strokeColor = kControlStroke;
    wheelImage->hitSlop = 40.0f;
    ui::Image* spoke = ui::CreateImage(wheelImage->gameObject(), "Spoke", Place::At(kCentre, {0, 0}, {300, 44}), kControlStroke);
    spoke->shape = ui::ShapeKind::RoundedRect;
    spoke->cornerRadius = 22.0f;
    spoke->raycastTarget = false;
    // A child of the wheel, so it turns with it and shows how far the wheel is from straight
    // ahead.
    ui::Image* marker = ui::CreateImage(wheelImage->gameObject(), "TopMark", Place::At(kTop, {0, -6}, {40, 44}, kTop), st::accent);
    marker->shape = ui::ShapeKind::RoundedRect;
    marker->cornerRadius = 10.0f;
    marker->raycastTarget = false;
    wheelImage->gameObject().AddComponent<ui::CanvasGroup>();
    wheelImage->gameObject().AddComponent<ui::EventTrigger>();
    auto* wheel = wheelImage->gameObject().AddComponent<game::SteeringWheel>();
    wheel->steeringWheel = wheelImage;
    wheel->maxAngle = 120.0f;  // a quarter-and-a-bit turn each way reaches full lock on a phone
    wheel->wheelFreeSpeed = 10.0f;

    GameObject* tilt = ui::CreateUiObject(*controls, "AccelUI", Place::Fill());
    ui->AccelUI = tilt;
    ui::Image* tiltPlate = HudPlate(*tilt, "TiltHint", Place::At(kBottomLeft, {48, 48}, {420, 120}, kBottomLeft), st::radiusButton);
    ui::CreateText(tiltPlate->gameObject(), "Text", "TILT TO STEER", st::caption, Place::Fill(), ui::TextAnchor::MiddleCenter, st::text2);
    // Until the race controller picks the layout from the saved control scheme, none is shown.
    buttons->SetActive(false);
    wheelLayout->SetActive(false);
    tilt->SetActive(false);

    // ---- countdown and intro card ------------------------------------------------------------
    GameObject* countdown = ui::CreateCanvas(scene, "Countdown", 20);
    ui->startTimeUI = HudText(*countdown, "startTimeUI", "", st::display, Place::At({0.5f, 0.62f}, {0, 0}, {900, 360}));
    GameObject* intro = ui::CreateUiObject(*countdown, "IntroCard", Place::At({0.5f, 0.3f}, {0, 0}, {1000, 230}));
    ui::Image* introPlate = HudPlate(*intro, "Plate", Place::Fill());
    introPlate->shadowColor = Color(0.0f, 0.0f, 0.0f, st::e2.alpha);
    ui::CreateText(*intro, "Title", info.trackName.empty() ? std::string("RACE") : info.trackName, st::title,
                   Place::At(kTop, {0, -32}, {920, 90}, kTop), ui::TextAnchor::MiddleCenter, st::text);
    // The level is counted from zero in RaceHudInfo, so level 0 is shown as LEVEL 1.
    const std::string sub = info.freeStyle ? std::string("FREE STYLE  ·  STAY IN THE AIR")
                                           : fmt::format("LEVEL {}  ·  ONE LAP  ·  BEAT THE RIVAL", info.level + 1);
    ui::CreateText(*intro, "Subtitle", sub, st::caption, Place::At(kBottom, {0, 40}, {920, 44}, kBottom), ui::TextAnchor::MiddleCenter,
                   st::accent);
    intro->SetActive(false);

    // ---- tap to start ------------------------------------------------------------------------
    GameObject* tapCanvas = ui::CreateCanvas(scene, "TapToStartCanvas", 30);
    // The image fills the canvas and is itself the button, so a touch anywhere on the screen that
    // reaches this canvas starts the race.
    ui::Image* tapArea = ui::CreateImage(*tapCanvas, "TapToStart", Place::Fill(), Color::Hex(0x0B1020, 0.35f));
    auto* tapButton = tapArea->gameObject().AddComponent<ui::Button>();
    // With navigation off, direction keys cannot move the focus away from the button, while
    // autoFocus below still gives it the focus to begin with.
    tapButton->navigation.mode = ui::Navigation::Mode::None;
    tapButton->autoFocus = true;
    tapButton->onClick.AddListener([ui] { ui->TapToStart(); });
    ui::Text* tapText = HudText(tapArea->gameObject(), "Text", "TAP TO START", st::hudClock, Place::At({0.5f, 0.28f}, {0, 0}, {1100, 90}));
    tapText->tracking = 0.08f;
    // Keys and pad buttons start the race through the same button; the prompt says so off a touch screen.
    tapArea->gameObject().AddComponent<game::PressAnyKey>()->prompt = tapText;

    // ---- pause panel --------------------------------------------------------------------------
    GameObject* pauseCanvas = ui::CreateCanvas(scene, "Pause", 40);
    // This full-size child is what gets shown and hidden; its canvas stays active. The scrim and
    // the panel are both inside it, so one switch covers the whole modal.
    GameObject* paused = ui::CreateUiObject(*pauseCanvas, "puasedPanel", Place::Fill());
    ui->puasedPanel = paused;
    scrim(*paused);
    ui::Image* pausePanel = ui::CreatePanel(*paused, "Panel", Place::At(kCentre, {0, 0}, {960, 760}));
    pausePanel->shadowColor = Color(0.0f, 0.0f, 0.0f, st::e3.alpha);
    GameObject& pp = pausePanel->gameObject();
    ui::CreateText(pp, "Title", "PAUSED", st::title, Place::At(kTop, {0, -56}, {860, 90}, kTop));
    ui::Button* resume = ui::CreateButton(pp, "ResumeButton", "RESUME", Place::At(kTop, {0, -190}, {640, 120}, kTop), true);
    resume->autoFocus = true;
    resume->onClick.AddListener([ui] { ui->ResumeLevel(); });
    // Two buttons 310 wide, centred at -165 and 165, cover -320 to -10 and 10 to 320. Together
    // with the gap of 20 they line up with the 640 wide RESUME button above.
    ui::Button* restartP = ui::CreateButton(pp, "RestartButton", "RESTART", Place::At(kTop, {-165, -340}, {310, 110}, kTop));
    restartP->onClick.AddListener([ui] { ui->RestLevel(); });
    ui::Button* menuP = ui::CreateButton(pp, "MenuButton", "MENU", Place::At(kTop, {165, -340}, {310, 110}, kTop));
    menuP->onClick.AddListener([ui] { ui->MenuLevel(); });
    // Each toggle is a full row: its name on the left, the switch on the right.
    ui::Toggle* sound = ui::CreateToggle(pp, "SoundToggle", "SOUND", Place::At(kTop, {0, -500}, {640, 80}, kTop), true);
    // The listener drops the new value and passes the toggle itself, so GameUI reads the state
    // from there. It is attached after creation, which means the initial "on" set by CreateToggle
    // is not reported as a change.
    sound->onValueChanged.AddListener([ui, sound](bool) { ui->DisableAudioButton(*sound); });
    ui->audioToggle = sound;
    ui::Toggle* music = ui::CreateToggle(pp, "MusicToggle", "MUSIC", Place::At(kTop, {0, -600}, {640, 80}, kTop), true);
    music->onValueChanged.AddListener([ui, music](bool) { ui->DisableMusicButton(*music); });
    ui->musicToggle = music;
    paused->SetActive(false);

    // ---- results panel --------------------------------------------------------------------------
    GameObject* resultsCanvas = ui::CreateCanvas(scene, "Results", 40);
    GameObject* finish = ui::CreateUiObject(*resultsCanvas, "FinishPanel", Place::Fill());
    ui->FinishPanel = finish;
    scrim(*finish);
    // BuildRaceExtras places its lap card at 480 + 24 from the centre, which is half of this
    // panel's 960 width plus a gap. A new width here needs the same change there.
    ui::Image* resultsPanel = ui::CreatePanel(*finish, "Panel", Place::At(kCentre, {0, 0}, {960, 1040}));
    resultsPanel->shadowColor = Color(0.0f, 0.0f, 0.0f, st::e3.alpha);
    GameObject& rp = resultsPanel->gameObject();
    ui::CreateText(rp, "Title", "RACE RESULTS", st::title, Place::At(kTop, {0, -40}, {860, 90}, kTop));
    // The middle star is larger and starts higher. At 140 wide it covers -70 to 70, leaving 20 to
    // each 120 wide neighbour, whose inner edge is at 90.
    ui->stars.Star1 = star(rp, "Star1", Place::At(kTop, {-150, -150}, {120, 120}, kTop));
    ui->stars.Star2 = star(rp, "Star2", Place::At(kTop, {0, -136}, {140, 140}, kTop));
    ui->stars.Star3 = star(rp, "Star3", Place::At(kTop, {150, -150}, {120, 120}, kTop));
    // The results as a table in the menus' design: a card of rows, names on the left in the
    // caption style, values right-aligned; the times and positions, then the prizes under a rule,
    // then the total in gold. The race controller's own labels (one text per result) sit hidden
    // and ResultsTableView splits each into its row.
    ui::Image* table = ui::CreateImage(rp, "ResultsTable", Place::At(kTop, {0, -292}, {860, 540}, kTop), st::surface2);
    table->shape = ui::ShapeKind::RoundedRect;
    table->cornerRadius = st::radiusButton;
    table->strokeWidth = 2.0f;
    table->strokeColor = st::stroke;
    table->raycastTarget = false;
    GameObject& tb = table->gameObject();
    GameObject* sources = ui::CreateUiObject(rp, "ResultLabels", Place::Fill());
    // On the canvas, which is always active: the rows are filled in the very frame the results
    // show (a component on the panel itself would start a frame later).
    auto* tableView = resultsCanvas->AddComponent<ResultsTableView>();
    // One result row: the hidden source text's name, the visible caption and the GameUI field that
    // will hold the source. A total row also gets more height, a larger bold style and the gold
    // colour.
    struct Line {
        const char* name;
        const char* caption;
        Ref<ui::Text> game::GameUI::*field;
        bool prize;  // below the rule
        bool total;
    };
    // The order matters, since rows are laid out from top to bottom as listed and the rule is
    // drawn once, before the first prize. A plain row placed after a prize would end up below the
    // rule.
    const Line lines[] = {
        {"finishYourTime", "Your Time", &game::GameUI::finishYourTime, false, false},
        {"finishEnemyTime", "Enemy Time", &game::GameUI::finishEnemyTime, false, false},
        {"finishBestTime", "Best Time", &game::GameUI::finishBestTime, false, false},
        {"finishYourRank", "Your Rank", &game::GameUI::finishYourRank, false, false},
        {"finishBestRank", "Best Rank", &game::GameUI::finishBestRank, false, false},
        {"finishLevelBounds", "Level Bounds", &game::GameUI::finishLevelBounds, true, false},
        {"finishRankPrize", "Rank Prize", &game::GameUI::finishRankPrize, true, false},
        {"finishRacePrize", "Race Prize", &game::GameUI::finishRacePrize, true, false},
        {"finishTotalPrize", "Total Prize", &game::GameUI::finishTotalPrize, true, true},
    };
    constexpr float kRowH = 52.0f, kPad = 28.0f;
    // y is the top of the next row and moves down as rows are added. Five plain rows take it from
    // -14 to -274, the rule's space to -292, three prizes to -448, and the total with its extra 10
    // ends at -522, which leaves 18 inside the 540 high table. Another row needs a taller table.
    float y = -14.0f;
    bool ruled = false;
    for (const Line& l : lines) {
        if (l.prize && !ruled) {
            ruled = true;
            ui::Image* rule = ui::CreateImage(tb, "Rule", Place::At(kTop, {0, y - 8.0f}, {860 - 2 * kPad, 2}, kTop), st::stroke);
            rule->raycastTarget = false;
            y -= 18.0f;
        }
        if (l.total) y -= 10.0f;
        const float h = l.total ? 64.0f : kRowH;
        // Size and place do not matter for this text, as it is never drawn: it holds the string
        // that GameUI writes and the table view reads.
        ui->*(l.field) = ui::CreateText(*sources, l.name, "", st::body, Place::At(kTop, {0, 0}, {10, 10}, kTop));
        ui::Text* caption = ui::CreateText(tb, std::string(l.name) + "Caption", l.caption, st::caption,
                                           Place::At(kTopLeft, {kPad, y}, {460, h}, kTopLeft), ui::TextAnchor::MiddleLeft,
                                           l.total ? st::gold : st::text2);
        ui::Text* value = ui::CreateText(tb, std::string(l.name) + "Value", "", l.total ? kTotalLine : st::body,
                                         Place::At(kTopRight, {-kPad, y}, {360, h}, kTopRight), ui::TextAnchor::MiddleRight,
                                         l.total ? st::gold : st::text);
        value->face = ui::FontFace::Bold;
        // Ties the hidden source to the visible pair. All three must exist by now, and the last
        // member starts out empty.
        tableView->rows.push_back({ui->*(l.field), caption, value, {}});
        y -= h;
    }
    // Switching off the parent hides every source label at once. The texts still exist, so the
    // pointers kept in GameUI and in the table rows stay usable.
    sources->SetActive(false);
    // The table ends at 292 + 540 = 832 from the panel's top and the buttons begin at 1040 - 48 -
    // 120 = 872, so 40 units separate them.
    ui::Button* restartR = ui::CreateButton(rp, "RestartButton", "RESTART", Place::At(kBottom, {-180, 48}, {340, 120}, kBottom), true);
    restartR->autoFocus = true;
    restartR->onClick.AddListener([ui] { ui->RestLevel(); });
    ui::Button* menuR = ui::CreateButton(rp, "MenuButton", "MENU", Place::At(kBottom, {180, 48}, {340, 120}, kBottom));
    menuR->onClick.AddListener([ui] { ui->MenuLevel(); });
    finish->SetActive(false);

    // ---- fade and loading bar -----------------------------------------------------------------
    GameObject* fadeCanvas = ui::CreateCanvas(scene, "Fade", 100);
    ui::Image* fade = ui::CreateImage(*fadeCanvas, "FadeBackGround", Place::Fill(), st::bg);
    auto* fadeGroup = fade->gameObject().AddComponent<ui::CanvasGroup>();
    // The fade starts fully transparent yet covers the screen on the topmost canvas. Without
    // blocksRaycasts off, it would take every touch while nothing of it could be seen.
    fadeGroup->alpha = 0.0f;
    fadeGroup->blocksRaycasts = false;
    auto* fadeAnim = fade->gameObject().AddComponent<ui::Animator>();
    fadeAnim->controller = ui::AnimatorController::MakeFade("FadeOut", 1.0f, true);
    ui->FadeBackGround = fadeAnim;
    // The caption and the bar are children of the fade image, so its group's alpha applies to them
    // too: they stay invisible until the fade comes in.
    ui::CreateText(fade->gameObject(), "Loading", "LOADING", st::caption, Place::At({0.5f, 0.3f}, {0, 40}, {640, 40}),
                   ui::TextAnchor::MiddleCenter, st::text2);
    ui::Slider* bar = ui::CreateSlider(fade->gameObject(), "loadingBar", Place::At({0.5f, 0.3f}, {0, 0}, {640, 16}), 0.0f, 1.0f, 0.0f);
    // The bar displays progress and takes no input, so it can be neither dragged nor reached by
    // keyboard or gamepad focus.
    bar->interactable = false;
    bar->navigation.mode = ui::Navigation::Mode::None;
    ui->loadingBar = bar;

    // ---- looks driven from the race state -------------------------------------------------------
    auto* driver = hud->AddComponent<RaceHudDriver>();
    // Filled last because it gathers widgets from several canvases, and startTimeUI is read back
    // from GameUI after being set above. tapControl receives the whole start canvas, not just the
    // button on it.
    driver->gameUI = ui;
    driver->boostFill = boostFill;
    driver->positionText = poses;
    driver->tapText = tapText;
    driver->introCard = intro;
    driver->tapControl = tapCanvas;
    driver->countdownText = ui->startTimeUI;
}

}  // namespace lap::content
