#pragma once
// The boot scene (build index 0) and the menu scene (build index 1).
//
// Boot: a camera, the splash (wordmark and loading pill) and loadMainScene, which loads the menu
// after 0.5 s of game time. It also warms the car templates and the sound synthesizer while the
// splash shows, so the menu opens without a stall.
//
// Menu: the garage (floor, back walls, light strips, the turntable with the ten garage cars as
// real car objects, key, rim and fill lights), the main camera object tagged "MainCamera" with
// Camera, AudioListener, MainMenu, the menu music AudioSource, FormatSecondsScript and
// CameraAround, and the UI: the money pill, the four panels (main, garage, levels, settings),
// the dialogs (not enough money, erase confirmation) and the fade with the loading bar.
//
// The kept ads manager ("Ads") is added with the menu; its banner's strip (data/ads, at the
// configured banner position) is kept free: the menu's screens are fitted into the rest.
//
// Objects the tests and scripted play address by name (all Buttons unless noted):
//   main panel:   "RaceButton" (to the levels), "GarageButton", "SettingsButton", "RateButton",
//                 "MoreButton", "AchievementsButton", "LeaderboardButton", "ShareButton", "ExitButton",
//                 "FreeCoinsButton" (opens the reward panel), "DownloadButton" (the promotion)
//   garage:       "NextCarButton", "BackCarButton", "BuyCarButton", "BuySpeed", "BuyBraking",
//                 "BuySteering", "UpgradeTab" / "PaintTab" (Toggles), "body1".."body3",
//                 "tire1".."tire6", "BuyPaintButton", "GarageBackButton"
//   levels:       "Level0".."Level8", "Easy", "Medium", "Hard" (Toggles), "StartRaceButton",
//                 "LevelsBackButton"
//   settings:     "verylow", "low", "medium", "high", "ButtonMode", "WheelSteerMode", "AccelMode",
//                 "audioToggle", "musicToggle", "vibrationToggle" (Toggles), "axleSlider" (Slider),
//                 "EraseButton", "SettingsCloseButton", "PrivacyButton", "AdChoicesButton",
//                 "SettingsRateButton", "SettingsMoreButton"
//   dialogs:      "NotEnoughMoneyOk", "WatchVideoButton", "EraseConfirmButton", "EraseCancelButton",
//                 "RewardsCloseButton" and the reward buttons ("Button_Youtube", ...)
//   turning area: "TurnArea" (EventTrigger)
// Panels by name: "MainMenuPanel", "CarGaragePanel", "NewCar", "UpgradeCar", "LevelChooserPanel",
// "SettingsPanel", "NotEnoughMoneyPanel", "EraseConfirmPanel", "RewardsPanel", "FadeBackGround".
#include "platform/scene/Engine.h"

#include <memory>

namespace lap::content {

struct CarTemplateSet;

struct MenuSceneOptions {
    // The garage's cars; null uses CarTemplates::Shared() (the game's catalog).
    std::shared_ptr<const CarTemplateSet> cars;
};

SceneDef MakeBootSceneDef();
// Waits for the boot's background warm-up (car textures, level cards, menu music) if one is under
// way. The warm-up fills process-wide caches, so a game that quits during the splash calls this
// before it ends: the caches must not be torn down under the worker.
void FinishBootWarmUp();
SceneDef MakeMenuSceneDef(MenuSceneOptions options = {});

}  // namespace lap::content
