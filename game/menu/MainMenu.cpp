/*
 * Runs the menu scene on top of the key store: Awake copies stored choices into toggles, cars and
 * levels, Update refreshes the garage view every frame, and the button handlers write changes
 * back. DefCarNumber is the car on display, which browsing moves freely, while Keys::CurrentCar is
 * the car to race and follows when an owned car is shown in the garage. Texture choices go through
 * Details, so a preview changes the shared material at once but is stored only once owned. Race
 * checks the lock and the scene, puts the owned textures back and then starts the load.
 */
#include "game/menu/MainMenu.h"

#include "game/common/FormatSeconds.h"
#include "game/menu/Details.h"
#include "game/menu/FormatSecondsScript.h"
#include "game/menu/RunButton.h"
#include "game/outreach/DeveloperInfo.h"
#include "game/state/Keys.h"
#include "game/state/SaveErase.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/render/QualitySettings.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/services/AchievementsService.h"
#include "platform/services/ServicesSystem.h"
#include "platform/storage/FundsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"


#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace lap::game {

namespace {

constexpr Color kSelected{MainMenu::kSelectedGrey, MainMenu::kSelectedGrey, MainMenu::kSelectedGrey, 1.0f};
constexpr Color kUnselected{MainMenu::kUnselectedGrey, MainMenu::kUnselectedGrey, MainMenu::kUnselectedGrey, 1.0f};
constexpr Color kStarYellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};

constexpr float kUpgradeStep = 0.2f;
// Five purchases of 0.2 take a slider from 0 to 1.0. The cap lies between the fourth value, 0.8,
// and the last, so rounding in the float sums can neither add a sixth purchase nor lose the fifth.
constexpr float kUpgradeCap = 0.9f;

FundsStore& funds() { return FundsStore::Current(); }

// Writes `s` into a label only when it differs, so the per-frame refresh allocates nothing once
// the labels hold their texts.
void setText(ui::Text* t, std::string_view s) {
    if (t != nullptr && t->text != s) t->text.assign(s.data(), s.size());
}
void setText(const Ref<ui::Text>& t, std::string_view s) { setText(t.get(), s); }

void setActive(const Ref<GameObject>& go, bool on) {
    // Compares first because Update calls this every frame; a null reference is ignored.
    if (GameObject* g = go.get(); g != nullptr && g->activeSelf() != on) g->SetActive(on);
}

// Uses setIsOn, not the SetIsOnWithoutNotify that QualitySetting needs, so the toggle's change
// handler can run and store its key.
void setToggle(const Ref<ui::Toggle>& t, bool on) {
    if (ui::Toggle* p = t.get()) p->setIsOn(on);
}

void setTargetColor(const Ref<ui::Button>& b, const Color& c) {
    if (ui::Button* p = b.get())
        if (ui::Graphic* g = p->targetGraphic.get()) g->color = c;
}

void setSelectedAlpha(const Ref<ui::Button>& b, bool selected) {
    // Half alpha marks the options not chosen. A button without a CanvasGroup keeps its look.
    if (ui::Button* p = b.get())
        if (auto* group = p->GetComponent<ui::CanvasGroup>()) group->alpha = selected ? 1.0f : 0.5f;
}

ui::Text* labelOf(const Ref<ui::Button>& b) {
    ui::Button* p = b.get();
    if (p == nullptr) return nullptr;
    // The label must be a child named exactly "Text". Without one the result is null, which
    // setText ignores.
    Transform* t = p->transform().Find("Text");
    return t != nullptr ? t->gameObject().GetComponent<ui::Text>() : nullptr;
}

// A decimal integer in a small stack buffer (no allocation).
struct Decimal {
    // The longest 64-bit number takes 20 characters with its sign, so 24 bytes never truncate.
    // That matters because format_to_n reports the full size even when it cuts the text, and
    // view() trusts n.
    char buf[24];
    size_t n;
    explicit Decimal(long long v) { n = static_cast<size_t>(fmt::format_to_n(buf, sizeof buf, "{}", v).size); }
    std::string_view view() const { return {buf, n}; }
};

}  // namespace

// ---- start-up --------------------------------------------------------------------------------------

