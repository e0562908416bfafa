#pragma once
// GameUI: the race controller, on the main camera object of every race scene, beside the chase
// camera (VehicleCamera), the intro animation, the blur effect and a sound source.
//
// Stages: frozen (time scale 0, silent) until TapToStart -> 4.5 s intro -> countdown 3, 2, 1,
// "Go !" (gameStart set once the value is below 0.5) -> race (positions every frame) -> the
// player's lap is counted and the chase camera sets gameFinish -> results once -> restart or menu.
//
// Frame update order: loading bar, results (while gameFinish), free-style score, positions,
// intro and countdown, then the back key (Escape, a phone's back button, the pad's B, Back and Start): in a running race it
// pauses, while paused it resumes. Every car's VehicleControl reads gameStart, gameFinish, areYouReady and
// which of ButtonsUI / WheelSteerUI / AccelUI is active; AIVehicle sets racerFinish.
//
// Sound behaviour kept beyond the race rules:
//   - positions also freeze for a car whose lap count is already >= 1, so the order in which the
//     trackers and this controller update cannot hand the second finisher rank 1;
//   - the results' one-time steps are gated on FinishPanel's own shown flag (a missing panel
//     still runs them once);
//   - the intro step shows MenuPanel only until the results show (the results hide it for good);
//   - an opponent that has not completed its lap shows "--:--.--" as its time, not 00:00.00;
//   - once RestLevel or MenuLevel started a leave transition, later calls do nothing (the
//     free-style score is credited once and one load is started);
//   - the free-style score counts time in the air in sixtieths of a second of scaled time, not
//     rendered frames: a frame of 1/60 s in the air adds 1 as before, a 30 fps frame adds 2, so
//     the same jump scores the same at any frame rate.
// Main thread only.
#include "platform/core/Color.h"
#include "platform/scene/AsyncOperation.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Coroutine.h"
#include "platform/scene/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lap {
class GameObject;
class Transform;
class AudioSource;
class AudioClip;
class BlurEffect;
namespace ui {
class Text;
class Image;
class Toggle;
class Slider;
class Animator;
}  // namespace ui
}  // namespace lap

namespace lap::game {

class VehicleControl;
class AIVehicle;
class RacePath;

class GameUI : public Behaviour {
public:
    struct StarClass {
        float bestTime = 20.0f;  // s, the level's target time (three stars below it)
        Ref<ui::Image> Star1, Star2, Star3;
    };
    struct GameSoundsClass {
        std::shared_ptr<AudioClip> ready, one, two, three, go, youLost, youWin;  // `ready` is not played
    };
    // Orders cars by descending ranking score (AIVehicle::timerNumber).
    struct sort {
        bool operator()(const Ref<GameObject>& a, const Ref<GameObject>& b) const;
        // Compare(a, b) = b.timerNumber compared with a.timerNumber: <0, 0, >0.
        static int Compare(const GameObject& a, const GameObject& b);
    };

    // The gold of a lit star.
    static constexpr Color kStarGold{1.0f, 0.92156863f, 0.015686275f, 1.0f};

    // --- state -------------------------------------------------------------------------------
    float startGameTime = 3.0f;   // countdown value, 3 down to -0.6
    float areYouReady = 3.0f;     // intro timer, 3 down to 0 (at 1/1.5 per second: 4.5 s)
    bool isStart = false;         // tapped to start and not paused
    bool gameStart = false;       // the race runs: cars may drive, clocks run
    bool gameStartTimer = false;  // the countdown is over
    bool gameFinish = false;      // the player finished (VehicleCamera sets it)
    bool racerFinish = false;     // some car reached its final waypoint (AIVehicle sets it)
    bool carRaceFinish = false;   // the position pass saw a car's FinishLap
    std::vector<Ref<GameObject>> carsPosList;  // cars sorted by position
    int32_t scoreFreestyle = 0;   // free-style airtime score (sixtieths of a second in the air)
    int32_t CurrentLevel = 0;     // "CurrentLevelNumber"
    Ref<Transform> target;        // the chase camera's target (player's car)
    Ref<GameObject> player;       // the player's car
    Ref<VehicleControl> playerScript;
    Ref<AIVehicle> AIVehicleScript;  // the player's tracker
    Ref<GameObject> AICar;        // the opponent
    StarClass stars;
    GameSoundsClass gameSounds;
    int32_t levelBounds = 0, rankPrize = 0, racePrize = 0, totalPrize = 0;

