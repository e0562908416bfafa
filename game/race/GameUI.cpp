#include "game/race/GameUI.h"

#include "game/common/FormatSeconds.h"
#include "game/common/MathHelpers.h"
#include "game/race/RaceActions.h"
#include "game/race/RacePrizes.h"
#include "game/state/Keys.h"
#include "game/state/RaceResult.h"
#include "game/track/AIVehicle.h"
#include "game/track/RacePath.h"
#include "game/vehicle/VehicleCamera.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/BlurEffect.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/services/ServicesSystem.h"
#include "platform/storage/FundsStore.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace lap::game {

namespace {

// The ranking score of a car's tracker; a car without one (or a NaN score) sorts last.
float scoreOf(const AIVehicle* ai) {
    // NaN compares false with everything, which would break the strict ordering std::sort relies
    // on, so it is mapped to the lowest score.
    if (ai == nullptr || std::isnan(ai->timerNumber)) return -INFINITY;
    return ai->timerNumber;
}
float rankingScore(const GameObject* car) { return car != nullptr ? scoreOf(car->GetComponent<AIVehicle>()) : -INFINITY; }

// Writes only on a change, so callers may pass the same text every frame; assign can reuse the
// label's existing buffer.
void setText(ui::Text* label, std::string_view text) {
    if (label != nullptr && label->text != text) label->text.assign(text.data(), text.size());
}

// Callers repeat this every frame, so SetActive is reached only when the object's own flag really
// differs.
void setActive(GameObject* go, bool on) {
    if (go != nullptr && go->activeSelf() != on) go->SetActive(on);
}

}  // namespace

// --- sort ---------------------------------------------------------------------------------------

int GameUI::sort::Compare(const GameObject& a, const GameObject& b) {
    // With scores a = 5 and b = 3, sb < sa gives -1, so a comes first. Equal scores give 0.
    const float sa = rankingScore(&a), sb = rankingScore(&b);
    // b.timerNumber compared with a.timerNumber: descending scores.
    return sb < sa ? -1 : (sb > sa ? 1 : 0);
}

// Must stay a strict >: std::sort needs equal elements to compare false both ways, as two cars
// without trackers do at -INFINITY.
bool GameUI::sort::operator()(const Ref<GameObject>& a, const Ref<GameObject>& b) const {
    return rankingScore(a.get()) > rankingScore(b.get());
}

// Each limit is exclusive. With a target of 20 s, 19.9 earns three stars, 20.0 two, 26.0 one and
// 30.0 none.
int GameUI::StarsFor(float raceTime, float targetTime) {
    if (raceTime < targetTime) return 3;
    if (raceTime < targetTime + 6.0f) return 2;
    if (raceTime < targetTime + 10.0f) return 1;
    return 0;
}

std::string GameUI::FormatSeconds(float elapsed) const { return game::FormatSeconds(elapsed); }

RacePath* GameUI::racePath() const {
    // Uses the reference Start cached. If that is empty, each call searches the scene again,
    // because this const method does not store what it finds.
    if (RacePath* r = racePath_.get()) return r;
    // Found by the set-up object's name, as the race scenes name it.
    GameObject* go = GameObject::Find("AIContoller");
    return go != nullptr ? go->GetComponent<RacePath>() : nullptr;
}

// The stored flag is inverted: 0 means sound on, any other value means silent.
void GameUI::applyListenerVolumeFromStore() { AudioListener::setVolume(Keys::AudioActive.get() != 0 ? 0.0f : 1.0f); }

// Does nothing when the source already holds the clip. That lets the countdown call it every frame
// and still start each sound once, but it also means the same clip is not replayed until another
// one has been set.
void GameUI::playClip(const std::shared_ptr<AudioClip>& clip) {
    AudioSource* src = audioSource.get();
    if (src == nullptr || clip == nullptr) return;
    if (src->clip() == clip) return;
    src->setClip(clip);
    src->Play();
}

// --- start ----------------------------------------------------------------------------------------