void MainMenu::Awake() {
    // The steps below depend on their order: step 15 needs this source, levels are unlocked before
    // the list is painted, and owned flags are loaded before step 18 decides which texture choice
    // may be stored.
    music_ = GetComponent<AudioSource>();

    // 1. Difficulty toggles.
    const std::string mode = Keys::GameMode.stored();  // an unknown mode turns no toggle on and is kept
    if (mode.empty() || mode == Keys::GameModes::Easy) setToggle(Easy, true);
    else if (mode == Keys::GameModes::Medium) setToggle(Medium, true);
    else if (mode == Keys::GameModes::Hard) setToggle(Hard, true);

    // 2. Axle steer: a stored 0 (or none) counts as unset.
    const float axle = Keys::AxleSteerCon.get();
    if (axle != 0.0f) {
        if (ui::Slider* s = axleSlider.get()) s->setValue(axle);
    } else {
        if (ui::Slider* s = axleSlider.get()) s->setValue(Keys::AxleSteerConSeed);
        // Stored as well as shown, so the key and the slider agree. A slider left at 0 therefore
        // comes back as the seed on the next menu start.
        Keys::AxleSteerCon.set(Keys::AxleSteerConSeed);
    }

    // 3. Normal speed (a race left paused gives way to the menu).
    Time::setTimeScale(1.0f);

    // 4. The main panel.
    CurrentPanel(static_cast<int>(ePanels::MenuPan));

    // 5. Quality: the key's existence decides, not its value.
    QualitySetting(Keys::QualitySettings.exists() ? Keys::QualitySettings.get() : Keys::QualitySeed);

    // 6. Control-mode toggles, first pass.
    {
        const std::string control = Keys::ControlMode.stored();  // an unknown scheme is kept, no toggle
        if (control.empty()) {
            setToggle(ButtonMode, true);
            setToggle(WheelSteerMode, false);
        } else if (control == Keys::ControlModes::WheelSteer) {
            setToggle(WheelSteerMode, true);
        } else if (control == Keys::ControlModes::Buttons) {
            setToggle(ButtonMode, true);
        } else if (control == Keys::ControlModes::Accel) {
            setToggle(AccelMode, true);
        }
    }

    // 7. The level list opens on its last entry, whatever was stored.
    Keys::CurrentLevelNumber.set(static_cast<int32_t>(levelSettings.size()) - 1);
    currentLevelNumber = Keys::CurrentLevelNumber.get();

    // 8. Unlocks.
    const int32_t unlocked = Keys::CurrentLevelUnlocked.get(0);
    // The stored number is the highest unlocked index: 2 opens levels 0, 1 and 2, and a negative
    // one opens none. Entries are only ever opened here, so a level that was not locked to begin
    // with stays open.
    for (size_t i = 0; i < levelSettings.size(); ++i)
        if (static_cast<int64_t>(i) <= unlocked) levelSettings[i].locked = false;

    // 9. Paint the level list. A locked entry is never the selection to begin with (a fresh
    // save stores the free-style arena, which opens last): the first unlocked level is.
    if (LevelLocked(currentLevelNumber)) currentLevelNumber = FirstUnlockedLevel();
    // currentLevel also stores the selection, so the index written in step 7 is replaced when that
    // entry turned out to be locked.
    currentLevel(currentLevelNumber);

    // 10. Control-mode toggles, second pass (an empty mode is seeded here).
    {
        const std::string control = Keys::ControlMode.stored();  // an unknown scheme is kept, no toggle
        if (control.empty()) {
            Keys::ControlMode.set(Keys::ControlModeSeed);
            setToggle(ButtonMode, true);
        } else if (control == Keys::ControlModes::WheelSteer) {
            setToggle(WheelSteerMode, true);
        } else if (control == Keys::ControlModes::Buttons) {
            setToggle(ButtonMode, true);
        } else if (control == Keys::ControlModes::Accel) {
            setToggle(AccelMode, true);
        }
    }

    // 11. Car 0 is always owned.
    Keys::BoughtCar(0).set(1);

    // 12. The first ten cars own their first textures (fewer when the list is shorter).
    const size_t seeded = std::min<size_t>(static_cast<size_t>(Keys::SeededTextureCars), carSettings.size());
    // Texture 0 is what a missing, damaged or unowned choice falls back to. The keys must be
    // written before step 17 copies them into the owned flags.
    for (size_t i = 0; i < seeded; ++i) Keys::BodyTextureOwned(carSettings[i].Name, 0).set(1);
    for (size_t i = 0; i < seeded; ++i) Keys::TireTextureOwned(carSettings[i].Name, 0).set(1);

    // 13. Vibration (the menu reads a missing key as "off").
    setToggle(vibrationToggle, Keys::VibrationActive.get(Keys::VibrationMenuDefault) == 0);

    // 14. Sound.
    const bool soundOn = Keys::AudioActive.get() == 0;
    // Sound, music and vibration are stored inverted: 0 means on and anything else means off.
    setToggle(audioToggle, soundOn);
    // Applied directly instead of being left to the toggle's handler, which need not run when the
    // toggle already stood that way.
    AudioListener::setVolume(soundOn ? 1.0f : 0.0f);

    // 15. Music.
    const bool musicOn = Keys::MusicActive.get() == 0;
    setToggle(musicToggle, musicOn);
    if (AudioSource* m = music_.get()) m->setMute(!musicOn);

    // 16. The current car (a stored number outside the list shows car 0).
    DefCarNumber = StoredCarIndex();

    // 17. Every car's textures: keys, owned flags, the stored choice, prices.
    for (size_t i = 0; i < carSettings.size(); ++i) {
        const CarSetting& car = carSettings[i];
        const std::string& N = car.Name;
        // Created before the model is looked up, so a car without a Details component still gets
        // its two choice keys.
        if (!Keys::BodyTexture(N).exists()) Keys::BodyTexture(N).set(0);
        if (!Keys::TireTexture(N).exists()) Keys::TireTexture(N).set(0);
        Details* D = DetailsOf(static_cast<int>(i));
        if (D == nullptr) continue;
        for (size_t j = 0; j < D->bodyTextures.size(); ++j) {
            const auto key = Keys::BodyTextureOwned(N, static_cast<int>(j));
            if (!key.exists()) key.set(0);
            D->bodyTextures[j].bought = key.get(0) != 0;
        }
        for (size_t j = 0; j < D->tireTextures.size(); ++j) {
            const auto key = Keys::TireTextureOwned(N, static_cast<int>(j));
            if (!key.exists()) key.set(0);
            D->tireTextures[j].bought = key.get(0) != 0;
        }
        // The key exists by now, so the stored number is used; currentBodyTexture is only the
        // fallback argument.
        const int b = Keys::BodyTexture(N).get(currentBodyTexture);
        const int t = Keys::TireTexture(N).get(currentTireTexture);
        D->BodyChangeTextures(b);
        // ValidBody turns a stored 7 in a list of three into 0 and gives -1 for an empty list,
        // which max lifts to 0, so the field is never negative.
        D->bodyCurrentText = std::max(0, D->ValidBody(b));
        D->TireChangeTextures(t);
        D->tireCurrentText = std::max(0, D->ValidTire(t));
        // For a car priced 50000, body textures 1 and 2 come to 10000 and 20000, and tire textures
        // 1 to 5 run from 5000 to 25000. Owned textures are priced here too; BodyPrice and
        // TirePrice still count them as 0.
        D->SetTextureDefaultValue(car.price);
    }

    // 18. The current car's texture buttons and price label.
    if (!carSettings.empty()) {
        const std::string& N = carSettings[static_cast<size_t>(DefCarNumber)].Name;
        // Needs the prices and owned flags from step 17, because it adds up the price label and
        // stores the choice only when the texture is owned.
        ChangeBodyText(Keys::BodyTexture(N).get(currentBodyTexture));
        ChangeTireText(Keys::TireTexture(N).get(currentTireTexture));
    }

    // 19. Owned cars, and the one model on display.
    for (size_t i = 0; i < carSettings.size(); ++i) {
        // Only a stored 1 counts, and the flag is never cleared here. Step 11 has already made
        // sure that car 0 qualifies.
        if (Keys::BoughtCar(static_cast<int>(i)).get() == 1) carSettings[i].Bought = true;
    }
    showCar(DefCarNumber);
}

