/*
 * Builds the menu's whole user interface once and hands the pieces MainMenu works with to its
 * fields. BuildMenuUi lays out four canvases, stacked by sort order: panels at 0, the money pill
 * at 5, dialogs at 20 and the loading fade at 100. Control then runs from a widget's listener to a
 * MainMenu method, and results come back through the labels, bars and toggles stored in those
 * fields. The order of building matters: settings needs the erase dialog, the main panel reaches
 * the later reward dialog through a shared holder, and the click sounds are attached last to
 * whatever exists by then. Prices and car figures are read while building, so MainMenu must
 * already hold them.
 */
#include "content/menu/MenuUi.h"

#include "content/menu/LevelCards.h"
#include "content/menu/MenuWidgets.h"
#include "content/menu/SwatchPictures.h"
#include "game/menu/CameraAround.h"
#include "content/outreach/Outreach.h"
#include "game/menu/Details.h"
#include "game/menu/DisplaySettings.h"
#include "game/menu/FitFrame.h"
#include "game/menu/MainMenu.h"
#include "game/menu/ModalLayer.h"
#include "game/menu/PaintSwatchView.h"
#include "game/menu/RunButton.h"
#include "game/menu/UpgradeBarView.h"
#include "game/outreach/DeveloperInfo.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/ClipSynth.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiStyle.h"

#include <fmt/format.h>

#include <algorithm>