void GameUI::Start() {
    // 1.
    isStart = false;
    setActive(MenuPanel.get(), false);
    // 2.
    blueEffect = GetComponent<BlurEffect>();
    audioSource = GetComponent<AudioSource>();
    // 3.
    CurrentLevel = Keys::CurrentLevelNumber.get(0);
    // 4. Frozen and silent until the tap.
    Time::setTimeScale(0.0f);
    AudioListener::setVolume(0.0f);
    // 5. The control layout.
    const std::string mode = Keys::ControlMode.get();
    // An empty mode gets the wheel layout. A value matching none of the three names leaves the
    // layouts as the scene set them.
    if (mode.empty() || mode == Keys::ControlModes::WheelSteer) {
        setActive(WheelSteerUI.get(), true);
        setActive(ButtonsUI.get(), false);
        setActive(AccelUI.get(), false);
    } else if (mode == Keys::ControlModes::Buttons) {
        setActive(WheelSteerUI.get(), false);
        setActive(ButtonsUI.get(), true);
        setActive(AccelUI.get(), false);
    } else if (mode == Keys::ControlModes::Accel) {
        setActive(WheelSteerUI.get(), false);
        setActive(ButtonsUI.get(), false);
        setActive(AccelUI.get(), true);
    }
    // 6. Sound and music switches show the stored flags (without running their handlers: the
    // listener must stay silent until the tap).
    const bool musicOn = Keys::MusicActive.get() == 0;
    if (ui::Toggle* t = audioToggle.get()) t->SetIsOnWithoutNotify(Keys::AudioActive.get() == 0);
    if (ui::Toggle* t = musicToggle.get()) t->SetIsOnWithoutNotify(musicOn);
    if (AudioSource* m = Music.get()) m->setMute(!musicOn);
    // 7. The cars of the race.
    if (GameObject* setUp = GameObject::Find("AIContoller")) racePath_ = setUp->GetComponent<RacePath>();
    RacePath* r = racePath_.get();
    // In free style the car list stays as it was and no opponent is looked for; Update skips the
    // ranking there too.
    if (r != nullptr && !r->freeStyle) {
        carsPosList.clear();
        carsPosList.reserve(2);
        if (GameObject* c = r->InstRaceCar.get()) carsPosList.emplace_back(c);
        if (GameObject* c = r->InstRaceAICar.get()) carsPosList.emplace_back(c);
        for (const Ref<GameObject>& c : carsPosList) {
            const VehicleControl* vc = c->GetComponent<VehicleControl>();
            // The opponent is chosen here, while the modes still differ. The results later put the
            // player's car in AICar mode as well, so the same test would then no longer tell the
            // two apart.
            if (vc != nullptr && vc->vehicleMode == VehicleMode::AICar) AICar = c;
        }
        finishOrder_.reserve(carsPosList.size());
        // partsOf returns pointers into parts_, and the sort comparer holds one while asking for
        // the next. Reserving room for each listed car keeps push_back from reallocating and
        // leaving the first pointer dangling.
        parts_.reserve(carsPosList.size());
    }
    // 8. The player's car, as the chase camera follows it.
    if (VehicleCamera* cam = GetComponent<VehicleCamera>()) target = cam->target;
    if (Transform* t = target.get()) {
        player = &t->gameObject();
        playerScript = t->gameObject().GetComponent<VehicleControl>();
        if (VehicleControl* vc = playerScript.get()) AIVehicleScript = vc->AIVehicleScript;
    }
}

void GameUI::TapToStart() {
    RaceActions::Emit(RaceAction::TapToStart);
    applyListenerVolumeFromStore();
    if (AudioSource* src = audioSource.get()) src->Play();
    isStart = true;
    Time::setTimeScale(1.0f);
    startFrame_ = Time::frameCount();
}

// --- frame --------------------------------------------------------------------------------------

void GameUI::Update() {
    const float dt = Time::deltaTime();
    if (sceneLoadingOperation) updateLoadingBar(dt);
    if (gameFinish) updateResults();
    updateFreestyle();
    RacePath* r = racePath();
    if (r == nullptr || !r->freeStyle) updatePositions();
    if (isStart) updateIntro(dt);
    updateBackKey();
}