// Fills the money labels once; after that each purchase handler refreshes them itself.
void MainMenu::Start() { RefreshMoneyText(); }

// Draws the four stat bars for the car on display, taking its upgrade levels from the sliders.
// Cars with measured figures are placed within the garage's range by garageBars; the others get a
// plain estimate from their own numbers and no texts.
void MainMenu::refreshStatBars(const CarSetting& c) {
    const auto level = [](const Ref<ui::Slider>& s) { return s ? s->value() : 0.0f; };
    const auto bar = [](const Ref<ui::Slider>& s, float v) {
        if (ui::Slider* b = s.get()) b->setValue(v);
    };
    const CarFigures& f = c.CarPower.figures;
    if (!f.measured) {
        // A full slider adds 5 to the car's number: a maxSpeed of 60 with the slider at 0.4 gives
        // (60 + 2) / 100 = 0.62.
        bar(maxSpeedSlider, (c.CarPower.maxSpeed + 5.0f * level(SpeedUpgradeSlider)) / 100.0f);
        bar(brakingSlider, (c.CarPower.braking + 5.0f * level(BrakingUpgradeSlider)) / 100.0f);
        bar(nitroSlider, (c.CarPower.steering + 5.0f * level(SteeringUpgradeSlider)) / 50.0f);
        bar(accelerationSlider, 0.0f);
        // -2 records that the texts are already blank. Real keys are never negative, so the next
        // measured car is sure to write its texts again.
        if (shownFiguresKey_ != -2) {
            shownFiguresKey_ = -2;
            for (const Ref<ui::Text>* t : {&maxSpeedText, &accelerationText, &brakingText, &steeringText}) setText(*t, "");
        }
        return;
    }
    // The car as upgraded: engine level for speed and 0-100, brake level, handling level.
    const int speed = UpgradeLevelIndex(level(SpeedUpgradeSlider));
    // The slider values are float sums of 0.2, and rounding to the nearest fifth still reads a
    // slightly off 0.6 as level 3.
    const int braking = UpgradeLevelIndex(level(BrakingUpgradeSlider));
    const int steering = UpgradeLevelIndex(level(SteeringUpgradeSlider));
    bar(maxSpeedSlider, garageBars.Fill(GarageBars::TopSpeed, f, speed));
    bar(accelerationSlider, garageBars.Fill(GarageBars::Acceleration, f, speed));
    bar(brakingSlider, garageBars.Fill(GarageBars::Braking, f, braking));
    // nitroSlider carries the steering or handling bar, both here and in the branch without
    // figures.
    bar(nitroSlider, garageBars.Fill(GarageBars::Handling, f, steering));
    // The texts change only with the car or a level (formatting them every frame would allocate).
    const int32_t key = ((DefCarNumber * 8 + speed) * 8 + braking) * 8 + steering;
    // Levels run from 0 to 5, so three bits each keep the keys distinct: car 2 with levels 3, 1
    // and 4 gives ((2 * 8 + 3) * 8 + 1) * 8 + 4 = 1228.
    if (key == shownFiguresKey_) return;
    shownFiguresKey_ = key;
    setText(maxSpeedText, GarageBars::Text(GarageBars::TopSpeed, f, speed));
    setText(accelerationText, GarageBars::Text(GarageBars::Acceleration, f, speed));
    setText(brakingText, GarageBars::Text(GarageBars::Braking, f, braking));
    setText(steeringText, GarageBars::Text(GarageBars::Handling, f, steering));
}

// ---- per frame ----------------------------------------------------------------------------------

