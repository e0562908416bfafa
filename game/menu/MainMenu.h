#pragma once
// MainMenu: the menu scene's controller, on the menu's main camera object (beside the menu music
// AudioSource and a FormatSecondsScript). It owns the garage's car list, the level list and every
// widget reference of the four panels; everything it shows is rebuilt from the preference store
// and the funds store each time the menu scene is created (nothing is kept across scene loads).
//
// Start-up (Awake, when the menu scene is created, all references already set by the scene):
// difficulty toggles, axle steer, time scale 1, the main panel, quality, control-mode toggles,
// "CurrentLevelNumber" = last level entry, unlocks, the level list, control mode again,
// "BoughtCar0", the first textures of the first ten cars, vibration, sound, music, the current
// car, every car's textures and prices, the current car's texture buttons, owned cars and the one
// model shown. Then, before the first frame (Start), RefreshMoneyText().
//
// Every frame (Update): stat bars from the upgrade sliders (the car's measured figures at those
// levels, see CarFigures.h, mapped over the whole garage), the upgrade sliders from the store,
// the price of the shown textures, the garage caption (and "CurrentCar" while an owned car is
// shown in the garage), and the back key, which quits while the main panel is showing.
//
// Toggle handlers run only when a toggle's state changes (platform/ui/Toggle.h), also when the
// start-up switches one; the scene's initial toggle states decide which handlers start-up runs.
//
// Sound behaviour kept beyond the menu rules:
//   - a stored "CurrentCar" outside the car list shows car 0; the key is not rewritten for it;
//   - the texture seeding of the first ten cars covers min(10, car count) cars;
//   - a stored texture index outside a car's lists shows and prices texture 0 and is not stored;
//   - an owned texture costs 0 in BuyCustomization and in the price label, whether or not
//     SetCustomizeValues has zeroed its price yet;
//   - QualitySetting applies only levels 0-3 (another value keeps the current level); it still
//     stores the value as given;
//   - a lock locks: start-up selects the first unlocked level when the stored (last) entry is
//     locked, and Race() never loads a locked level - it shows the level's unlock rule in
//     lockedLevelNotice instead;
//   - before a race loads, every car's materials get its stored (owned) textures back, so a
//     preview that was never bought does not ride into the race.
// Main thread only.
#include "game/menu/CarFigures.h"
#include "game/menu/Economy.h"
#include "platform/scene/AsyncOperation.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lap {
class GameObject;
class AudioSource;
namespace ui {
class Text;
class Image;
class Button;
class Toggle;
class Slider;
}  // namespace ui
}  // namespace lap

namespace lap::game {

class Details;
class DeveloperInfo;

class MainMenu : public Behaviour {
public:
    // ---- nested records ----------------------------------------------------------------------
    enum class ePanels : int32_t { MenuPan = 0, SettingsPan = 1, CarGaragePan = 2, LevelsPan = 3 };