void GameUI::updateBackKey() {
    // Not before the tap, not once the results show or the scene is being left, nor while an ad
    // covers the screen: the key closes the ad instead.
    // The pad's Start works as the back key here: it pauses and resumes the race.
    const bool back = Input::GetKeyDown(KeyCode::Escape) || Input::GetKeyDown(KeyCode::JoystickButton7);
    // The key that started the race in this frame (a pad's Start) does not pause it as well.
    if (!back || Services::screenCovered() || gameFinish || leaving_ || startFrame_ == Time::frameCount()) return;
    GameObject* paused = puasedPanel.get();
    if (paused != nullptr && paused->activeSelf()) ResumeLevel();
    else if (isStart) PuasedLevel();
}

// Moves the bar by at most dt per frame, that is a full bar per second at the fastest, and lets
// the new scene activate once both load and bar are far enough.
void GameUI::updateLoadingBar(float dt) {
    AsyncOperation& op = *sceneLoadingOperation;
    ui::Slider* bar = loadingBar.get();
    const float shown = bar != nullptr ? bar->value() : 1.0f;
    // The 0.2 lead is what lets the bar finish: a load held at 0.9 gives a target of 1.1, beyond
    // the 0.99 tested below. Without a bar the value starts at 1, so the load progress alone
    // decides.
    const float next = MoveTowards(shown, op.progress() + 0.2f, dt);
    if (bar != nullptr) bar->setValue(next);
    const float value = bar != nullptr ? bar->value() : next;
    if (op.progress() > 0.8f && value > 0.99f) op.allowSceneActivation = true;
}

void GameUI::updateFreestyle() {
    RacePath* r = racePath();
    if (r == nullptr || !r->freeStyle || !isStart || !gameStart) return;
    VehicleControl* car = playerScript.get();
    if (car == nullptr || car->isGrounded) return;
    // Whole sixtieths of the scaled frame time; the remainder waits for the next airborne frame.
    // The small tolerance keeps a float frame of 1/60 s from falling a hair short of one step.
    constexpr double kScoreSteps = 60.0;
    airTime_ += static_cast<double>(Time::deltaTime());
    const double steps = std::floor(airTime_ * kScoreSteps + 1e-3);
    if (steps < 1.0) return;
    airTime_ = std::max(0.0, airTime_ - steps / kScoreSteps);
    scoreFreestyle += static_cast<int32_t>(steps);
    if (ui::Text* t = scoreText.get()) t->text = std::to_string(scoreFreestyle);
}

// The returned pointer is valid until parts_ next grows. A component that was absent at the first
// lookup stays null in the cache, since the car is not searched again.
const GameUI::CarParts* GameUI::partsOf(const GameObject* car) {
    // The cars' components, found once (a component lookup per car and frame is wasted work).
    for (const CarParts& p : parts_)
        if (p.car.get() == car) return &p;
    if (car == nullptr) return nullptr;
    GameObject* go = const_cast<GameObject*>(car);
    parts_.push_back({go, go->GetComponent<VehicleControl>(), go->GetComponent<AIVehicle>()});
    return &parts_.back();
}