void MainMenu::Update() {
    if (!carSettings.empty()) {
        // StoredCarIndex and browse keep DefCarNumber inside a list that is not empty, which is
        // why it is not checked again here.
        const CarSetting& c = carSettings[static_cast<size_t>(DefCarNumber)];
        // 1. Stat bars from the upgrade sliders as they stand.
        refreshStatBars(c);
        // 2. Upgrade sliders from the store.
        if (ui::Slider* s = SpeedUpgradeSlider.get()) s->setValue(Keys::CarSpeed(DefCarNumber).get());
        // The stored level wins every frame. An upgrade lasts only because upgrade() writes its
        // key after moving the slider.
        if (ui::Slider* s = BrakingUpgradeSlider.get()) s->setValue(Keys::CarBraking(DefCarNumber).get());
        if (ui::Slider* s = SteeringUpgradeSlider.get()) s->setValue(Keys::CarSteering(DefCarNumber).get());
        // 3. Price of the textures on display.
        refreshPriceLabel();
        // 4. Garage caption; the raced car is stored while an owned car is shown there.
        if (activePanel == ePanels::CarGaragePan) {
            setText(carNameText, c.Name);
            if (c.Bought) {
                setActive(GamePanels.NewCar, false);
                setText(carPriceText, "Bought");
                // Browsing to an owned car picks it for the race with no further step. An unowned
                // car leaves the key alone, which is how CurrentPanel finds the way back to the
                // raced one.
                Keys::CurrentCar.set(DefCarNumber);
            } else {
                setActive(GamePanels.NewCar, true);
                char buf[40];
                // The text takes at most 18 characters, 7 for the words and 11 for an int, so
                // r.size never exceeds the buffer.
                const auto r = fmt::format_to_n(buf, sizeof buf, "Price: {}", c.price);
                setText(carPriceText, std::string_view(buf, r.size));
            }
        } else {
            setActive(GamePanels.NewCar, false);
        }
    } else {
        setActive(GamePanels.NewCar, false);
    }

    // The race scene's load, on the loading bar.
    if (sceneLoadingOperation != nullptr)
        if (ui::Slider* bar = loadingBar.get()) bar->setValue(std::min(1.0f, sceneLoadingOperation->progress() / 0.9f));

    // 5. Back key on the main panel quits (not while a dialog holds the panel, nor while an ad or
    // the consent form covers the screen: there the back key closes that instead).
    if (GameObject* panel = GamePanels.MainMenu.get(); panel != nullptr && panel->activeInHierarchy() &&
                                                       RunButton::BackKeyDown() && !Services::screenCovered() &&
                                                       ui::CanvasGroup::EffectOn(*panel).interactable)
        Application::Quit();
}

// ---- panels -------------------------------------------------------------------------------------

void MainMenu::RefreshMoneyText() {
    const Decimal money(funds().balance(Keys::MoneyBalance));
    setText(myMoneyText, money.view());
    setText(coinMoneyText, money.view());
}

// Shows the panels that belong to `Panel` and hides the others by a table row. The SettingsPan row
// hides all four; the settings panel itself is switched by SettingActive.
void MainMenu::CurrentPanel(int Panel) {
    activePanel = static_cast<ePanels>(Panel);
    // Leaving the garage on an unowned car brings back the raced one, with its own textures.
    const int stored = StoredCarIndex();
    if (DefCarNumber != stored && !carSettings.empty()) {
        // Must be set before the calls below, since ChangeBodyText and ChangeTireText work on the
        // car that DefCarNumber names.
        DefCarNumber = stored;
        showCar(DefCarNumber);
        const std::string& N = carSettings[static_cast<size_t>(DefCarNumber)].Name;
        SetCustomizeValues(DefCarNumber);
        ChangeBodyText(Keys::BodyTexture(N).get(currentBodyTexture));
        ChangeTireText(Keys::TireTexture(N).get(currentTireTexture));
    }
    struct Row {
        bool menu, garage, upgrade, levels;
    };
    static constexpr Row kRows[4] = {
        {true, false, false, false},   // MenuPan
        {false, false, false, false},  // SettingsPan
        {false, true, true, false},    // CarGaragePan
        {false, false, false, true},   // LevelsPan
    };
    // Guards the table index; an unknown number leaves the visible panels as they are.
    if (Panel < 0 || Panel > 3) return;
    const Row& r = kRows[Panel];
    setActive(GamePanels.MainMenu, r.menu);
    setActive(GamePanels.CarGarage, r.garage);
    setActive(GamePanels.UpgradeCar, r.upgrade);
    setActive(GamePanels.LevelChooser, r.levels);
}

// ---- garage -------------------------------------------------------------------------------------

void MainMenu::NextCar() { browse(+1); }
void MainMenu::BackCar() { browse(-1); }

// Moves the display by one car and wraps at both ends. It does not pick the car for the race:
// Update does that when the car is owned.
void MainMenu::browse(int step) {
    const int count = static_cast<int>(carSettings.size());
    if (count == 0) return;
    // Adding count before the second remainder handles the step below 0: with 5 cars, going back
    // from 0 gives (-1 + 5) % 5 = 4.
    DefCarNumber = ((DefCarNumber + step) % count + count) % count;
    const CarSetting& c = carSettings[static_cast<size_t>(DefCarNumber)];
    setActive(GamePanels.UpgradeCar, c.Bought);
    showCar(DefCarNumber);
    SetCustomizeValues(DefCarNumber);
    // These two calls also reset currentBodyTexture and currentTireTexture, which would otherwise
    // still hold the previous car's preview.
    ChangeBodyText(Keys::BodyTexture(c.Name).get(currentBodyTexture));
    ChangeTireText(Keys::TireTexture(c.Name).get(currentTireTexture));
}

// Buys the car on display. Ownership goes into the key, for the next menu start, and into
// c.Bought, which Update and browse read during this one.
void MainMenu::BuyCar() {
    if (carSettings.empty()) return;
    const int32_t f = funds().balance(Keys::MoneyBalance);
    CarSetting& c = carSettings[static_cast<size_t>(DefCarNumber)];
    if (f < c.price || c.Bought) {
        setActive(GamePanels.NotEnoughMoneyPanel, true);
    } else {
        Keys::BoughtCar(DefCarNumber).set(1);
        funds().setBalance(Keys::MoneyBalance, std::max(0, f - c.price));
        c.Bought = true;
        setActive(GamePanels.UpgradeCar, true);
    }
    RefreshMoneyText();
}