namespace lap::content {

namespace st = ui::style;
using game::MainMenu;
using ui::Place;

namespace {

// Anchor points as fractions of the parent: x runs from left to right, y from bottom to top. An
// offset from a top anchor therefore needs a negative y to go down into the parent, and one from a
// right anchor a negative x to go left.
constexpr Vector2 kTL{0.0f, 1.0f}, kT{0.5f, 1.0f}, kTR{1.0f, 1.0f};
constexpr Vector2 kL{0.0f, 0.5f}, kC{0.5f, 0.5f}, kR{1.0f, 0.5f};
constexpr Vector2 kBL{0.0f, 0.0f}, kB{0.5f, 0.0f}, kBR{1.0f, 0.0f};

// The unearned star: a dim fill that still reads as a star (filled vs hollow, not colour alone).
constexpr Color kStarUnearned = Color::Hex(0x3A4466);

// Connects a button to a function that receives the menu. The listener keeps a Ref and looks the
// menu up at each click, so a click that finds no menu does nothing. `f` is copied into the
// listener and must not hold references to locals of the build function.
template <typename F>
void onClick(ui::Button* b, MainMenu& m, F f) {
    Ref<MainMenu> menu(&m);
    b->onClick.AddListener([menu, f] {
        if (MainMenu* p = menu.get()) f(*p);
    });
}

// Connects a toggle to a function that receives the menu and the toggle itself. The new value is
// dropped because handlers ask the toggle for its state. The listener runs on a change to off as
// well as to on, so a handler that should act on one of them has to check isOn().
template <typename F>
void onToggle(ui::Toggle* t, MainMenu& m, F f) {
    Ref<MainMenu> menu(&m);
    Ref<ui::Toggle> self(t);
    t->onValueChanged.AddListener([menu, self, f](bool) {
        MainMenu* p = menu.get();
        ui::Toggle* s = self.get();
        if (p != nullptr && s != nullptr) f(*p, *s);
    });
}

// A full-screen panel root with the entrance motion.
GameObject* panelRoot(GameObject& parent, std::string name, float slide = 64.0f) {
    GameObject* p = ui::CreateUiObject(parent, std::move(name), Place::Fill());
    p->AddComponent<ui::CanvasGroup>();
    auto* anim = p->AddComponent<ui::Animator>();
    anim->controller = menu::PanelEntrance(slide);
    // Unscaled time lets the entrance run at normal speed even when the game's time scale is zero.
    anim->updateMode = ui::AnimatorUpdateMode::UnscaledTime;
    return p;
}

// Shorthand for CreateText with the defaults used most in this UI: middle left, in the standard
// text colour. It returns the text so that callers can adjust size, face or fitting afterwards.
ui::Text* label(GameObject& parent, std::string name, std::string text, const st::TypeRole& role, const Place& place,
                ui::TextAnchor align = ui::TextAnchor::MiddleLeft, Color color = st::text) {
    return ui::CreateText(parent, std::move(name), std::move(text), role, place, align, color);
}

// Finds a button's caption by the child name "Text". The result is null when there is no such
// child or it carries no Text, so callers test it before styling.
ui::Text* buttonText(ui::Button* b) {
    Transform* t = b->transform().Find("Text");
    return t != nullptr ? t->gameObject().GetComponent<ui::Text>() : nullptr;
}

// A back button in the bottom left corner, the same size and place on each panel that uses it. It
// carries a RunButton but no action of its own: the caller must connect the click.
ui::Button* backButton(GameObject& parent, std::string name, std::string text = "BACK") {
    ui::Button* b = ui::CreateButton(parent, std::move(name), "\u2039  " + text, Place::At(kBL, {96, 64}, {280, 96}));
    b->gameObject().AddComponent<game::RunButton>();
    return b;
}

// A segmented control row: `labels` as toggles of one group, each `w` wide.
std::vector<ui::Toggle*> segments(GameObject& parent, const std::vector<std::pair<std::string, std::string>>& names,
                                  const Place& place, int labelSize) {
    // Splits the row evenly after taking out the gaps. Three segments in 660 units get (660 - 2 *
    // 8) / 3 = 214.67 each, so the second starts at 222.67. `names` must hold at least one entry,
    // since the width is divided by its size.
    GameObject* row = ui::CreateUiObject(parent, "Segments", place);
    auto* group = row->AddComponent<ui::ToggleGroup>();
    std::vector<ui::Toggle*> out;
    const float gap = 8.0f;
    const float w = (place.size.x - gap * static_cast<float>(names.size() - 1)) / static_cast<float>(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        Place p = Place::At(kL, {static_cast<float>(i) * (w + gap), 0}, {w, place.size.y});
        // Each segment starts switched off and joins the row's group. The caller, or the menu
        // through its stored fields, decides which one is on.
        ui::Toggle* t = ui::CreateSegment(*row, names[i].first, names[i].second, p, false, group);
        menu::SetLabelSize(t->gameObject(), labelSize);
        out.push_back(t);
    }
    // The toggles come back in the order of `names`, and callers rely on that when they assign
    // them by index.
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Main panel: wordmark, the three big actions, the round link buttons.

void buildMainPanel(GameObject& panels, MainMenu& m, const std::shared_ptr<Ref<GameObject>>& rewards) {
    // The slide distance is negative here, opposite in sign to the default that the garage and
    // level panels use. `rewards` is still empty at this point, so it may be read in a click but
    // not while building.
    GameObject* p = panelRoot(panels, "MainMenuPanel", -64.0f);
    m.GamePanels.MainMenu = p;

    ui::Text* word = label(*p, "Wordmark", "LAPLINE", st::display, Place::At(kTL, {88, -56}, {1000, 200}, {0, 1}));
    word->fontSize = 168;
    word->outlineWidth = st::textOutlineWidth;
    word->shadowColor = Color(0.0f, 0.0f, 0.0f, 0.5f);
    ui::Image* bar = ui::CreateImage(*p, "WordmarkBar", Place::At(kTL, {100, -262}, {240, 10}, {0, 1}), st::accent);
    bar->shape = ui::ShapeKind::RoundedRect;
    bar->cornerRadius = 5.0f;
    // Decoration that takes no presses, so a drag that starts on it can reach the turning area
    // behind the panels.
    bar->raycastTarget = false;
    // The tagline continues the accent bar: the bar spans x 100 to 340 and the tagline starts at
    // 360. Their middles lie at -267 and -268, so they read as one line; move them together.
    menu::Caption(*p, "Tagline", "STREET CIRCUIT RACING", Place::At(kTL, {360, -248}, {700, 40}, {0, 1}));

    struct Action {
        const char* name;
        const char* text;
        bool primary;
        float height;
    };
    const Action actions[] = {
        {"RaceButton", "RACE", true, 128},
        {"GarageButton", "GARAGE", false, 108},
        {"SettingsButton", "SETTINGS", false, 108},
    };
    // The actions stand on the right, where the garage's card goes: the car keeps the left.
    float y = 96.0f;
    // The buttons are kept by index because focus, font size and click handlers are set after the
    // loop: 0 is race, 1 garage, 2 settings, in the order of `actions`.
    ui::Button* buttons[3] = {};
    for (int i = 0; i < 3; ++i) {
        const Action& a = actions[i];
        buttons[i] = ui::CreateButton(*p, a.name, a.text, Place::At(kR, {-96, y}, {600, a.height}, {1, 1}), a.primary);
        // Steps down by the button's own height plus a gap of 24. The tops land at 96, -56 and
        // -188, and y is left at -320, where the row with the free coins and the promotion goes.
        y -= a.height + 24.0f;
    }
    buttons[0]->autoFocus = true;
    if (ui::Text* t = buttonText(buttons[0])) t->fontSize = 56;

    // Free coins (the reward panel) and the promotion button share a row under the actions.
    ui::Button* coins = ui::CreateButton(*p, "FreeCoinsButton", "FREE COINS", Place::At(kR, {-408, y}, {288, 96}, {1, 1}));
    if (auto* bg = coins->GetComponent<ui::Image>()) {
        bg->strokeWidth = 3.0f;
        bg->strokeColor = st::gold;
    }
    if (ui::Text* t = buttonText(coins)) {
        t->fontSize = 26;
        t->color = st::gold;
        // The first inset of 64 keeps the caption clear of the coin, which covers 20 to 60 from
        // the button's left edge.
        t->rectTransform()->SetStretch(64, 8, 12, 8);
    }
    menu::CoinIcon(coins->gameObject(), "Coin", Place::At(kL, {20, 0}, {40, 40}, {0, 0.5f}));
    // The holder is captured rather than its present content. BuildMenuUi fills it once the reward
    // dialog exists, and the click reads it then; a plain Ref copied here would stay empty.
    coins->onClick.AddListener([rewards] {
        if (GameObject* d = rewards->get()) d->SetActive(true);
    });
    // Two buttons of 288 with a gap of 24 make 600, the width of the actions above. That is why
    // the coins button sits at -408: 96 + 288 + 24 from the right edge.
    outreach::BuildPromotionButton(*p, Place::At(kR, {-96, y}, {288, 96}, {1, 1}));
    // Reaches into the promotion button by the names of its children. If either name changes, the
    // lookup finds nothing and the caption keeps its own font size.
    if (Transform* label = p->transform().Find("DownloadButton/publisherText"))
        if (auto* t = label->gameObject().GetComponent<ui::Text>()) t->fontSize = 26;
    onClick(buttons[0], m, [](MainMenu& mm) { mm.CurrentPanel(static_cast<int>(MainMenu::ePanels::LevelsPan)); });
    // The panel is switched first and the upgrade buttons are refreshed after it, so the garage
    // opens with figures for the car on display.
    onClick(buttons[1], m, [](MainMenu& mm) {
        mm.CurrentPanel(static_cast<int>(MainMenu::ePanels::CarGaragePan));
        mm.UpgradeText();
    });
    // Settings takes two calls, one for the current panel and one for the settings panel itself.
    // The close button undoes both.
    onClick(buttons[2], m, [](MainMenu& mm) {
        mm.CurrentPanel(static_cast<int>(MainMenu::ePanels::SettingsPan));
        mm.SettingActive(true);
    });

    // The round link buttons along the bottom.
    struct Link {
        const char* name;
        const char* glyph;
        const char* caption;
        // A pointer to the MainMenu method the button runs. One loop can then build and connect
        // the whole row; a new link needs just one more entry with a method that takes no
        // arguments.
        void (MainMenu::*op)();
    };
    const Link links[] = {
        {"RateButton", "\u2605", "RATE", &MainMenu::ClickRateButton},
        {"MoreButton", "\u2630", "GAMES", &MainMenu::ClickMoreButton},
        {"AchievementsButton", "\u265B", "TROPHIES", &MainMenu::ClickAchievement},
        {"LeaderboardButton", "\u2261", "RANKING", &MainMenu::ClickLeaderboard},
        {"ShareButton", "\u2197", "SHARE", &MainMenu::ShareOnFacebook},
        {"ExitButton", "\u2715", "EXIT", &MainMenu::ClickExitButton},
    };
    // Buttons of 104 stand 168 apart, which leaves 64 between them. The sixth starts at 96 + 5 *
    // 168 = 936 and ends at 1040, clear of the actions, which begin at 1920 - 96 - 600 = 1224 in
    // the design frame.
    float x = 96.0f;
    for (const Link& l : links) {
        ui::Button* b = menu::IconButton(*p, l.name, l.glyph, l.caption, Place::At(kBL, {x, 56}, {104, 150}, {0, 0}));
        // Copied out of the table so that the listener holds the method pointer itself. `l` refers
        // to a local array that is gone by the time the button is clicked.
        const auto op = l.op;
        onClick(b, m, [op](MainMenu& mm) { (mm.*op)(); });
        x += 168.0f;
    }
}

// ---------------------------------------------------------------------------------------------------
// Garage: arrows around the car, the card on the right (caption, stats, sale or upgrades and paint).

void buildGarage(GameObject& panels, MainMenu& m, const GarageStage& stage) {
    GameObject* p = panelRoot(panels, "CarGaragePanel");
    m.GamePanels.CarGarage = p;

    // The two arrows are anchored to opposite sides. The next arrow's offset of -816 comes from
    // the card: the card's left edge is at -(48 + 728) = -776, and 40 more is the gap. A wider
    // card needs a new offset here.
    ui::Button* back = menu::IconButton(*p, "BackCarButton", "\u25C0", "", Place::At(kL, {72, 40}, {120, 120}));
    // The next arrow keeps to the left of the card, whatever the screen's shape.
    ui::Button* next = menu::IconButton(*p, "NextCarButton", "\u25B6", "", Place::At(kR, {-816, 40}, {120, 120}, {1, 0.5f}));
    next->autoFocus = true;
    // Browsing also refreshes the upgrade buttons for the car shown.
    onClick(back, m, [](MainMenu& mm) {
        mm.BackCar();
        mm.UpgradeText();
    });
    onClick(next, m, [](MainMenu& mm) {
        mm.NextCar();
        mm.UpgradeText();
    });
    ui::Button* leave = backButton(*p, "GarageBackButton");
    onClick(leave, m, [](MainMenu& mm) { mm.CurrentPanel(static_cast<int>(MainMenu::ePanels::MenuPan)); });

    // The card.
    ui::Image* card = ui::CreatePanel(*p, "GarageCard", Place::At(kR, {-48, -36}, {728, 888}, {1, 0.5f}),
                                      Color(st::surface.r, st::surface.g, st::surface.b, 0.94f));
    // An outline sets the card off from the 3D garage that shows around it and faintly through its
    // 94% opaque fill.
    card->strokeWidth = 2.0f;
    card->strokeColor = st::stroke;
    GameObject& c = card->gameObject();
    const float pad = st::panelPadding;
    // The usable width inside the card. The 728 repeats the width given to CreatePanel above, so
    // change both together or right-aligned items drift from the card's edge.
    const float inner = 728.0f - 2.0f * pad;

    // The name starts empty and is the menu's to fill. A long one shrinks to fit from 64 down to
    // 44 at the smallest, so it keeps to its one line of the card.
    m.carNameText = label(c, "CarName", "", st::title, Place::At(kTL, {pad, -32}, {inner, 80}, {0, 1}));
    m.carNameText->fontSize = 64;
    m.carNameText->bestFit = true;
    m.carNameText->minFontSize = 44;
    m.carPriceText = label(c, "CarPrice", "", st::body, Place::At(kTL, {pad, -108}, {inner, 44}, {0, 1}), ui::TextAnchor::MiddleLeft, st::gold);

    // Stat bars with their figures beside them. With measured figures the bars run 0..1 over
    // the whole garage (MainMenu maps them); a garage without them keeps the display formula's
    // range, where the best car fills about 90%.
    bool measured = false;
    // The small starting values keep the ranges above zero when the garage has no cars, so the
    // bars do not get an empty range.
    float maxSpeed = 0.01f, maxBraking = 0.01f, maxSteering = 0.01f;
    for (size_t i = 0; i < stage.cars.size(); ++i) {
        const GarageCar& car = stage.cars[i];
        // The same scale as the display formula: plus 5, then divided by 100, or by 50 for
        // steering. If the best car has maxSpeed 175, this gives 1.8 and the bar's range becomes
        // 1.8 / 0.9 = 2.0, so that car reaches 90%.
        maxSpeed = std::max(maxSpeed, (car.stats.maxSpeed + 5.0f) / 100.0f);
        maxBraking = std::max(maxBraking, (car.stats.braking + 5.0f) / 100.0f);
        maxSteering = std::max(maxSteering, (car.stats.steering + 5.0f) / 50.0f);
        // One measured car is enough to switch the whole garage to the 0..1 bars. The index check
        // allows for carSettings being shorter than the stage's list. carSettings has to be filled
        // before the UI is built, because the choice is made here once.
        if (i < m.carSettings.size() && m.carSettings[i].CarPower.figures.measured) measured = true;
    }
    struct Stat {
        const char* name;
        const char* text;
        float max;
        // Pointers to the menu's fields, so the loop can store each bar and its figure in the
        // right place without naming them one by one.
        Ref<ui::Slider> MainMenu::*field;
        Ref<ui::Text> MainMenu::*figure;
    };
    const Stat stats[] = {
        {"maxSpeedSlider", "TOP SPEED", maxSpeed, &MainMenu::maxSpeedSlider, &MainMenu::maxSpeedText},
        {"accelerationSlider", "ACCELERATION", 1.0f, &MainMenu::accelerationSlider, &MainMenu::accelerationText},
        {"brakingSlider", "BRAKING", maxBraking, &MainMenu::brakingSlider, &MainMenu::brakingText},
        {"nitroSlider", "HANDLING", maxSteering, &MainMenu::nitroSlider, &MainMenu::steeringText},
    };
    // Widths of the caption and figure columns; the bar takes what is left between them.
    constexpr float kCaptionW = 224.0f, kFigureW = 164.0f;
    float y = -160.0f;
    // y moves at the end of the body, so a skipped row leaves no hole. With four rows the tops are
    // -160, -198, -236 and -274; without acceleration the last is at -236. The skipped row's two
    // fields in the menu are left unset.
    for (const Stat& s : stats) {
        // Without measured figures there is nothing to show for acceleration.
        if (!measured && s.field == &MainMenu::accelerationSlider) continue;
        ui::Text* caption = menu::Caption(c, std::string(s.name) + "Label", s.text, Place::At(kTL, {pad, y}, {kCaptionW, 34}, {0, 1}));
        caption->bestFit = true;
        caption->minFontSize = 22;
        // The bar is 14 high in a row of 34, so it is lowered by 10 to sit in the middle. It
        // starts 8 after the caption and ends 16 before the figure: 224 + 8 + (inner - 412) =
        // inner - 180, while the figure begins at inner - 164.
        m.*s.field = menu::DisplayBar(c, s.name, Place::At(kTL, {pad + kCaptionW + 8, y - 10}, {inner - kCaptionW - kFigureW - 24, 14}, {0, 1}),
                                      0.0f, measured ? 1.0f : s.max / 0.9f, st::info);
        ui::Text* figure = label(c, std::string(s.name) + "Figure", "", st::body,
                                 Place::At(kTR, {-pad, y}, {kFigureW, 34}, {1, 1}), ui::TextAnchor::MiddleRight, st::text);
        figure->fontSize = 30;
        figure->bestFit = true;
        figure->minFontSize = 22;
        m.*s.figure = figure;
        y -= 38.0f;
    }

    // Sale group: shown for a car not owned yet.
    GameObject* sale = ui::CreateUiObject(c, "NewCar", Place::Fill(pad, 40, pad, 324));
    // The group leaves the top 324 units of the card free for the name, price and stats. The
    // lowest stat row ends at -274 - 34 = -308, so a fifth row of 38 would run into the group.
    m.GamePanels.NewCar = sale;
    menu::Caption(*sale, "NewCarCaption", "NOT IN YOUR GARAGE YET", Place::At(kTL, {0, -16}, {inner, 40}, {0, 1}));
    label(*sale, "NewCarHint", "Buy it to race it, upgrade it and give it a new look.", st::body,
          Place::At(kTL, {0, -64}, {inner, 100}, {0, 1}), ui::TextAnchor::UpperLeft, st::text2)
        ->fontSize = 32;
    ui::Button* buy = ui::CreateButton(*sale, "BuyCarButton", "BUY CAR", Place::At(kB, {0, 0}, {inner, 112}), true);
    // The refresh comes after the purchase so that the upgrade buttons reflect its outcome,
    // whether or not the car was bought.
    onClick(buy, m, [](MainMenu& mm) {
        mm.BuyCar();
        mm.UpgradeText();
    });
    // The sale and upgrade groups cover nearly the same area of the card, so showing both would
    // draw one over the other. The sale starts hidden and the upgrade group starts visible.
    sale->SetActive(false);

    // Upgrade group: tabs for performance and paint.
    GameObject* upgrades = ui::CreateUiObject(c, "UpgradeCar", Place::Fill(pad, 40, pad, 324));
    m.GamePanels.UpgradeCar = upgrades;
    // The tabs take the top 64 units of the group; both tab panels below leave 84 free, which
    // gives a gap of 20.
    auto tabs = segments(*upgrades, {{"UpgradeTab", "UPGRADE"}, {"PaintTab", "PAINT"}},
                         Place::At(kTL, {0, 0}, {inner, 64}, {0, 1}), 30);
    GameObject* perf = ui::CreateUiObject(*upgrades, "UpgradeTabPanel", Place::Fill(0, 0, 0, 84));
    GameObject* paint = ui::CreateUiObject(*upgrades, "PaintTabPanel", Place::Fill(0, 0, 0, 84));
    {
        // Each tab shows or hides just its own panel. The toggle group does the rest: choosing one
        // tab turns the other off, and that change hides the other panel.
        Ref<GameObject> perfRef(perf), paintRef(paint);
        tabs[0]->onValueChanged.AddListener([perfRef](bool on) {
            if (GameObject* g = perfRef.get()) g->SetActive(on);
        });
        tabs[1]->onValueChanged.AddListener([paintRef](bool on) {
            if (GameObject* g = paintRef.get()) g->SetActive(on);
        });
        // The first tab is set without notifying its listeners, so no panel is switched by it. The
        // paint panel is therefore hidden by hand to match the tabs.
        tabs[0]->SetIsOnWithoutNotify(true);
        paint->SetActive(false);
    }

    // Performance rows: name, price, five-level bar, buy button.
    struct Row {
        // Part of the object names: "Speed" gives "SpeedRow", "SpeedUpgradeSlider" and "BuySpeed".
        // Scripts and tests look buttons up by such names, so changing a key breaks those lookups.
        const char* key;
        const char* text;
        // Copied from upgradePrices when the table is made and turned into text once. A later
        // change to the menu's prices does not reach the label.
        int price;
        Ref<ui::Slider> MainMenu::*slider;
        Ref<ui::Button> MainMenu::*button;
        void (MainMenu::*op)(ui::Slider&);
    };
    const Row rows[] = {
        {"Speed", "ENGINE", m.upgradePrices.speed, &MainMenu::SpeedUpgradeSlider, &MainMenu::buySpeed, &MainMenu::SpeedUpgrade},
        {"Braking", "BRAKES", m.upgradePrices.braking, &MainMenu::BrakingUpgradeSlider, &MainMenu::buyBraking, &MainMenu::BrakingUpgrade},
        {"Steering", "HANDLING", m.upgradePrices.steering, &MainMenu::SteeringUpgradeSlider, &MainMenu::buySteering, &MainMenu::SteeringUpgrade},
    };
    // Reuses the y of the stat rows, now measured from the top of the performance tab. The rows
    // start at -8, -148 and -288, each 116 high with 24 between them, and end at -404 in a tab 440
    // high.
    y = -8.0f;
    for (const Row& r : rows) {
        GameObject* row = ui::CreateUiObject(*perf, std::string(r.key) + "Row", Place::At(kTL, {0, y}, {inner, 116}, {0, 1}));
        label(*row, "Name", r.text, st::caption, Place::At(kTL, {0, 0}, {300, 40}, {0, 1}), ui::TextAnchor::MiddleLeft, st::text);
        // The bar is 220 narrower than the row: 196 for the buy button and 24 of space. The final
        // 5 divides it into the upgrade levels.
        ui::Slider* level = menu::DisplayBar(*row, std::string(r.key) + "UpgradeSlider",
                                             Place::At(kBL, {0, 18}, {inner - 220, 22}, {0, 0}), 0.0f, 1.0f, st::accent, 5);
        m.*r.slider = level;
        // The button's own caption is empty because its face is built below from two separate
        // objects, the price tag and the MAX label.
        ui::Button* b = ui::CreateButton(*row, std::string("Buy") + r.key, "", Place::At(kR, {0, -6}, {196, 96}, {1, 0.5f}), true);
        m.*r.button = b;
        GameObject* tag = ui::CreateUiObject(b->gameObject(), "PriceTag", Place::Fill());
        menu::CoinIcon(*tag, "Coin", Place::At(kL, {22, 0}, {36, 36}, {0, 0.5f}));
        label(*tag, "Price", std::to_string(r.price), st::buttonLabel, Place::Fill(66, 0, 12, 0), ui::TextAnchor::MiddleLeft,
              st::onAccent)
            ->fontSize = 34;
        GameObject* max = &label(b->gameObject(), "Max", "MAX", st::buttonLabel, Place::Fill(), ui::TextAnchor::MiddleCenter,
                                 st::text3)
                               ->gameObject();
        // Both faces fill the same button, so one has to be hidden. A new row begins with the
        // price; UpgradeBarView holds both objects along with the level bar.
        max->SetActive(false);
        auto* view = row->AddComponent<game::UpgradeBarView>();
        view->level = level;
        view->maxBadge = max;
        view->priceTag = tag;
        const auto op = r.op;
        const auto field = r.slider;
        // The slider is looked up through the menu's field at click time, and the upgrade method
        // gets it by reference. Without a slider the click does nothing.
        onClick(b, m, [op, field](MainMenu& mm) {
            if (ui::Slider* s = (mm.*field).get()) (mm.*op)(*s);
        });
        y -= 140.0f;
    }

    // Paint shop: three body designs, six wheel designs, the price of the pair on display, buy.
    menu::Caption(*paint, "BodyCaption", "BODY", Place::At(kTL, {0, 0}, {200, 32}, {0, 1}));
    // The caption is empty at first and shares the line with "BODY": that one keeps to the left,
    // this one is anchored and aligned to the right.
    m.customizePanel.carName = menu::Caption(*paint, "PaintCarName", "", Place::At(kTR, {0, 0}, {400, 32}, {1, 1}),
                                             ui::TextAnchor::MiddleRight);
    m.customizePanel.carName->color = st::text3;
    // Gives the starting picture of design `k`. It walks the cars in order and takes the first
    // that has such a texture, so a car without Details or with a shorter list is passed over. If
    // none has one, a plain 4 x 4 image keeps the swatch from being empty.
    const auto picture = [&](bool body, int k) -> ImagePtr {
        // The first car's designs to begin with; PaintSwatchView shows the designs of the car on
        // display from the first frame on.
        for (const GarageCar& car : stage.cars) {
            const auto* d = car.model->GetComponent<game::Details>();
            if (d == nullptr) continue;
            const auto& list = body ? d->bodyTextures : d->tireTextures;
            if (k < static_cast<int>(list.size()) && list[static_cast<size_t>(k)].mTexture)
                return menu::SwatchPicture(list[static_cast<size_t>(k)].mTexture->image, !body);
        }
        return std::make_shared<Image>(4, 4, Color::Hex(0x7D88A8));
    };
    auto* swatches = paint->AddComponent<game::PaintSwatchView>();
    // The view gets the menu and the same SwatchPicture function used for the starting pictures,
    // so a swatch keeps its look when the car changes. Mind the flag: this function is told
    // whether it is a wheel, while `picture` above is told whether it is a body.
    swatches->menu = &m;
    swatches->picture = [](const ImagePtr& tex, bool wheel) { return menu::SwatchPicture(tex, wheel); };
    // The image a swatch shows is the button's target graphic. The cast gives an empty Ref if that
    // graphic is some other kind, so the view has to allow for a missing image.
    const auto pictureOf = [](ui::Button* b) { return Ref<ui::Image>(dynamic_cast<ui::Image*>(b->targetGraphic.get())); };
    // The menu has separate numbered fields, not arrays. These tables map the loop index to them,
    // so their order must follow the design index: entry 0 is body1.
    Ref<ui::Button>* bodyButtons[3] = {&m.customizePanel.body1, &m.customizePanel.body2, &m.customizePanel.body3};
    Ref<GameObject>* bodyLocks[3] = {&m.customizePanel.body1_lock, &m.customizePanel.body2_lock, &m.customizePanel.body3_lock};
    for (int k = 0; k < 3; ++k) {
        // Object names count from 1 and designs from 0: "body1" is design 0 and calls
        // ChangeBodyText(0). Swatches 116 wide stand 140 apart, a gap of 24.
        menu::Swatch s = menu::SwatchButton(*paint, fmt::format("body{}", k + 1), picture(true, k),
                                            Place::At(kTL, {static_cast<float>(k) * 140.0f, -40}, {116, 142}, {0, 1}), 100.0f);
        *bodyButtons[k] = s.button;
        *bodyLocks[k] = s.lock;
        swatches->body[static_cast<size_t>(k)] = pictureOf(s.button);
        onClick(s.button, m, [k](MainMenu& mm) { mm.ChangeBodyText(k); });
    }
    menu::Caption(*paint, "TireCaption", "WHEELS", Place::At(kTL, {0, -190}, {inner, 32}, {0, 1}));
    // The same mapping for the wheels, design 0 being tire1. Buttons and padlocks need the same
    // order, or a lock would show on the wrong swatch.
    Ref<ui::Button>* tireButtons[6] = {&m.customizePanel.tire1, &m.customizePanel.tire2, &m.customizePanel.tire3,
                                       &m.customizePanel.tire4, &m.customizePanel.tire5, &m.customizePanel.tire6};
    Ref<GameObject>* tireLocks[6] = {&m.customizePanel.tire1_lock, &m.customizePanel.tire2_lock, &m.customizePanel.tire3_lock,
                                     &m.customizePanel.tire4_lock, &m.customizePanel.tire5_lock, &m.customizePanel.tire6_lock};
    // Six swatches, 90 wide and 104 apart, so the last one ends at 5 * 104 + 90 = 610.
    for (int k = 0; k < 6; ++k) {
        menu::Swatch s = menu::SwatchButton(*paint, fmt::format("tire{}", k + 1), picture(false, k),
                                            Place::At(kTL, {static_cast<float>(k) * 104.0f, -228}, {90, 118}, {0, 1}), 76.0f);
        *tireButtons[k] = s.button;
        *tireLocks[k] = s.lock;
        swatches->tire[static_cast<size_t>(k)] = pictureOf(s.button);
        onClick(s.button, m, [k](MainMenu& mm) { mm.ChangeTireText(k); });
    }
    // The row is fixed to the bottom of the tab. The tab is 888 - 40 - 324 - 84 = 440 high, so the
    // row begins at -356, while the wheels end at -228 - 118 = -346. That leaves 10 units, so
    // little can be added above.
    GameObject* buyRow = ui::CreateUiObject(*paint, "PaintBuyRow", Place::At(kBL, {0, 0}, {inner, 84}, {0, 0}));
    menu::CoinIcon(*buyRow, "Coin", Place::At(kL, {0, 0}, {44, 44}, {0, 0.5f}));
    // Shows the price of the chosen pair; "0" stands until the menu writes one.
    m.customizePanel.buybuttonTxt = label(*buyRow, "buybuttonTxt", "0", st::hudClock, Place::At(kL, {56, 0}, {260, 72}, {0, 0.5f}),
                                          ui::TextAnchor::MiddleLeft, st::gold);
    m.customizePanel.buybuttonTxt->fontSize = 56;
    ui::Button* buyPaint = ui::CreateButton(*buyRow, "BuyPaintButton", "BUY PAINT", Place::At(kR, {0, 0}, {300, 84}, {1, 0.5f}), true);
    menu::SetLabelSize(buyPaint->gameObject(), 36);
    onClick(buyPaint, m, [](MainMenu& mm) { mm.BuyCustomization(); });
    m.customizePanel.buyButton = buyPaint;
}

// ---------------------------------------------------------------------------------------------------
// Level list: a 3 x 3 grid of track cards, the difficulty control and the race button.

void buildLevels(GameObject& panels, MainMenu& m) {
    // The cards are made from LevelCards() and registered with the menu in level order, so a
    // level's number is its index in the cards, in levelSettings and in the object names.
    GameObject* p = panelRoot(panels, "LevelChooserPanel");
    m.GamePanels.LevelChooser = p;
    ui::Image* scrim = ui::CreateImage(*p, "Scrim", Place::Fill(), Color::Hex(0x0B1020, 0.78f));
    // The scrim thins from 78% to 55% opacity across its gradient, which dims the garage behind
    // the cards without hiding it.
    scrim->useGradient = true;
    scrim->gradientColor = Color::Hex(0x0B1020, 0.55f);
    label(*p, "Title", "CHOOSE A TRACK", st::title, Place::At(kTL, {96, -48}, {1000, 96}, {0, 1}));

    const std::vector<LevelCard>& cards = LevelCards();
    const Vector2 cardSize{448.0f, 216.0f};
    const float gap = 28.0f;
    // 3 * 448 + 2 * 28 = 1400 wide, and by the same sum 704 high. Placed 156 below the top, the
    // grid ends at 860 of 1080 and leaves 220 for the difficulty row and the race button.
    const float gridW = 3.0f * cardSize.x + 2.0f * gap;
    GameObject* grid = ui::CreateUiObject(*p, "Grid", Place::At(kT, {0, -156}, {gridW, 3.0f * cardSize.y + 2.0f * gap}, {0.5f, 1}));
    // Entries are appended in the loop and found by level number, so the list has to start empty;
    // anything left in it would shift every index.
    m.levelSettings.clear();
    for (int i = 0; i < kLevelCount; ++i) {
        const LevelCard& info = cards[static_cast<size_t>(i)];
        // Column from the remainder, row from the quotient. Level 5 gives column 2 and row 1: x =
        // 2 * 476 = 952, y = -1 * 244 = -244.
        const float x = static_cast<float>(i % 3) * (cardSize.x + gap);
        const float y = -static_cast<float>(i / 3) * (cardSize.y + gap);
        GameObject* cardObj = ui::CreateUiObject(*grid, fmt::format("Level{}", i), Place::At(kTL, {x, y}, cardSize, {0, 1}));
        ui::Image* thumb = cardObj->AddComponent<ui::Image>();
        thumb->sprite = ui::Sprite::Create(info.thumbnail);
        thumb->shape = ui::ShapeKind::RoundedRect;
        thumb->cornerRadius = 20.0f;
        thumb->shadowColor = Color(0.0f, 0.0f, 0.0f, st::e1.alpha);
        thumb->shadowOffset = {0.0f, -st::e1.offsetY};
        thumb->shadowBlur = st::e1.blur;
        auto* button = cardObj->AddComponent<ui::Button>();
        // The whole thumbnail is the button. The plate, badge and veil on top of it take no
        // presses, so a press on them reaches the card.
        button->targetGraphic = Ref<ui::Graphic>(thumb);
        // `i` is captured by value: each card keeps its own level number after the loop has moved
        // on.
        onClick(button, m, [i](MainMenu& mm) { mm.currentLevel(i); });

        // Name plate along the bottom: number, name, best time, stars.
        ui::Image* plate = ui::CreateImage(*cardObj, "Plate", Place::At(kB, {0, 0}, {cardSize.x, 82}, {0.5f, 0}),
                                           Color::Hex(0x0B1020, 0.80f));
        plate->shape = ui::ShapeKind::RoundedRect;
        plate->cornerRadius = 20.0f;
        plate->raycastTarget = false;
        // Index 8 is the exception among the levels: its badge says FREE and is wider to hold the
        // word, and its result line speaks of air time where the others speak of a best time. The
        // rest show their index plus one.
        const std::string number = i == 8 ? "FREE" : std::to_string(i + 1);
        ui::Image* badge = ui::CreateImage(*cardObj, "Badge", Place::At(kTL, {14, -14}, {i == 8 ? 96.0f : 56.0f, 48}, {0, 1}),
                                           info.accent);
        badge->shape = ui::ShapeKind::RoundedRect;
        badge->cornerRadius = 12.0f;
        badge->raycastTarget = false;
        label(badge->gameObject(), "Number", number, st::caption, Place::Fill(), ui::TextAnchor::MiddleCenter, Color::white())
            ->outlineWidth = 2.0f;
        // The name gets 448 - 190 = 258 units and ends at 276. The leftmost star begins at 310, so
        // a long name shrinks, down to size 22, before it can reach the stars.
        ui::Text* name = label(plate->gameObject(), "Name", info.name, st::body, Place::At(kTL, {18, -6}, {cardSize.x - 190, 42}, {0, 1}));
        name->face = ui::FontFace::Bold;
        name->fontSize = 34;
        name->bestFit = true;
        name->minFontSize = 22;
        ui::Text* best = label(plate->gameObject(), "BestTime", i == 8 ? "Score air time" : "No time yet", st::caption,
                               Place::At(kBL, {18, 6}, {cardSize.x - 40, 34}, {0, 0}), ui::TextAnchor::MiddleLeft, st::text2);
        best->fontSize = 26;
        // The caption role is turned back to normal case for this line, so the result text reads
        // as written.
        best->upperCase = false;
        MainMenu::LevelSetting entry;
        entry.panel = button;
        entry.bestTime = best;
        ui::Image* starImgs[3] = {};
        // Placed from the right edge so that star 1 is leftmost: the right edges are at -100, -58
        // and -16 for k = 0, 1 and 2. They start in the unearned colour.
        for (int k = 0; k < 3; ++k)
            starImgs[k] = menu::StarIcon(plate->gameObject(), fmt::format("Star{}", k + 1),
                                         Place::At(kTR, {-16.0f - static_cast<float>(2 - k) * 42.0f, -8}, {38, 38}, {1, 1}),
                                         kStarUnearned);
        entry.stars.Star1 = starImgs[0];
        entry.stars.Star2 = starImgs[1];
        entry.stars.Star3 = starImgs[2];

        // Lock: a dark veil with the padlock and the unlock rule in words.
        ui::Image* veil = ui::CreateImage(*cardObj, "Lock", Place::Fill(), Color::Hex(0x05070F, 0.62f));
        veil->shape = ui::ShapeKind::RoundedRect;
        veil->cornerRadius = 20.0f;
        // The veil lets presses through, so a locked card can still be picked. The notice above
        // the race button answers a try to race it.
        veil->raycastTarget = false;
        menu::LockIcon(veil->gameObject(), "Padlock", Place::At(kC, {0, 46}, {48, 60}));
        // The rule names the card before this one. The first card has none before it and would
        // index -1, so it gets a plain word.
        const std::string rule = i == 0 ? "LOCKED" : fmt::format("2 STARS ON {} TO UNLOCK", cards[static_cast<size_t>(i - 1)].name);
        ui::Text* ruleText = menu::Caption(veil->gameObject(), "Rule", rule, Place::At(kC, {0, -12}, {cardSize.x - 32, 40}),
                                           ui::TextAnchor::MiddleCenter);
        ruleText->fontSize = 22;
        ruleText->bestFit = true;
        ruleText->minFontSize = 15;
        // One line, shrunk to fit: the longest rule wrapped onto the track's name below it.
        ruleText->horizontalOverflow = ui::HorizontalWrapMode::Overflow;
        ruleText->color = st::text;
        // The menu receives the veil, with its padlock and rule text as children, so switching
        // this one object covers the whole lock.
        entry.lockImage = veil;
        entry.unlockRule = rule;
        // The entry is added after it is complete, because the list stores a copy: later changes
        // to `entry` would not reach the menu.
        m.levelSettings.push_back(entry);
    }

    // Difficulty and the race button.
    menu::Caption(*p, "DifficultyCaption", "DIFFICULTY", Place::At(kB, {-330, 152}, {660, 36}, {0, 0}));
    auto modes = segments(*p, {{"Easy", "EASY"}, {"Medium", "MEDIUM"}, {"Hard", "HARD"}},
                          Place::At(kB, {0, 56}, {660, 88}, {0.5f, 0}), 32);
    // Stored for the menu, which can then show the current difficulty. All three segments are
    // created switched off.
    m.Easy = modes[0];
    m.Medium = modes[1];
    m.Hard = modes[2];
    onToggle(modes[0], m, [](MainMenu& mm, ui::Toggle& t) { mm.GameModeEasy(t); });
    onToggle(modes[1], m, [](MainMenu& mm, ui::Toggle& t) { mm.GameModeMedium(t); });
    onToggle(modes[2], m, [](MainMenu& mm, ui::Toggle& t) { mm.GameModeHard(t); });
    ui::Button* race = ui::CreateButton(*p, "StartRaceButton", "RACE  \u25B6", Place::At(kBR, {-96, 56}, {420, 112}), true);
    race->autoFocus = true;
    // The fade is looked up at the press because it is built after this panel and the menu's field
    // is still empty here. The track's name is written before Race() runs, so it is in place when
    // loading begins.
    onClick(race, m, [](MainMenu& mm) {
        // The fade names the track it is loading.
        if (GameObject* f = mm.FadeBackGround.get())
            if (Transform* t = f->transform().Find("Track"))
                if (auto* label = t->gameObject().GetComponent<ui::Text>()) {
                    const auto& names = LevelCards();
                    const int n = mm.currentLevelNumber;
                    // A level number outside the card list gives an empty title instead of reading
                    // past the end.
                    label->text = n >= 0 && n < static_cast<int>(names.size()) ? names[static_cast<size_t>(n)].name : "";
                }
        mm.Race();
    });
    // Said above the race button when it is pressed on a locked track.
    ui::Text* notice = label(*p, "LockedLevelNotice", "", st::caption, Place::At(kBR, {-96, 184}, {900, 44}, {1, 0}),
                             ui::TextAnchor::MiddleRight, st::danger);
    notice->fontSize = 30;
    // Hidden until there is something to say. The menu gets the label and is the one to fill and
    // show it.
    notice->gameObject().SetActive(false);
    m.lockedLevelNotice = notice;
    ui::Button* back = backButton(*p, "LevelsBackButton");
    onClick(back, m, [](MainMenu& mm) { mm.CurrentPanel(static_cast<int>(MainMenu::ePanels::MenuPan)); });
}

// ---------------------------------------------------------------------------------------------------
// Settings: graphics, controls and steering on the left; sound, music, vibration, links and erase
// on the right.

void buildSettings(GameObject& panels, MainMenu& m, GameObject& eraseDialog) {
    // No slide for this panel. The erase dialog is passed by reference, so it has to be built
    // before the settings.
    GameObject* p = panelRoot(panels, "SettingsPanel", 0.0f);
    m.GamePanels.Settings = p;
    ui::CreateImage(*p, "Scrim", Place::Fill(), st::scrim);
    ui::Image* card = ui::CreatePanel(*p, "SettingsCard", Place::At(kC, {0, -62}, {1320, 940}), st::surface);
    card->strokeWidth = 2.0f;
    card->strokeColor = st::stroke;
    GameObject& c = card->gameObject();
    const float pad = st::panelPadding;
    label(c, "Title", "SETTINGS", st::title, Place::At(kTL, {pad, -36}, {800, 88}, {0, 1}));
    ui::Button* close = menu::IconButton(c, "SettingsCloseButton", "\u2715", "", Place::At(kTR, {-36, -36}, {88, 88}, {1, 1}));
    close->gameObject().AddComponent<game::RunButton>();
    close->autoFocus = true;
    // The reverse of opening: the settings panel is closed first, then the main panel becomes
    // current.
    onClick(close, m, [](MainMenu& mm) {
        mm.SettingActive(false);
        mm.CurrentPanel(static_cast<int>(MainMenu::ePanels::MenuPan));
    });

    const float colW = 576.0f;
    // The left column starts at the padding and the right one ends at it, both 576 wide. The 1320
    // repeats the card's width from above and has to change with it.
    const float leftX = pad, rightX = 1320.0f - pad - colW;

    // Graphics quality.
    menu::Caption(c, "QualityCaption", "GRAPHICS", Place::At(kTL, {leftX, -160}, {colW, 36}, {0, 1}));
    auto quality = segments(c, {{"verylow", "VERY LOW"}, {"low", "LOW"}, {"medium", "MEDIUM"}, {"high", "HIGH"}},
                            Place::At(kTL, {leftX, -204}, {colW, 80}, {0, 1}), 24);
    // The order is the quality level itself: index 0 is very low and 3 is high, and that index
    // goes to QualitySetting.
    Ref<ui::Toggle>* qualityFields[4] = {&m.settingPanel.verylow, &m.settingPanel.low, &m.settingPanel.medium,
                                         &m.settingPanel.high};
    for (int k = 0; k < 4; ++k) {
        *qualityFields[k] = quality[static_cast<size_t>(k)];
        // Only the toggle the player switches on applies its level (QualitySetting turns the
        // others off itself).
        onToggle(quality[static_cast<size_t>(k)], m, [k](MainMenu& mm, ui::Toggle& t) {
            if (t.isOn()) mm.QualitySetting(k);
        });
    }

    // Control scheme.
    menu::Caption(c, "ControlCaption", "CONTROLS", Place::At(kTL, {leftX, -320}, {colW, 36}, {0, 1}));
    auto controls = segments(c, {{"ButtonMode", "BUTTONS"}, {"WheelSteerMode", "WHEEL"}, {"AccelMode", "TILT"}},
                             Place::At(kTL, {leftX, -364}, {colW, 80}, {0, 1}), 28);
    // Assigned by position, so the order of the names in the row above must stay buttons, wheel,
    // tilt.
    m.ButtonMode = controls[0];
    m.WheelSteerMode = controls[1];
    m.AccelMode = controls[2];
    onToggle(controls[0], m, [](MainMenu& mm, ui::Toggle& t) { mm.ControlModeButtons(t); });
    onToggle(controls[1], m, [](MainMenu& mm, ui::Toggle& t) { mm.ControlModeWheelSteer(t); });
    onToggle(controls[2], m, [](MainMenu& mm, ui::Toggle& t) { mm.ControlModeAccel(t); });

    // Steering response.
    menu::Caption(c, "AxleCaption", "STEERING RESPONSE", Place::At(kTL, {leftX, -480}, {colW - 140, 36}, {0, 1}));
    // The text is written by hand to match the slider's starting value of 1.0, since the listener
    // below rewrites it only when the value changes.
    ui::Text* axleValue = label(c, "AxleValue", "1.00\u00D7", st::body, Place::At(kTL, {leftX + colW - 140, -476}, {140, 44}, {0, 1}),
                                ui::TextAnchor::MiddleRight, st::text);
    ui::Slider* axle = ui::CreateSlider(c, "axleSlider", Place::At(kTL, {leftX, -530}, {colW, 72}, {0, 1}), 0.25f, 2.0f, 1.0f);
    m.axleSlider = axle;
    {
        Ref<ui::Text> valueRef(axleValue);
        Ref<MainMenu> menuRef(&m);
        // Updates the label first, then tells the menu. A value of 1.5 is shown as 1.50 with a
        // multiplication sign. The two targets are checked apart, so a missing label does not stop
        // the setting.
        axle->onValueChanged.AddListener([valueRef, menuRef](float v) {
            if (ui::Text* t = valueRef.get()) t->text = fmt::format("{:.2f}\u00D7", v);
            if (MainMenu* mm = menuRef.get()) mm->EditAxleSteer();
        });
    }

    // Sound, music, vibration.
    struct Switch {
        const char* name;
        const char* text;
        Ref<ui::Toggle> MainMenu::*field;
        // In spite of the Disable names, these methods run on each change, to on and to off, and
        // receive the toggle to read which it was.
        void (MainMenu::*op)(ui::Toggle&);
    };
    const Switch switches[] = {
        {"audioToggle", "Sound", &MainMenu::audioToggle, &MainMenu::DisableAudioButton},
        {"musicToggle", "Music", &MainMenu::musicToggle, &MainMenu::DisableMusicButton},
        {"vibrationToggle", "Vibration", &MainMenu::vibrationToggle, &MainMenu::DisableVibration},
    };
    menu::Caption(c, "AudioCaption", "SOUND AND FEEL", Place::At(kTL, {rightX, -160}, {colW, 36}, {0, 1}));
    float y = -204.0f;
    for (const Switch& s : switches) {
        ui::Toggle* t = ui::CreateToggle(c, s.name, s.text, Place::At(kTL, {rightX, y}, {colW, 80}, {0, 1}), false);
        m.*s.field = t;
        const auto op = s.op;
        onToggle(t, m, [op](MainMenu& mm, ui::Toggle& tg) { (mm.*op)(tg); });
        // The switches stand at -204, -300 and -396. y is left at -492, and the display row hangs
        // from it, so adding a switch moves that row down towards the "MORE" caption, which is
        // fixed at -588.
        y -= 96.0f;
    }

    // Display: vsync and the frame-rate counter, side by side under the switches.
    {
        auto* display = c.AddComponent<game::DisplaySettings>();
        // Half a column less the gap: (576 - 24) / 2 = 276, so the second toggle starts 300 to the
        // right of the first.
        const float half = (colW - 24) / 2;
        ui::Toggle* vsync = ui::CreateToggle(c, "vsyncToggle", "Vsync", Place::At(kTL, {rightX, y + 8}, {half, 80}, {0, 1}), true);
        ui::Toggle* fps = ui::CreateToggle(c, "fpsToggle", "FPS", Place::At(kTL, {rightX + half + 24, y + 8}, {half, 80}, {0, 1}), false);
        display->vsyncToggle = vsync;
        display->fpsToggle = fps;
        // The three listeners below hold Refs to both the component and their toggle and check
        // both before use. They ignore the new value and pass on the toggle, as onToggle does, but
        // to DisplaySettings instead of the menu.
        Ref<game::DisplaySettings> ref(display);
        vsync->onValueChanged.AddListener([ref, vsync = Ref<ui::Toggle>(vsync)](bool) {
            if (game::DisplaySettings* d = ref.get(); d && vsync.get()) d->VsyncChanged(*vsync.get());
        });
        fps->onValueChanged.AddListener([ref, fps = Ref<ui::Toggle>(fps)](bool) {
            if (game::DisplaySettings* d = ref.get(); d && fps.get()) d->FpsCounterChanged(*fps.get());
        });
        // The ghost of the best lap, under the steering response.
        ui::Toggle* ghost = ui::CreateToggle(c, "ghostToggle", "Ghost of best lap", Place::At(kTL, {leftX, -640}, {colW, 80}, {0, 1}), true);
        // The ghost switch stands in the left column, yet it belongs to the same component as
        // vsync and the frame-rate counter.
        display->ghostToggle = ghost;
        ghost->onValueChanged.AddListener([ref, ghost = Ref<ui::Toggle>(ghost)](bool) {
            if (game::DisplaySettings* d = ref.get(); d && ghost.get()) d->GhostChanged(*ghost.get());
        });
    }

    // Links and the erase button.
    menu::Caption(c, "MoreCaption", "MORE", Place::At(kTL, {rightX, -588}, {colW, 36}, {0, 1}));
    struct Link {
        const char* name;
        const char* text;
        void (MainMenu::*op)();
    };
    const Link links[] = {
        {"SettingsRateButton", "RATE US", &MainMenu::ClickRateButton},
        {"SettingsMoreButton", "MORE GAMES", &MainMenu::ClickMoreButton},
    };
    // Two buttons share the column: the second starts at rightX + 276 + 24. A third entry in the
    // table would fall outside the card.
    float x = rightX;
    for (const Link& l : links) {
        ui::Button* b = ui::CreateButton(c, l.name, l.text, Place::At(kTL, {x, -632}, {(colW - 24) / 2, 88}, {0, 1}));
        menu::SetLabelSize(b->gameObject(), 30);
        const auto op = l.op;
        onClick(b, m, [op](MainMenu& mm) { (mm.*op)(); });
        x += (colW - 24) / 2 + 24;
    }
    const float half = (colW - 24) / 2;
    ui::Button* privacy = ui::CreateButton(c, "PrivacyButton", "PRIVACY", Place::At(kTL, {leftX, -744}, {half, 88}, {0, 1}));
    menu::SetLabelSize(privacy->gameObject(), 30);
    onClick(privacy, m, [](MainMenu& mm) {
        // Works only when the menu has a developer info object; otherwise the press does nothing.
        if (mm.devInfo) mm.devInfo->PrivacyPolicy();
    });
    ui::Button* adChoices = ui::CreateButton(c, "AdChoicesButton", "AD CHOICES", Place::At(kTL, {leftX + half + 24, -744}, {half, 88}, {0, 1}));
    menu::SetLabelSize(adChoices->gameObject(), 30);
    // This button goes to the ad service through WireAdButton and needs nothing from the menu.
    outreach::WireAdButton(*adChoices, outreach::AdAction::PrivacyOptions);
    ui::Button* erase = ui::CreateButton(c, "EraseButton", "ERASE PROGRESS", Place::At(kBL, {rightX, pad}, {colW, 96}, {0, 0}));
    // Turns the standard button into a red outline with no fill or shadow, so the destructive
    // action does not look like an ordinary choice.
    if (auto* bg = erase->GetComponent<ui::Image>()) {
        bg->color = Color::clear();
        bg->strokeWidth = 3.0f;
        bg->strokeColor = st::danger;
        bg->shadowColor = Color::clear();
    }
    if (ui::Text* t = buttonText(erase)) t->color = st::danger;
    Ref<GameObject> dialog(&eraseDialog);
    // Pressing erase merely opens the confirmation. The progress is erased from that dialog's own
    // button.
    erase->onClick.AddListener([dialog] {
        if (GameObject* d = dialog.get()) d->SetActive(true);
    });
    label(c, "Version", "Lapline 0.1", st::caption, Place::At(kBL, {leftX, pad}, {colW, 40}, {0, 0}), ui::TextAnchor::MiddleLeft,
          st::text3)
        ->upperCase = false;
    // Closed at the start; the main panel's settings button opens it.
    p->SetActive(false);
}

// ---------------------------------------------------------------------------------------------------
// Dialogs and the loading fade.

GameObject* buildNotEnoughMoney(GameObject& canvas, MainMenu& m) {
    // Dialog returns the card that holds the content and gives the full root through the last
    // argument. Content goes on the card, while showing and hiding must use the root, or the rest
    // of the dialog would stay on screen.
    GameObject* root = nullptr;
    GameObject* card = menu::Dialog(canvas, "NotEnoughMoneyPanel", {1000, 560}, &root);
    m.GamePanels.NotEnoughMoneyPanel = root;
    menu::CoinIcon(*card, "Coin", Place::At(kT, {0, -48}, {96, 96}, {0.5f, 1}));
    label(*card, "Title", "NOT ENOUGH COINS", st::title, Place::At(kT, {0, -160}, {800, 80}, {0.5f, 1}), ui::TextAnchor::MiddleCenter)
        ->fontSize = 56;
    // Two texts meet near the middle of an 800-wide row: "You have" ends at 400 aligned right, and
    // the amount starts at 412 aligned left. The amount can then grow to the right without moving
    // the words.
    GameObject* have = ui::CreateUiObject(*card, "Balance", Place::At(kT, {0, -244}, {800, 56}, {0.5f, 1}));
    label(*have, "YouHave", "You have", st::body, Place::At(kR, {-400, 0}, {300, 56}, {1, 0.5f}), ui::TextAnchor::MiddleRight, st::text2);
    m.coinMoneyText = label(*have, "coinMoneyText", "0", st::body, Place::At(kL, {412, 0}, {300, 56}, {0, 0.5f}),
                            ui::TextAnchor::MiddleLeft, st::gold);
    m.coinMoneyText->face = ui::FontFace::Bold;
    label(*card, "Hint", "Win races and collect rewards to earn more.", st::body, Place::At(kT, {0, -304}, {780, 56}, {0.5f, 1}),
          ui::TextAnchor::MiddleCenter, st::text2)
        ->fontSize = 32;
    ui::Button* ok = ui::CreateButton(*card, "NotEnoughMoneyOk", "OK", Place::At(kB, {-280, 48}, {300, 104}));
    ok->autoFocus = true;
    ok->gameObject().AddComponent<game::RunButton>();
    // The close handlers hold a Ref to the root and look it up at the click, so they do nothing
    // once it is gone.
    Ref<GameObject> self(root);
    ok->onClick.AddListener([self] {
        if (GameObject* r = self.get()) r->SetActive(false);
    });
    // A rewarded video pays the coins; the dialog closes while it plays.
    ui::Button* video = ui::CreateButton(*card, "WatchVideoButton", "WATCH VIDEO  +1000", Place::At(kB, {150, 48}, {520, 104}), true);
    menu::SetLabelSize(video->gameObject(), 32);
    outreach::WireAdButton(*video, outreach::AdAction::RewardedVideo);
    // A second action on the same button: WireAdButton handles the video and this one hides the
    // dialog.
    video->onClick.AddListener([self] {
        if (GameObject* r = self.get()) r->SetActive(false);
    });
    return root;
}

// Needs no menu, because its content comes from the outreach builder and its one handler closes
// it. It is opened from the main panel through the shared holder.
GameObject* buildRewards(GameObject& canvas) {
    GameObject* root = nullptr;
    GameObject* card = menu::Dialog(canvas, "RewardsPanel", {1120, 720}, &root);
    outreach::BuildRewardPanel(*card, Place::Fill(0, 0, 0, 0));
    // Found by the name the outreach builder gives its panel. If the name does not match, the
    // panel keeps its own background inside the card.
    if (Transform* t = card->transform().Find("RewardPanel"))
        if (auto* img = t->gameObject().GetComponent<ui::Image>()) {
            // The dialog's card already draws the panel.
            img->color = Color::clear();
            img->shadowColor = Color::clear();
        }
    ui::Button* close = menu::IconButton(*card, "RewardsCloseButton", "\u2715", "", Place::At(kTR, {-32, -32}, {80, 80}, {1, 1}));
    close->autoFocus = true;
    close->gameObject().AddComponent<game::RunButton>();
    Ref<GameObject> self(root);
    close->onClick.AddListener([self] {
        if (GameObject* r = self.get()) r->SetActive(false);
    });
    return root;
}

// The confirmation in front of EraseSave. Cancel has both the focus and the primary look, so a
// hasty confirm key takes the harmless way out.
GameObject* buildEraseConfirm(GameObject& canvas, MainMenu& m) {
    GameObject* root = nullptr;
    GameObject* card = menu::Dialog(canvas, "EraseConfirmPanel", {960, 540}, &root);
    label(*card, "Title", "ERASE ALL PROGRESS?", st::title, Place::At(kT, {0, -56}, {880, 80}, {0.5f, 1}), ui::TextAnchor::MiddleCenter)
        ->fontSize = 56;
    ui::Text* body = label(*card, "Body",
                           "Cars, upgrades, paint, stars, best times and coins go back to the start. This cannot be undone.",
                           st::body, Place::At(kT, {0, -160}, {820, 160}, {0.5f, 1}), ui::TextAnchor::UpperCenter, st::text2);
    body->horizontalOverflow = ui::HorizontalWrapMode::Wrap;
    ui::Button* cancel = ui::CreateButton(*card, "EraseCancelButton", "CANCEL", Place::At(kB, {-210, 48}, {380, 104}), true);
    cancel->autoFocus = true;
    cancel->gameObject().AddComponent<game::RunButton>();
    Ref<GameObject> self(root);
    cancel->onClick.AddListener([self] {
        if (GameObject* r = self.get()) r->SetActive(false);
    });
    ui::Button* confirm = ui::CreateButton(*card, "EraseConfirmButton", "ERASE", Place::At(kB, {210, 48}, {380, 104}));
    // Red fill with the dark background colour for the text, so the caption stays readable on it.
    if (auto* bg = confirm->GetComponent<ui::Image>()) bg->color = st::danger;
    if (ui::Text* t = buttonText(confirm)) t->color = st::bg;
    onClick(confirm, m, [](MainMenu& mm) { mm.EraseSave(); });
    return root;
}

// The loading screen, on its own canvas at order 100 so that it covers panels, money and dialogs.
// It is not fitted with FitFrame like the others and so fills the whole canvas.
void buildFade(Scene& scene, MainMenu& m) {
    GameObject* canvas = ui::CreateCanvas(scene, "FadeCanvas", 100);
    ui::Image* fade = ui::CreateImage(*canvas, "FadeBackGround", Place::Fill(), st::bg);
    fade->useGradient = true;
    fade->gradientColor = st::bgEnd;
    fade->gameObject().AddComponent<ui::CanvasGroup>();
    auto* anim = fade->gameObject().AddComponent<ui::Animator>();
    auto c = std::make_shared<ui::AnimatorController>();
    // One state of 0.35 seconds that does not loop: the opacity rises from 0 to 1.
    ui::AnimState in{"In", 0.35f, false, {}};
    // The empty path means the animated object itself, which is why the CanvasGroup is added to
    // the fade and not to a child. Its alpha carries the text and bar along.
    in.tracks.push_back({"", ui::AnimProperty::CanvasGroupAlpha, 0.0f, 1.0f, 0.0f, 0.35f, ui::Easing::EaseOutCubic});
    c->states.push_back(std::move(in));
    anim->controller = c;
    anim->updateMode = ui::AnimatorUpdateMode::UnscaledTime;
    GameObject& f = fade->gameObject();
    label(f, "Loading", "LOADING", st::caption, Place::At({0.5f, 0.5f}, {0, 40}, {800, 44}), ui::TextAnchor::MiddleCenter, st::text2);
    label(f, "Track", "", st::title, Place::At({0.5f, 0.5f}, {0, -30}, {1400, 96}), ui::TextAnchor::MiddleCenter);
    ui::Slider* bar = menu::DisplayBar(f, "loadingBar", Place::At({0.5f, 0.3f}, {0, 0}, {640, 16}), 0.0f, 1.0f, st::accent);
    m.loadingBar = bar;
    // The race button finds the "Track" label through this field by name, so the label has to stay
    // a direct child of the fade with that name.
    m.FadeBackGround = &f;
    // Kept off until a load begins; left active, it would cover the menu from the first frame.
    f.SetActive(false);
}

}  // namespace

// Builds everything into `scene` and fills the fields of `m`. The menu, the orbit camera and the
// stage must exist beforehand, with carSettings and upgradePrices already set in the menu.
void BuildMenuUi(Scene& scene, game::MainMenu& m, game::CameraAround& orbit, const GarageStage& stage, MenuStrips strips) {
    // Each canvas lays its screens out in the designed 1920 x 1080 frame, fitted into the screen
    // less the banner's strip.
    const auto frame = [&](GameObject& canvas, const char* name) {
        // Makes the fitted parent for one canvas. Fit() is called at once so the layout is right
        // before the first frame; the component stays on the object with the two reserved strips.
        GameObject* f = ui::CreateUiObject(canvas, name, Place::Fill());
        auto* fit = f->AddComponent<game::FitFrame>();
        fit->reserveTop = strips.top;
        fit->reserveBottom = strips.bottom;
        fit->Fit();
        return f;
    };
    GameObject* canvas = ui::CreateCanvas(scene, "MenuCanvas", 0);
    GameObject* panels = frame(*canvas, "Panels");
    // One group over all the panels, so they can be handled as a whole while a dialog is open. The
    // ModalLayer below receives it.
    auto* underlay = panels->AddComponent<ui::CanvasGroup>();

    // The turning area behind every panel: a drag there spins the camera around the car.
    ui::Image* area = ui::CreateImage(*panels, "TurnArea", Place::Fill(), Color::clear());
    // The area is transparent but still receives presses. It is created before the panels, so they
    // lie in front of it and their buttons come first.
    auto* trigger = area->gameObject().AddComponent<ui::EventTrigger>();
    Ref<game::CameraAround> orbitRef(&orbit);
    // Down and up form a pair: the camera is told that the area is held and then that it is
    // released. Without the second it would go on treating the area as touched.
    trigger->AddListener(ui::EventTriggerType::PointerDown, [orbitRef](ui::PointerEventData&) {
        if (game::CameraAround* o = orbitRef.get()) o->SetAreaTouchValue(true);
    });
    trigger->AddListener(ui::EventTriggerType::PointerUp, [orbitRef](ui::PointerEventData&) {
        if (game::CameraAround* o = orbitRef.get()) o->SetAreaTouchValue(false);
    });

    // An empty box shared with the main panel's coins button. The reward dialog does not exist
    // yet; once it is built below, its Ref is put in the box and the button sees it.
    auto rewardsHolder = std::make_shared<Ref<GameObject>>();
    buildMainPanel(*panels, m, rewardsHolder);
    buildGarage(*panels, m, stage);
    buildLevels(*panels, m);

    // Money, over every panel.
    GameObject* top = frame(*ui::CreateCanvas(scene, "TopBarCanvas", 5), "TopBar");
    ui::Image* pill = ui::CreateImage(*top, "MoneyPill", Place::At(kTR, {-48, -40}, {380, 88}, {1, 1}), Color::Hex(0x0B1020, 0.78f));
    pill->shape = ui::ShapeKind::RoundedRect;
    pill->cornerRadius = 44.0f;
    pill->strokeWidth = 2.0f;
    pill->strokeColor = st::stroke;
    // The pill takes no presses, so it does not block what lies under it on the panels' canvas.
    pill->raycastTarget = false;
    menu::CoinIcon(pill->gameObject(), "Coin", Place::At(kL, {18, 0}, {56, 56}, {0, 0.5f}));
    // The left inset of 88 clears the coin, which ends at 18 + 56 = 74. The amount is aligned
    // right and grows towards the coin.
    m.myMoneyText = label(pill->gameObject(), "myMoneyText", "0", st::hudClock, Place::Fill(88, 0, 28, 0), ui::TextAnchor::MiddleRight,
                          st::gold);
    m.myMoneyText->fontSize = 52;

    // Dialogs over everything but the fade.
    GameObject* dialogs = frame(*ui::CreateCanvas(scene, "DialogCanvas", 20), "Dialogs");
    GameObject* noMoney = buildNotEnoughMoney(*dialogs, m);
    GameObject* erase = buildEraseConfirm(*dialogs, m);
    GameObject* rewards = buildRewards(*dialogs);
    *rewardsHolder = rewards;
    // Built after the dialogs because its erase button needs one of them. As the last child of the
    // panels it is also drawn over the earlier ones.
    buildSettings(*panels, m, *erase);
    buildFade(scene, m);

    // Ties the panels' group to the list of dialogs. A new dialog has to be added to this list, or
    // the layer will not know that it is open.
    auto* layer = canvas->AddComponent<game::ModalLayer>();
    layer->underlay = underlay;
    layer->dialogs = {noMoney, erase, rewards};

    // Every button and toggle clicks when the player works it (the sound follows the sound setting);
    // the start-up's own toggle switches, made before the scene's first frame, stay silent.
    GameObject* sounds = scene.CreateGameObject("UiSounds");
    auto* click = sounds->AddComponent<AudioSource>();
    // The source plays single clips on request and has none of its own to start with; a spatial
    // blend of 0 makes it sound the same wherever the camera is.
    click->setPlayOnAwake(false);
    click->setSpatialBlend(0.0f);
    click->setVolume(0.7f);
    Ref<AudioSource> clickRef(click);
    const AudioClipPtr clip = ClipSynth::Shared().Get(SynthSound::UiClick);
    // Shared by all the listeners below, each of which copies the Ref and the clip. Nothing sounds
    // if the source is gone or disabled.
    const auto play = [clickRef, clip](float volume) {
        AudioSource* s = clickRef.get();
        if (s != nullptr && s->isActiveAndEnabled() && Time::timeSinceLevelLoad() > 0.0f) s->PlayOneShot(clip, volume);
    };
    // This pass must stay last: it sees the objects in the scene at this moment, and a button
    // created later would have no click sound.
    for (const auto& go : scene.objects()) {
        for (ui::Button* b : go->GetComponents<ui::Button>()) b->onClick.AddListener([play] { play(1.0f); });
        // Toggles sound when they turn on. Picking another segment changes two toggles, one off
        // and one on, and so makes a single click, a little softer than a button's.
        for (ui::Toggle* t : go->GetComponents<ui::Toggle>())
            t->onValueChanged.AddListener([play](bool on) {
                if (on) play(0.8f);
            });
    }
}

}  // namespace lap::content