// Sorts the cars, then numbers them in two passes: new finishers take the next free place for
// good, and the rest are counted on behind them by score. With one finisher, the best of the
// others gets 2.
void GameUI::updatePositions() {
    // Sorted by descending ranking score (the `sort` comparer's order), looking each car's
    // tracker up in the cache instead of on the object.
    std::sort(carsPosList.begin(), carsPosList.end(), [this](const Ref<GameObject>& a, const Ref<GameObject>& b) {
        const CarParts* pa = partsOf(a.get());
        const CarParts* pb = partsOf(b.get());
        return scoreOf(pa ? pa->ai.get() : nullptr) > scoreOf(pb ? pb->ai.get() : nullptr);
    });
    // Both flags are needed: racerFinish comes from a tracker, while carRaceFinish is latched
    // below from a car's FinishLap. Once both are set, no playerNumber changes here any more.
    if (racerFinish && carRaceFinish) return;  // frozen: the list is still sorted
    // A car that has crossed the line (its FinishLap seen, or its lap already counted by its
    // tracker, whichever this pass meets first) keeps the place it finished in; the others are
    // numbered after every finisher. Numbering only by score would let a chaser closing on the
    // final waypoint outscore a finisher that already drove past it.
    for (const Ref<GameObject>& c : carsPosList) {
        const CarParts* parts = partsOf(c.get());
        const VehicleControl* vc = parts ? parts->vc.get() : nullptr;
        AIVehicle* ai = parts ? parts->ai.get() : nullptr;
        if (vc == nullptr || ai == nullptr) continue;
        // Latches: once one car has finished, a later car with FinishLap false cannot clear it.
        if (!carRaceFinish) carRaceFinish = vc->FinishLap;
        ai->topTextActive = false;
        const bool finished = vc->FinishLap || ai->currentLap >= 1;
        // The search keeps a finisher from being entered twice, so its place is written once. Two
        // cars first seen as finished in the same pass are entered in sorted order, higher score
        // first.
        if (finished && std::find(finishOrder_.begin(), finishOrder_.end(), Ref<AIVehicle>(ai)) == finishOrder_.end()) {
            finishOrder_.emplace_back(ai);
            ai->playerNumber = static_cast<int32_t>(finishOrder_.size());
        }
    }
    int32_t a = static_cast<int32_t>(finishOrder_.size());
    for (const Ref<GameObject>& c : carsPosList) {
        const CarParts* parts = partsOf(c.get());
        AIVehicle* ai = parts ? parts->ai.get() : nullptr;
        // A car lacking a tracker or a controller gets no place and uses up no number, matching
        // the first pass.
        if (ai == nullptr || !parts->vc) continue;
        if (std::find(finishOrder_.begin(), finishOrder_.end(), Ref<AIVehicle>(ai)) != finishOrder_.end()) continue;
        ai->playerNumber = ++a;
    }
}

void GameUI::updateIntro(float dt) {
    areYouReady = MoveTowards(areYouReady, 0.0f, dt / 1.5f);
    if (areYouReady > 0.0f) return;
    if (ui::Animator* intro = GetComponent<ui::Animator>()) {
        if (intro->enabled()) intro->setEnabled(false);
    }
    // Once the results show, the in-race buttons (pause, view, reset) stay hidden: they would
    // otherwise come back on the next frame and show through the results' scrim.
    if (!gameFinish) setActive(MenuPanel.get(), true);
    RacePath* r = racePath();
    if (r != nullptr && r->freeStyle) {
        if (ui::Text* t = scoreText.get()) setActive(&t->gameObject(), true);
    }
    if (startGameTime == -0.6f) {
        gameStartTimer = true;
    } else {
        if (startGameTime < 0.5f) gameStart = true;
        StartingGameTimer();
    }
}

void GameUI::StartingGameTimer() {
    if (!isStart) return;
    const float dt = Time::deltaTime();
    // Falls by 1 per 1.2 s: from 3 to 0.5 takes 3 s, and the whole way to -0.6 takes 4.32 s.
    startGameTime = MoveTowards(startGameTime, -0.6f, dt / 1.2f);
    ui::Text* label = startTimeUI.get();
    if (startGameTime < 0.5f) {
        playClip(gameSounds.go);
        if (label != nullptr) {
            setText(label, "Go !");
            // Fades by a share of what is left each frame, for instance 10% at dt = 0.02. The
            // clamp stops a frame longer than 0.2 s from overshooting the clear colour.
            label->color = Color::Lerp(label->color, Color{0.0f, 0.0f, 0.0f, 0.0f}, Clamp01(dt * 5.0f));
        }
        return;
    }
    // Halves go to the even neighbour, as the countdown sounds expect (2.5 -> two).
    const float r = std::nearbyint(startGameTime);
    // Both 2.5 and 1.5 round to 2, so "two" covers that whole span; "three" plays above it and
    // "one" from there down to just above 0.5.
    if (r == 3.0f) playClip(gameSounds.three);
    else if (r == 2.0f) playClip(gameSounds.two);
    else if (r == 1.0f) playClip(gameSounds.one);
    if (label != nullptr) {
        char buf[16];
        const auto end = fmt::format_to_n(buf, sizeof buf, "{:.0f}", startGameTime);
        // format_to_n adds no terminator and returns the untruncated length, so the view is built
        // from the size, capped at the buffer.
        setText(label, std::string_view(buf, end.size < sizeof buf ? end.size : sizeof buf));
    }
}