// The last argument selects the stored key in upgradeKey: 0 for speed, 1 for braking, 2 for
// steering. UpgradeText lists its buttons in the same order, so the numbers must change together.
void MainMenu::SpeedUpgrade(ui::Slider& UpSlider) { upgrade(UpSlider, upgradePrices.speed, buySpeed, 0); }
void MainMenu::BrakingUpgrade(ui::Slider& UpSlider) { upgrade(UpSlider, upgradePrices.braking, buyBraking, 1); }
void MainMenu::SteeringUpgrade(ui::Slider& UpSlider) { upgrade(UpSlider, upgradePrices.steering, buySteering, 2); }

namespace {
Keys::ComposedKey<float> upgradeKey(int kind, int car) {
    switch (kind) {
        case 0: return Keys::CarSpeed(car);
        case 1: return Keys::CarBraking(car);
        default: return Keys::CarSteering(car);
    }
}
}  // namespace

void MainMenu::upgrade(ui::Slider& slider, int price, Ref<ui::Button>& button, int kind) {
    if (slider.value() >= kUpgradeCap) {
        if (ui::Button* b = button.get()) b->interactable = false;
    } else {
        const int32_t f = funds().balance(Keys::MoneyBalance);
        if (f >= price) {
            funds().setBalance(Keys::MoneyBalance, f - price);
            slider.setValue(slider.value() + kUpgradeStep);
            // At 0.8 the button stays on for the fifth purchase, and at 1.0 it goes off.
            if (ui::Button* b = button.get()) b->interactable = slider.value() < kUpgradeCap;
            // Saves what the slider holds after the move, not the computed sum, so any limit the
            // slider applies is in the stored level too.
            upgradeKey(kind, DefCarNumber).set(slider.value());
        } else {
            setActive(GamePanels.NotEnoughMoneyPanel, true);
        }
    }
    RefreshMoneyText();
}

void MainMenu::UpgradeText() {
    // Brings the upgrade and paint controls in line with the car on display. Button states come
    // from the stored levels rather than the sliders, which Update may not have reloaded for this
    // car yet.
    if (carSettings.empty()) return;
    SetCustomizeValues(DefCarNumber);
    setText(customizePanel.carName, carSettings[static_cast<size_t>(DefCarNumber)].Name);
    const Ref<ui::Button>* buttons[3] = {&buySpeed, &buyBraking, &buySteering};
    for (int kind = 0; kind < 3; ++kind)
        if (ui::Button* b = buttons[kind]->get()) b->interactable = upgradeKey(kind, DefCarNumber).get() <= kUpgradeCap;
}

// ---- customization ------------------------------------------------------------------------------

void MainMenu::refreshPriceLabel() {
    // Prices the previewed body and tire texture together. Owned ones count 0, so the buy button
    // goes off once both are owned, and an unowned body at 10000 with an owned tire shows 10000.
    const Details* D = DetailsOf(DefCarNumber);
    if (D == nullptr) return;
    // Widened before the addition, so two large int32_t prices cannot overflow.
    const long long price = static_cast<long long>(D->BodyPrice(currentBodyTexture)) + D->TirePrice(currentTireTexture);
    setText(customizePanel.buybuttonTxt, Decimal(price).view());
    if (ui::Button* buy = customizePanel.buyButton.get()) buy->interactable = price > 0;
}

// Puts body texture `select` on the car on display as a preview and updates the price and the
// button highlights. The choice is stored only when that texture is owned, so an unpaid preview is
// gone once the stored textures are applied again.
void MainMenu::ChangeBodyText(int select) {
    Details* D = DetailsOf(DefCarNumber);
    // A stored index outside the list (damaged data) shows texture 0 and is never stored.
    const int shown = D != nullptr ? std::max(0, D->ValidBody(select)) : select;
    if (D != nullptr) {
        D->BodyChangeTextures(shown);
        D->bodyCurrentText = shown;
    }
    // Must come before refreshPriceLabel, which prices currentBodyTexture and takes no argument.
    currentBodyTexture = shown;
    refreshPriceLabel();
    const Ref<ui::Button>* buttons[3] = {&customizePanel.body1, &customizePanel.body2, &customizePanel.body3};
    if (shown >= 0 && shown < 3)
        for (int k = 0; k < 3; ++k) setSelectedAlpha(*buttons[k], k == shown);
    // shown == select keeps a fallback to texture 0 from being saved over the stored index. The
    // size test covers an empty list, where shown is 0 but there is no element to read.
    if (D != nullptr && shown == select && shown < static_cast<int>(D->bodyTextures.size()) &&
        D->bodyTextures[static_cast<size_t>(select)].bought)
        Keys::BodyTexture(carSettings[static_cast<size_t>(DefCarNumber)].Name).set(select);
}

// Works like ChangeBodyText, for the six tire textures. The two previews are independent and meet
// only in the price label and in BuyCustomization.
void MainMenu::ChangeTireText(int select) {
    Details* D = DetailsOf(DefCarNumber);
    const int shown = D != nullptr ? std::max(0, D->ValidTire(select)) : select;
    if (D != nullptr) {
        D->TireChangeTextures(shown);
        D->tireCurrentText = shown;
    }
    currentTireTexture = shown;
    refreshPriceLabel();
    const Ref<ui::Button>* buttons[6] = {&customizePanel.tire1, &customizePanel.tire2, &customizePanel.tire3,
                                         &customizePanel.tire4, &customizePanel.tire5, &customizePanel.tire6};
    if (shown >= 0 && shown < 6)
        for (int k = 0; k < 6; ++k) setSelectedAlpha(*buttons[k], k == shown);
    if (D != nullptr && shown == select && shown < static_cast<int>(D->tireTextures.size()) &&
        D->tireTextures[static_cast<size_t>(select)].bought)
        Keys::TireTexture(carSettings[static_cast<size_t>(DefCarNumber)].Name).set(select);
}