    // The menu's panel objects (scene).
    struct Panels {
        Ref<GameObject> MainMenu;             // the main menu panel
        Ref<GameObject> CarGarage;            // the garage panel
        Ref<GameObject> NewCar;               // sale group of an unowned car (per-frame refresh)
        Ref<GameObject> UpgradeCar;           // upgrade group of an owned car
        Ref<GameObject> NotEnoughMoneyPanel;  // shown when a purchase is refused
        Ref<GameObject> LevelChooser;         // the level list panel
        Ref<GameObject> Settings;             // the settings panel
    };
    // Display figures of one car (stat bars only). The bars show `figures`, measured on the
    // proving ground by upgrade level, when the car has them; the three display numbers are the
    // fallback for a car without (bar = (figure + 5 x level) / 100, or / 50 for steering).
    struct CarPowerClass {
        float maxSpeed = 80.0f;
        float braking = 1000.0f;
        float steering = 10.0f;
        CarFigures figures;
    };
    // One car of the garage.
    struct CarSetting {
        std::string Name = "Car1";  // caption and prefix of the car's texture keys
        int32_t price = 20000;      // money units
        Ref<GameObject> Car;        // the model in the menu scene; carries its Details
        CarPowerClass CarPower;
        bool Bought = false;        // owned (from the store at start-up, or a purchase)
    };
    struct StarClass {
        Ref<ui::Image> Star1, Star2, Star3;
    };
    // One entry of the level list (index = level number).
    struct LevelSetting {
        bool locked = true;
        Ref<ui::Text> bestTime;   // may be unset
        Ref<ui::Image> lockImage;
        Ref<ui::Button> panel;    // selects the level; its target graphic is painted
        StarClass stars;
        std::string unlockRule;   // how to unlock it, in words (shown when a locked level is raced)
    };
    // Quality toggles: verylow = 0, low = 1, medium = 2, high = 3.
    struct SettingsPanel {
        Ref<ui::Toggle> verylow, low, medium, high;
    };
    // Texture buttons of the garage; body1..3 show body textures 0..2, tire1..6 tire textures 0..5.
    // Each button has a child "Text" (its label) and a CanvasGroup (alpha 1 selected, 0.5 not).
    struct CustomizePanel {
        Ref<ui::Button> body1, body2, body3;
        Ref<ui::Button> tire1, tire2, tire3, tire4, tire5, tire6;
        Ref<GameObject> body1_lock, body2_lock, body3_lock;
        Ref<GameObject> tire1_lock, tire2_lock, tire3_lock, tire4_lock, tire5_lock, tire6_lock;
        Ref<ui::Text> buybuttonTxt;  // price of the shown textures
        Ref<ui::Text> carName;
        // Optional: the buy button, usable only while the shown pair costs something (an owned
        // pair is chosen by tapping its swatches; buying it again would pay nothing for nothing).
        Ref<ui::Button> buyButton;
    };

    // The colours of the level list.
    static constexpr float kSelectedGrey = 1.0f;     // selected entry: white
    static constexpr float kUnselectedGrey = 0.3f;   // other entries: dark grey

    // ---- scene references and configuration -----------------------------------------------------
    std::shared_ptr<const DeveloperInfo> devInfo;  // rate and more-games links
    Panels GamePanels;
    std::vector<CarSetting> carSettings;      // garage order; index = car number
    std::vector<LevelSetting> levelSettings;  // index = level number
    SettingsPanel settingPanel;
    CustomizePanel customizePanel;
    Ref<ui::Text> myMoneyText, coinMoneyText;
    Ref<ui::Text> carNameText, carPriceText;
    Ref<ui::Slider> maxSpeedSlider, brakingSlider, nitroSlider;  // nitroSlider shows steering
    Ref<ui::Slider> accelerationSlider;  // optional: 0-100 of measured figures
    // Optional: the measured figures as text beside the bars ("212", "0-100 4.42 s", "41 m", "1.45 g").
    Ref<ui::Text> maxSpeedText, accelerationText, brakingText, steeringText;
    GarageBars garageBars;  // bar lengths over the whole garage (set with carSettings)
    Ref<ui::Slider> axleSlider;
    Ref<ui::Slider> SpeedUpgradeSlider, BrakingUpgradeSlider, SteeringUpgradeSlider;
    Ref<ui::Button> buySpeed, buyBraking, buySteering;
    Ref<ui::Toggle> audioToggle, musicToggle, vibrationToggle;
    Ref<ui::Toggle> ButtonMode, WheelSteerMode, AccelMode;
    Ref<ui::Toggle> Easy, Medium, Hard;
    Ref<GameObject> FadeBackGround;  // shown when a race is started
    std::string GameLinkFacebook;    // opened by ShareOnFacebook
    Ref<ui::Slider> loadingBar;      // optional: progress of the race scene's load (0..1)
    UpgradePrices upgradePrices;     // price of one level of each kind (data/config/economy.json)
    Ref<ui::Text> lockedLevelNotice; // optional: says how to unlock a locked level the race button was pressed on

    // ---- state ------------------------------------------------------------------------------------
    ePanels activePanel = ePanels::MenuPan;
    int32_t DefCarNumber = 0;        // the car on display
    int32_t currentBodyTexture = 0;  // texture indices shown on the current car
    int32_t currentTireTexture = 0;
    bool raceBool = true;            // a race may still be started from this menu
    int32_t currentLevelNumber = 0;  // selected level
    std::shared_ptr<AsyncOperation> sceneLoadingOperation;  // the race scene's load, once started