// --- results --------------------------------------------------------------------------------------

void GameUI::updateResults() {
    AIVehicle* mine = AIVehicleScript.get();
    const CarParts* rival = AICar ? partsOf(AICar.get()) : nullptr;
    const AIVehicle* theirs = rival ? rival->ai.get() : nullptr;
    char buf[64];
    if (ui::Text* t = finishYourTime.get()) {
        const auto r = fmt::format_to_n(buf, sizeof buf - 1, "Your Time: {}", FormatSeconds(mine ? mine->playerLastTime : 0.0f));
        setText(t, std::string_view(buf, r.size));
    }
    if (ui::Text* t = finishEnemyTime.get()) {
        // An opponent still on its lap has no time yet.
        const bool counted = theirs != nullptr && theirs->currentLap >= 1;
        const auto r = fmt::format_to_n(buf, sizeof buf - 1, "Enemy Time: {}",
                                        FormatLapTime(counted, counted ? theirs->playerLastTime : 0.0f));
        setText(t, std::string_view(buf, r.size));
    }
    // The one-time steps are gated on the panel's own shown flag (and, without a panel, on
    // having run once).
    if (GameObject* panel = FinishPanel.get()) {
        if (panel->activeSelf()) return;
    } else if (resultsDone_) {
        return;
    }
    runResultsOnce();
}

void GameUI::runResultsOnce() {
    resultsDone_ = true;
    AIVehicle* mine = AIVehicleScript.get();
    // 4.
    if (BlurEffect* blur = blueEffect.get()) blur->setEnabled(true);
    // 5. The rank: refresh the positions first, so a car that finished in this very frame has
    // taken its place whatever order the trackers and this controller updated in.
    RacePath* r = racePath();
    if (r == nullptr || !r->freeStyle) updatePositions();
    const int rank = mine != nullptr ? mine->playerNumber : 0;
    playClip(rank == 1 ? gameSounds.youWin : gameSounds.youLost);
    // 6. Stars.
    const float raceTime = mine != nullptr ? mine->playerCurrentTime : 0.0f;
    const int s = StarsFor(raceTime, stars.bestTime);
    earnedStars_ = s;
    ui::Image* lit[3] = {stars.Star1.get(), stars.Star2.get(), stars.Star3.get()};
    for (int i = 0; i < s; ++i)
        if (lit[i] != nullptr) lit[i]->color = kStarGold;
    // 7. Prizes by difficulty (integer division).
    const std::string mode = Keys::GameMode.get();
    const int L = CurrentLevel;
    if (const RacePrizes p = PrizesFor(mode, L, rank); p.known) {
        levelBounds = p.levelBounds;
        rankPrize = p.rankPrize;
        racePrize = p.racePrize;
    }
    // 9.
    totalPrize = levelBounds + rankPrize + racePrize;
    // 6, 8, 9, 11, 12: the records and the money.
    RaceResult result;
    result.level = L;
    result.stars = s;
    result.bestTime = mine != nullptr ? mine->playerBestTime : 0.0f;
    result.totalPrize = totalPrize;
    result.rank = rank;
    const RaceRecords records = WriteRaceResult(result);
    if (records.bestTimeConsidered) {
        if (ui::Text* t = finishBestTime.get()) t->text = "Best Time: " + FormatSeconds(records.shownBestTime);
    }
    // 10.
    if (ui::Text* t = finishLevelBounds.get()) t->text = fmt::format("Level Bounds : ${}", levelBounds);
    if (ui::Text* t = finishRankPrize.get()) t->text = fmt::format("Rank Prize : ${}", rankPrize);
    if (ui::Text* t = finishRacePrize.get()) t->text = fmt::format("Race Prize : ${}", racePrize);
    if (ui::Text* t = finishTotalPrize.get()) t->text = fmt::format("Total Prize : ${}", totalPrize);
    // 11.
    if (ui::Text* t = finishBestRank.get()) t->text = fmt::format("Best Rank: {}", records.shownBestRank);
    if (ui::Text* t = finishYourRank.get()) t->text = fmt::format("Your Rank: {}", rank);
    // 12.
    if (records.unlocked) Log::Debug("level {} unlocked the next one", L);
    // 13.
    setActive(controlButtons.get(), false);
    setActive(puasedPanel.get(), false);
    setActive(CarPanel.get(), false);
    setActive(MenuPanel.get(), false);
    setActive(FinishPanel.get(), true);
    AudioListener::setVolume(0.0f);
    if (VehicleControl* car = playerScript.get()) car->vehicleMode = VehicleMode::AICar;
}