// Sets label and lock of each texture button by ownership for car `carnumber`. It also changes
// data: the price of an owned texture becomes 0.
void MainMenu::SetCustomizeValues(int carnumber) {
    Details* D = DetailsOf(carnumber);
    if (D == nullptr) return;
    const Ref<ui::Button>* bodyButtons[3] = {&customizePanel.body1, &customizePanel.body2, &customizePanel.body3};
    const Ref<GameObject>* bodyLocks[3] = {&customizePanel.body1_lock, &customizePanel.body2_lock,
                                           &customizePanel.body3_lock};
    const Ref<ui::Button>* tireButtons[6] = {&customizePanel.tire1, &customizePanel.tire2, &customizePanel.tire3,
                                             &customizePanel.tire4, &customizePanel.tire5, &customizePanel.tire6};
    const Ref<GameObject>* tireLocks[6] = {&customizePanel.tire1_lock, &customizePanel.tire2_lock,
                                           &customizePanel.tire3_lock, &customizePanel.tire4_lock,
                                           &customizePanel.tire5_lock, &customizePanel.tire6_lock};
    const auto one = [](CustomizeTexture& tex, const Ref<ui::Button>& button, const Ref<GameObject>& lock) {
        if (tex.bought) {
            setText(labelOf(button), "Bought");
            tex.price = 0;
            setActive(lock, false);
        } else {
            setText(labelOf(button), Decimal(tex.price).view());
            setActive(lock, true);
        }
    };
    // Bounded by both the buttons and the list, so a shorter list leaves the spare buttons as they
    // are and a longer one never reaches past the arrays.
    for (size_t k = 0; k < 3 && k < D->bodyTextures.size(); ++k) one(D->bodyTextures[k], *bodyButtons[k], *bodyLocks[k]);
    for (size_t k = 0; k < 6 && k < D->tireTextures.size(); ++k) one(D->tireTextures[k], *tireButtons[k], *tireLocks[k]);
}

// Buys the previewed body and tire texture as one purchase: the balance must cover both, or
// nothing changes. With 12000 in hand, a body at 10000 and a tire at 5000 are refused together,
// though either alone would be affordable.
void MainMenu::BuyCustomization() {
    Details* D = DetailsOf(DefCarNumber);
    // The checks are negative only for an empty list or a null model's absence of one. The
    // indexing further down also relies on ChangeBodyText and ChangeTireText having kept the
    // current indices within the lists.
    if (D == nullptr || D->ValidBody(currentBodyTexture) < 0 || D->ValidTire(currentTireTexture) < 0) {
        RefreshMoneyText();
        return;
    }
    // An owned texture costs nothing, whether or not its price was zeroed yet.
    const int32_t pb = D->BodyPrice(currentBodyTexture);
    const int32_t pt = D->TirePrice(currentTireTexture);
    const int64_t f = funds().balance(Keys::MoneyBalance);
    // Summed in 64 bits, because two int32_t prices could overflow before the comparison.
    if (f < static_cast<int64_t>(pb) + pt) {
        setActive(GamePanels.NotEnoughMoneyPanel, true);
    } else {
        const std::string& N = carSettings[static_cast<size_t>(DefCarNumber)].Name;
        funds().setBalance(Keys::MoneyBalance, static_cast<int32_t>(std::max<int64_t>(0, f - pb - pt)));
        D->bodyTextures[static_cast<size_t>(currentBodyTexture)].bought = true;
        D->tireTextures[static_cast<size_t>(currentTireTexture)].bought = true;
        Keys::BodyTexture(N).set(currentBodyTexture);
        Keys::TireTexture(N).set(currentTireTexture);
        Keys::BodyTextureOwned(N, currentBodyTexture).set(1);
        Keys::TireTextureOwned(N, currentTireTexture).set(1);
        // Runs after the bought flags are set, since it reads them to zero the prices, remove the
        // locks and write "Bought".
        SetCustomizeValues(DefCarNumber);
    }
    RefreshMoneyText();
}

// ---- levels -------------------------------------------------------------------------------------

void MainMenu::currentLevel(int current) {
    // Selects level `current` and repaints every entry. An index that matches no entry stores
    // nothing and draws the whole list unselected.
    const FormatSecondsScript* formatter = GetComponent<FormatSecondsScript>();
    // A new selection takes down the locked-track message that Race may have put up.
    if (ui::Text* t = lockedLevelNotice.get()) setActive(Ref<GameObject>(&t->gameObject()), false);
    for (size_t n = 0; n < levelSettings.size(); ++n) {
        LevelSetting& e = levelSettings[n];
        const int i = static_cast<int>(n);
        if (i == current) {
            // Selecting an entry does not unlock it: e.locked stays as it was, and Race tests it
            // again before loading.
            currentLevelNumber = current;
            setTargetColor(e.panel, kSelected);
            if (ui::Button* b = e.panel.get()) b->interactable = true;
            if (ui::Image* lock = e.lockImage.get()) setActive(Ref<GameObject>(&lock->gameObject()), false);
            Keys::CurrentLevelNumber.set(current);
        } else {
            setTargetColor(e.panel, kUnselected);
            if (ui::Button* b = e.panel.get()) b->interactable = !e.locked;
            if (ui::Image* lock = e.lockImage.get()) setActive(Ref<GameObject>(&lock->gameObject()), e.locked);
        }
        const float best = Keys::BestTime(i).get();
        // A best time of 0 means that none is stored, and then the stars and the label are left
        // alone.
        if (e.bestTime && best != 0.0f) {
            const int32_t s = Keys::LevelStar(i).get();
            ui::Image* stars[3] = {e.stars.Star1.get(), e.stars.Star2.get(), e.stars.Star3.get()};
            // Two stars colour the first two images; a stored count outside 1 to 3 colours none.
            if (s >= 1 && s <= 3)
                for (int k = 0; k < s; ++k)
                    if (stars[k] != nullptr) stars[k]->color = kStarYellow;
            const std::string time = formatter != nullptr ? formatter->FormatSeconds(best) : FormatSeconds(best);
            setText(e.bestTime, "Best : " + time);
        }
    }
}