    // ---- hooks ------------------------------------------------------------------------------------
    void Awake() override;   // the start-up sequence
    void Start() override;   // RefreshMoneyText, once before the first frame
    void Update() override;  // the per-frame refresh

    // ---- panels (5.1) -----------------------------------------------------------------------------
    void RefreshMoneyText();
    void CurrentPanel(int Panel);

    // ---- garage (5.2) -----------------------------------------------------------------------------
    void NextCar();
    void BackCar();
    void BuyCar();
    void SpeedUpgrade(ui::Slider& UpSlider);
    void BrakingUpgrade(ui::Slider& UpSlider);
    void SteeringUpgrade(ui::Slider& UpSlider);
    void UpgradeText();

    // ---- customization (5.3) ----------------------------------------------------------------------
    void ChangeBodyText(int select);
    void ChangeTireText(int select);
    void SetCustomizeValues(int carnumber);
    void BuyCustomization();

    // ---- levels (5.4) -----------------------------------------------------------------------------
    void currentLevel(int current);
    void GameModeEasy(ui::Toggle& value);
    void GameModeMedium(ui::Toggle& value);
    void GameModeHard(ui::Toggle& value);
    void Race();
    void LoadLevelGame();

    // ---- settings (5.5) ---------------------------------------------------------------------------
    void QualitySetting(int quality);
    void EditAxleSteer();
    void DisableAudioButton(ui::Toggle& toggle);
    void DisableMusicButton(ui::Toggle& toggle);
    void DisableVibration(ui::Toggle& toggle);
    void ControlModeButtons(ui::Toggle& toggle);
    void ControlModeWheelSteer(ui::Toggle& toggle);
    void ControlModeAccel(ui::Toggle& toggle);
    void EraseSave();
    void SettingActive(bool activePanel);
    void ClickRateButton();
    void ClickMoreButton();
    void ClickExitButton();
    void ClickAchievement();
    void ClickLeaderboard();
    void ShareOnFacebook();

    // ---- places the game's own ads lead to ------------------------------------------------------------
    // Opens one of the menu's places over whatever shows (the settings panel and the not-enough-
    // money message close; other dialogs are the caller's): "garage" (the garage, as its button
    // opens it), "levels" (the track list), "hard" (the track list with Hard chosen), "freestyle"
    // (the track list with the stunt arena selected when it is unlocked). False for any other
    // text, which changes nothing.
    bool ShowPlace(std::string_view place);
    static bool KnowsPlace(std::string_view place);
    // ---- helpers (also for tests) -------------------------------------------------------------------
    // The Details on the model of car `car` (null when the index or the model has none).
    Details* DetailsOf(int car) const;
    // "CurrentCar" as an index of carSettings: the stored value, or 0 when it lies outside.
    int StoredCarIndex() const;
    // The build index LoadLevelGame loads for a level number: 2 for 8, n + 3 otherwise.
    static int SceneOfLevel(int level);
    // The first level of the list that is not locked (0 when every entry is locked or none exists).
    int FirstUnlockedLevel() const;
    // Whether level `level` is an entry of the list that is locked.
    bool LevelLocked(int level) const;
    // The menu music source (the AudioSource on this object; null when there is none).
    AudioSource* menuMusic() const { return music_.get(); }

private:
    void browse(int step);
    // Step 1 of the per-frame refresh: the stat bars (and their texts) of car `c`.
    void refreshStatBars(const CarSetting& c);
    int32_t shownFiguresKey_ = -1;  // car and levels whose figures the texts hold
    // One upgrade purchase; kind 0 speed, 1 braking, 2 steering.
    void upgrade(ui::Slider& slider, int price, Ref<ui::Button>& button, int kind);
    // Activates the model of car `index` and deactivates every other.
    void showCar(int index);
    void applyStoredTextures();
    void refreshPriceLabel();

    Ref<AudioSource> music_;
};

}  // namespace lap::game