    // --- scene references --------------------------------------------------------------------
    Ref<ui::Text> startTimeUI, poses, currentTime, bestTime, scoreText;
    Ref<GameObject> wrongWay;  // wrong-way sign (an image object), shown while the tracker flags it
    Ref<ui::Text> finishYourTime, finishEnemyTime, finishBestTime, finishYourRank, finishBestRank,
        finishLevelBounds, finishRankPrize, finishRacePrize, finishTotalPrize;
    Ref<ui::Toggle> audioToggle, musicToggle;
    Ref<ui::Slider> loadingBar;
    Ref<GameObject> WheelSteerUI, ButtonsUI, AccelUI;  // the three on-screen control layouts
    Ref<GameObject> controlButtons;  // root of the on-screen driving controls
    Ref<GameObject> CarPanel;        // the car's gauges
    Ref<GameObject> MenuPanel;       // in-race panel (pause button), shown once the countdown begins
    Ref<GameObject> puasedPanel;     // pause panel
    Ref<GameObject> FinishPanel;     // results panel
    Ref<ui::Animator> FadeBackGround;  // screen fade; bool "FadeOut"
    Ref<AudioSource> Music;          // background music
    Ref<BlurEffect> blueEffect;      // own object's blur
    Ref<AudioSource> audioSource;    // own object's countdown/result sounds
    std::shared_ptr<AsyncOperation> sceneLoadingOperation;  // pending background load

    // --- hooks -------------------------------------------------------------------------------
    void Start() override;
    void Update() override;

    // Bound to the tap-to-start control.
    void TapToStart();
    // One countdown tick (called by Update).
    void StartingGameTimer();
    std::string FormatSeconds(float elapsed) const;

    // Pause, restart and scene transitions (bound to buttons and toggles).
    void PuasedLevel();
    void ResumeLevel();
    void RestLevel();
    void MenuLevel();
    void DisableAudioButton(ui::Toggle& toggle);
    void DisableMusicButton(ui::Toggle& toggle);
    Task LoadLevelGame(float waitTime, int number);
    Task LoadLevelAsync(int current);

    // A leave transition (restart or menu) has started.
    bool isLeaving() const { return leaving_; }
    // The stars the race earned, decided with the results (0..3; -1 before the finish).
    int earnedStars() const { return earnedStars_; }

    // The star count for race time T against target B: 3 below B, 2 below B+6, 1 below B+10, else 0.
    static int StarsFor(float raceTime, float targetTime);

private:
    void updateLoadingBar(float dt);
    void updateResults();
    void runResultsOnce();
    void updateFreestyle();
    void updatePositions();
    void updateIntro(float dt);
    void updateBackKey();
    RacePath* racePath() const;
    void beginLeave(int sceneNumber);
    void playClip(const std::shared_ptr<AudioClip>& clip);
    void applyListenerVolumeFromStore();

    struct CarParts {
        Ref<GameObject> car;
        Ref<VehicleControl> vc;
        Ref<AIVehicle> ai;
    };
    const CarParts* partsOf(const GameObject* car);
    std::vector<CarParts> parts_;  // each race car's controller and tracker, found once

    bool leaving_ = false;
    uint64_t startFrame_ = UINT64_MAX;  // frame of the tap to start
    double airTime_ = 0.0;  // s in the air not yet counted into scoreFreestyle (under 1/60 s)
    std::vector<Ref<AIVehicle>> finishOrder_;  // cars in the order they crossed the line
    bool resultsDone_ = false;
    int earnedStars_ = -1;
    Ref<RacePath> racePath_;
};

}  // namespace lap::game