// Stores only on turning on, so the difficulty being switched off cannot overwrite the new one.
// The lap count is written along with the mode to keep the two keys in step.
void MainMenu::GameModeEasy(ui::Toggle& value) {
    if (!value.isOn()) return;
    Keys::GameMode.set(Keys::GameModes::Easy);
    Keys::MaxLaps.set(Keys::GameModes::MaxLapsFor(Keys::GameModes::Easy));
}

void MainMenu::GameModeMedium(ui::Toggle& value) {
    if (!value.isOn()) return;
    Keys::GameMode.set(Keys::GameModes::Medium);
    Keys::MaxLaps.set(Keys::GameModes::MaxLapsFor(Keys::GameModes::Medium));
}

void MainMenu::GameModeHard(ui::Toggle& value) {
    if (!value.isOn()) return;
    Keys::GameMode.set(Keys::GameModes::Hard);
    Keys::MaxLaps.set(Keys::GameModes::MaxLapsFor(Keys::GameModes::Hard));
}

void MainMenu::Race() {
    // Lowered once a load is under way, so a second press does not start another one.
    if (!raceBool) return;
    // A locked level never loads; the player is told what unlocks it.
    if (LevelLocked(currentLevelNumber)) {
        if (ui::Text* t = lockedLevelNotice.get()) {
            const std::string& rule = levelSettings[static_cast<size_t>(currentLevelNumber)].unlockRule;
            setText(t, rule.empty() ? std::string_view("This track is locked") : std::string_view(rule));
            setActive(Ref<GameObject>(&t->gameObject()), true);
        }
        return;
    }
    raceBool = false;
    setActive(FadeBackGround, true);
    LoadLevelGame();
}

// Levels 0 to 7 have build indices 3 to 10, while level 8, the free-style arena, comes before them
// at 2.
int MainMenu::SceneOfLevel(int level) { return level == 8 ? 2 : level + 3; }

void MainMenu::LoadLevelGame() {
    // The scene is looked up before any texture or load is touched, so a level without one leaves
    // the menu running.
    const int scene = SceneOfLevel(currentLevelNumber);
    Engine* engine = Engine::currentOrNull();
    if (engine == nullptr || !engine->HasScene(scene)) {
        Log::Error("menu: level {} has no race scene (build index {}); staying in the menu", currentLevelNumber, scene);
        // Undoes what Race did just before, so that the button works again and the fade no longer
        // covers the menu.
        raceBool = true;
        setActive(FadeBackGround, false);
        return;
    }
    // The race car wears the template's materials: give every car its stored (owned) textures
    // back, so an unbought preview does not ride into the race.
    applyStoredTextures();
    // Update polls this operation for the loading bar and divides its progress by 0.9, so 0.45
    // shows half a bar and 0.9 a full one.
    sceneLoadingOperation = SceneManager::LoadSceneAsync(scene);
}

// Goes over every car, not just the one on display, and writes no keys. A stored choice that is
// unowned or outside the list puts texture 0 on the material.
void MainMenu::applyStoredTextures() {
    for (size_t i = 0; i < carSettings.size(); ++i) {
        Details* D = DetailsOf(static_cast<int>(i));
        if (D == nullptr) continue;
        const std::string& N = carSettings[i].Name;
        const auto owned = [](const std::vector<CustomizeTexture>& list, int k) {
            // The range is tested before the element is read, so a damaged stored index simply
            // counts as not owned.
            return k >= 0 && k < static_cast<int>(list.size()) && list[static_cast<size_t>(k)].bought;
        };
        const int b = Keys::BodyTexture(N).get();
        const int t = Keys::TireTexture(N).get();
        D->BodyChangeTextures(owned(D->bodyTextures, b) ? b : 0);
        D->TireChangeTextures(owned(D->tireTextures, t) ? t : 0);
    }
}

// ---- settings -----------------------------------------------------------------------------------

void MainMenu::QualitySetting(int quality) {
    // Only the four levels exist; a damaged stored value keeps the current one (and is still
    // stored as it was given).
    if (quality >= 0 && quality < QualitySettings::kLevelCount) QualitySettings::SetQualityLevel(quality, true);
    Keys::QualitySettings.set(quality);
    // There are toggles for 0 to 3 only; with another value they keep their state.
    if (quality < 0 || quality > 3) return;
    const Ref<ui::Toggle>* toggles[4] = {&settingPanel.verylow, &settingPanel.low, &settingPanel.medium,
                                         &settingPanel.high};
    // Silently: each toggle's handler calls this operation when its toggle turns on.
    for (int k = 0; k < 4; ++k)
        if (ui::Toggle* t = toggles[k]->get()) t->SetIsOnWithoutNotify(k == quality);
}

void MainMenu::EditAxleSteer() {
    if (ui::Slider* s = axleSlider.get()) Keys::AxleSteerCon.set(s->value());
}

void MainMenu::DisableAudioButton(ui::Toggle& toggle) {
    AudioListener::setVolume(toggle.isOn() ? 1.0f : 0.0f);
    // Inverted on purpose to match Awake, which reads 0 as sound on.
    Keys::AudioActive.set(toggle.isOn() ? 0 : 1);
}