// --- pause, restart, scene transitions -------------------------------------------------------------

void GameUI::PuasedLevel() {
    RaceActions::Emit(RaceAction::Pause);
    isStart = false;
    AudioListener::setVolume(0.0f);
    if (BlurEffect* blur = blueEffect.get()) blur->setEnabled(true);
    setActive(puasedPanel.get(), true);
    setActive(MenuPanel.get(), false);
    setActive(controlButtons.get(), false);
    Time::setTimeScale(0.0f);
}

void GameUI::ResumeLevel() {
    RaceActions::Emit(RaceAction::Resume);
    applyListenerVolumeFromStore();
    if (BlurEffect* blur = blueEffect.get()) blur->setEnabled(false);
    isStart = true;
    setActive(puasedPanel.get(), false);
    setActive(controlButtons.get(), true);
    setActive(MenuPanel.get(), true);
    Time::setTimeScale(1.0f);
}

void GameUI::RestLevel() { beginLeave(gameObject().scene().buildIndex()); }

void GameUI::MenuLevel() { beginLeave(1); }

void GameUI::beginLeave(int sceneNumber) {
    // One transition per scene: a second press must neither credit the free-style score again
    // nor start a second load whose held activation would never come.
    if (leaving_) return;
    leaving_ = true;
    // Leaving may start from the pause panel, where the time scale is 0; it is restored before the
    // timed waits of the coroutines begin.
    Time::setTimeScale(1.0f);
    if (ui::Animator* fade = FadeBackGround.get()) fade->SetBool("FadeOut", true);
    // In an ordinary race updateFreestyle returns early and the score keeps its initial 0, so this
    // adds nothing.
    FundsStore::Current().increaseBalance(Keys::MoneyBalance, scoreFreestyle);
    StartCoroutine(LoadLevelGame(1.5f, sceneNumber));
}

// First of two chained waits: 1.5 s here and 0.5 s in LoadLevelAsync, so loading starts about 2 s
// after the button press.
Task GameUI::LoadLevelGame(float waitTime, int number) {
    co_await WaitForSeconds{waitTime};
    StartCoroutine(LoadLevelAsync(number));
}

Task GameUI::LoadLevelAsync(int current) {
    co_await WaitForSeconds{0.5f};
    // Setting this member is also what makes Update begin moving the loading bar.
    sceneLoadingOperation = SceneManager::LoadSceneAsync(current);
    // Holds the switch to the new scene until updateLoadingBar allows it; otherwise the scene
    // could change before the bar has filled.
    sceneLoadingOperation->allowSceneActivation = false;
    while (!sceneLoadingOperation->isDone() && sceneLoadingOperation->progress() < 0.9f) co_await NextFrame{};
}

// Applies the switch at once and stores it inverted, on as 0, the form
// applyListenerVolumeFromStore and Start read back.
void GameUI::DisableAudioButton(ui::Toggle& toggle) {
    AudioListener::setVolume(toggle.isOn() ? 1.0f : 0.0f);
    Keys::AudioActive.set(toggle.isOn() ? 0 : 1);
}

// Mutes the music source instead of the listener, so the other sounds are unaffected. The flag is
// stored inverted here too.
void GameUI::DisableMusicButton(ui::Toggle& toggle) {
    if (AudioSource* m = Music.get()) m->setMute(!toggle.isOn());
    Keys::MusicActive.set(toggle.isOn() ? 0 : 1);
}

}  // namespace lap::game