void MainMenu::DisableMusicButton(ui::Toggle& toggle) {
    if (AudioSource* m = music_.get()) m->setMute(!toggle.isOn());
    Keys::MusicActive.set(toggle.isOn() ? 0 : 1);
}

// Stores the flag only, with 0 for on as for sound and music; nothing is applied here.
void MainMenu::DisableVibration(ui::Toggle& toggle) { Keys::VibrationActive.set(toggle.isOn() ? 0 : 1); }

// The three control handlers ignore a toggle going off, so the order in which the old and the new
// one report does not matter.
void MainMenu::ControlModeButtons(ui::Toggle& toggle) {
    if (toggle.isOn()) Keys::ControlMode.set(Keys::ControlModes::Buttons);
}

void MainMenu::ControlModeWheelSteer(ui::Toggle& toggle) {
    if (toggle.isOn()) Keys::ControlMode.set(Keys::ControlModes::WheelSteer);
}

void MainMenu::ControlModeAccel(ui::Toggle& toggle) {
    if (toggle.isOn()) Keys::ControlMode.set(Keys::ControlModes::Accel);
}

void MainMenu::EraseSave() {
    EraseSavedProgress();  // every key, then the running funds store
    // Update may store DefCarNumber as the raced car while the garage is open, so the old number
    // must not survive the erase.
    DefCarNumber = 0;
    // Loading a scene afresh is needed because carSettings and levelSettings still hold the erased
    // ownership and unlock flags in memory.
    SceneManager::LoadScene(0);
}

namespace {
constexpr std::string_view kPlaces[] = {"garage", "levels", "hard", "freestyle"};
constexpr int kFreeStyleLevel = 8;
}  // namespace

bool MainMenu::KnowsPlace(std::string_view place) {
    return std::find(std::begin(kPlaces), std::end(kPlaces), place) != std::end(kPlaces);
}

// Opens the menu at a named place, or returns false and changes nothing for a name outside
// kPlaces. "hard" and "freestyle" both open the level list and then make a choice in it.
bool MainMenu::ShowPlace(std::string_view place) {
    if (!KnowsPlace(place)) return false;
    // CurrentPanel does not touch the settings or the money notice, so both are closed here or
    // they would stay over the new panel.
    SettingActive(false);
    setActive(GamePanels.NotEnoughMoneyPanel, false);
    if (place == "garage") {
        CurrentPanel(static_cast<int>(ePanels::CarGaragePan));
        // CurrentPanel refreshes the texture buttons only when it changes the car, so the garage
        // needs this call for its name, locks and upgrade buttons.
        UpgradeText();
        return true;
    }
    CurrentPanel(static_cast<int>(ePanels::LevelsPan));
    // Nothing is stored here; the mode and lap count depend on the toggle's change handler.
    if (place == "hard") setToggle(Hard, true);
    // LevelLocked is also false for an index outside the list, hence the separate size test. If
    // the arena is locked, the list opens with its selection unchanged.
    if (place == "freestyle" && !LevelLocked(kFreeStyleLevel) && kFreeStyleLevel < static_cast<int>(levelSettings.size()))
        currentLevel(kFreeStyleLevel);
    return true;
}

void MainMenu::SettingActive(bool activePanelShown) { setActive(GamePanels.Settings, activePanelShown); }

void MainMenu::ClickRateButton() {
    if (devInfo) devInfo->Rate();
}

void MainMenu::ClickMoreButton() {
    if (devInfo) devInfo->More();
}

void MainMenu::ClickExitButton() { Application::Quit(); }

void MainMenu::ClickAchievement() {
    // Without an achievements service the click does nothing.
    if (AchievementsService* views = Services::achievements()) views->ShowAchievementsUI();
}

void MainMenu::ClickLeaderboard() {
    if (AchievementsService* views = Services::achievements()) views->ShowLeaderboardUI();
}

void MainMenu::ShareOnFacebook() {
    if (LinkOpener* links = Services::links()) links->Open(GameLinkFacebook);
}

// ---- helpers ------------------------------------------------------------------------------------

Details* MainMenu::DetailsOf(int car) const {
    // An index outside the list, a car without a model and a model without Details all give null,
    // so callers need to test just one pointer.
    if (car < 0 || car >= static_cast<int>(carSettings.size())) return nullptr;
    GameObject* model = carSettings[static_cast<size_t>(car)].Car.get();
    return model != nullptr ? model->GetComponent<Details>() : nullptr;
}

int MainMenu::FirstUnlockedLevel() const {
    for (size_t i = 0; i < levelSettings.size(); ++i)
        if (!levelSettings[i].locked) return static_cast<int>(i);
    // Also reached when every level is locked; Race then still refuses level 0.
    return 0;
}

bool MainMenu::LevelLocked(int level) const {
    // True implies a valid index, which Race relies on when it reads the level's unlockRule. An
    // index outside the list counts as not locked.
    return level >= 0 && level < static_cast<int>(levelSettings.size()) && levelSettings[static_cast<size_t>(level)].locked;
}

int MainMenu::StoredCarIndex() const {
    const int32_t stored = Keys::CurrentCar.get();
    // An empty list gives 0 as well, so callers check carSettings before they index it.
    return (stored >= 0 && stored < static_cast<int32_t>(carSettings.size())) ? stored : 0;
}

void MainMenu::showCar(int index) {
    // Activates one model and hides the others; an index outside the list would hide them all.
    for (size_t i = 0; i < carSettings.size(); ++i) setActive(carSettings[i].Car, static_cast<int>(i) == index);
}

}  // namespace lap::game
