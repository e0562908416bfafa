// The real race scenes, headless: what a scene holds, the tap and the countdown with the cars held
// on their brakes, the wrong-way reset of a lost player car, the lap counted at the finish
// trigger, pause through the on-screen buttons, and the free-style score.
#include "testing/RaceHarness.h"

#include "content/cars/CarLoader.h"
#include "content/race/RaceScene.h"
#include "content/race/ResultsTableView.h"
#include "game/race/Autopilot.h"
#include "game/race/GameUI.h"
#include "game/state/Keys.h"
#include "game/track/AIVehicle.h"
#include "game/track/RacePath.h"
#include "game/vehicle/VehicleCamera.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/audio/AudioListener.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/BlurEffect.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/storage/FundsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace lap::test {
namespace {

namespace Keys = game::Keys;

// A race that does not need its screens laid out or drawn (buttons still work by name).
RaceHarness::Options noScreens() {
    RaceHarness::Options o;
    // This also leaves out the null renderer, which the harness adds under the same option.
    o.ui = false;
    return o;
}

TEST(RaceSceneIndex, LevelsMapToBuildIndices) {
    // Race levels sit three above their number, so level 3 is scene 6; the scene definition must
    // agree with the mapping functions in both directions.
    for (int level = 0; level <= 7; ++level) {
        EXPECT_EQ(content::RaceBuildIndex(level), level + 3);
        EXPECT_EQ(content::RaceLevelOfBuildIndex(level + 3), level);
        EXPECT_EQ(content::MakeRaceSceneDef(level).buildIndex, level + 3);
    }
    // The free-style arena breaks the pattern: level 8 is scene 2, not 11.
    EXPECT_EQ(content::RaceBuildIndex(8), 2);
    EXPECT_EQ(content::RaceLevelOfBuildIndex(2), 8);
    for (int bad : {-1, 9, 100}) EXPECT_EQ(content::RaceBuildIndex(bad), -1);
    // Index 11 is the telling case: plain subtraction would turn it into level 8, which already
    // belongs to scene 2. Index 1 is the menu and must not count as a race.
    for (int bad : {0, 1, 11}) EXPECT_EQ(content::RaceLevelOfBuildIndex(bad), -1);
}

TEST(RaceSceneBuild, HoldsTheCameraControllerSetUpAndEveryScreen) {
    // Default options here, unlike most tests below, because the clock's place on the screen can
    // be checked only with the UI system running.
    RaceHarness h;
    h.ChooseRace(2, "Medium", 1, "Buttons");
    h.LoadRace(2);
    GameObject* cam = GameObject::FindWithTag("MainCamera");
    ASSERT_NE(cam, nullptr);
    EXPECT_NE(cam->GetComponent<Camera>(), nullptr);
    EXPECT_NE(cam->GetComponent<AudioListener>(), nullptr);
    ASSERT_NE(cam->GetComponent<BlurEffect>(), nullptr);
    // The blur component must exist from the start but stay switched off.
    EXPECT_FALSE(cam->GetComponent<BlurEffect>()->enabled());
    game::GameUI* ui = cam->GetComponent<game::GameUI>();
    game::VehicleCamera* chase = cam->GetComponent<game::VehicleCamera>();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(chase, nullptr);
    GameObject* setUp = GameObject::Find("AIContoller");
    ASSERT_NE(setUp, nullptr);
    game::RacePath* path = setUp->GetComponent<game::RacePath>();
    ASSERT_NE(path, nullptr);
    EXPECT_FALSE(path->freeStyle);
    // Asserted, not expected, because the next checks dereference both cars.
    ASSERT_TRUE(path->InstRaceCar && path->InstRaceAICar);
    // The chase camera and the race controller must refer to the very cars that the set-up object
    // spawned, so these compare identities, not names.
    EXPECT_TRUE(chase->target == &path->InstRaceCar->transform());
    EXPECT_TRUE(ui->player == path->InstRaceCar.get());
    EXPECT_TRUE(ui->AICar == path->InstRaceAICar.get());
    EXPECT_EQ(ui->carsPosList.size(), 2u);
    EXPECT_EQ(ui->CurrentLevel, 2);
    EXPECT_EQ(path->powerAI, 120);
    // Every scene reference of the controller is filled.
    EXPECT_TRUE(ui->startTimeUI && ui->poses && ui->currentTime && ui->bestTime && ui->scoreText && ui->wrongWay);
    EXPECT_TRUE(ui->finishYourTime && ui->finishEnemyTime && ui->finishBestTime && ui->finishYourRank && ui->finishBestRank &&
                ui->finishLevelBounds && ui->finishRankPrize && ui->finishRacePrize && ui->finishTotalPrize);
    EXPECT_TRUE(ui->audioToggle && ui->musicToggle && ui->loadingBar && ui->FadeBackGround && ui->Music);
    EXPECT_TRUE(ui->WheelSteerUI && ui->ButtonsUI && ui->AccelUI && ui->controlButtons && ui->CarPanel && ui->MenuPanel &&
                ui->puasedPanel && ui->FinishPanel);
    EXPECT_TRUE(ui->stars.Star1 && ui->stars.Star2 && ui->stars.Star3);
    EXPECT_GT(ui->stars.bestTime, 20.0f);  // the track's measured target, not the default
    // "Buttons" was stored before the load, so only that layout may be showing.
    EXPECT_TRUE(ui->ButtonsUI->activeSelf());
    EXPECT_FALSE(ui->WheelSteerUI->activeSelf());
    EXPECT_FALSE(ui->FinishPanel->activeSelf());
    EXPECT_FALSE(ui->puasedPanel->activeSelf());
    // The HUD clock sits at the top centre of the screen.
    h.Frames(1);
    const Rect clock = ui->currentTime->rectTransform()->screenRect();
    // Screen y grows upward from the bottom: on a 1080-high screen the clock's lower edge must lie
    // above 810, in the top quarter. Its middle must be within 2 pixels of 960, half of 1920.
    EXPECT_GT(clock.y, 1080.0f * 0.75f);
    EXPECT_NEAR(clock.x + clock.width * 0.5f, 960.0f, 2.0f);
}

TEST(RaceSceneStart, CountdownUnderAFrozenClockAndCarsHeldUntilGo) {
    RaceHarness h(noScreens());
    h.ChooseRace(0, "Hard", 0, "Buttons");
    h.LoadRace(0);
    h.AttachAutopilot();
    game::GameUI* ui = h.ui();
    // Start positions are taken before any waiting, so creep before the tap counts as well as
    // creep during the countdown.
    const Vector3 p0 = h.playerCar()->transform().position();
    const Vector3 o0 = h.opponentCar()->transform().position();
    // 180 frames without a tap: the time scale must be zero and the countdown value still at its
    // full 3.
    h.Run(3.0f);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_FLOAT_EQ(ui->areYouReady, 3.0f);
    ASSERT_TRUE(h.TapToStart());
    // The press alone is not enough for the lookup below; the control is looked for after a frame
    // has run.
    h.Frames(1);
    EXPECT_EQ(GameObject::Find("TapToStart"), nullptr);  // the tap control is gone
    float startedAt = -1.0f;
    float t = 0.0f;
    // Steps one frame at a time to catch the exact start, giving up after 10 s. In that case
    // startedAt stays at -1 and the 7.5 s check below fails.
    while (t < 10.0f && startedAt < 0.0f) {
        h.Frames(1);
        t += RaceHarness::kFrame;
        if (ui->gameStart) startedAt = t;
        if (!ui->gameStart) {
            // Held on the brakes: neither car creeps while the countdown runs.
            EXPECT_LT(Vector3::Distance(h.playerCar()->transform().position(), p0), 0.3f);
            EXPECT_LT(Vector3::Distance(h.opponentCar()->transform().position(), o0), 0.3f);
        }
    }
    // The tolerance of 0.1 s is six frames, and the count begins one frame after the tap.
    EXPECT_NEAR(startedAt, 7.5f, 0.1f);
    // Standing still would satisfy every check so far, so both cars must also prove that they were
    // released.
    h.Run(3.0f);
    EXPECT_GT(Vector3::Distance(h.playerCar()->transform().position(), p0), 5.0f);
    EXPECT_GT(Vector3::Distance(h.opponentCar()->transform().position(), o0), 5.0f);
}

TEST(RaceSceneRecovery, LostPlayerCarIsWarnedAndPutBackOnItsWaypoint) {
    RaceHarness h(noScreens());
    h.ChooseRace(0, "Easy", 0, "Buttons");
    h.LoadRace(0);
    h.AttachAutopilot();
    h.TapToStart();
    // The countdown takes about 7.5 s of this, which leaves roughly 4.5 s of driving.
    h.Run(12.0f);
    game::AIVehicle* ai = h.playerTracker();
    game::GameUI* ui = h.ui();
    // Some progress must exist first, so that the reset has a waypoint behind the car to use.
    ASSERT_GT(ai->pointTime, 2.0f);
    Transform& car = h.playerCar()->transform();
    // 80 m to the car's right takes it far off its line, and the extra 5 m of height keeps it from
    // being placed inside the ground.
    car.setPosition(car.position() + car.right() * 80.0f + Vector3{0.0f, 5.0f, 0.0f});
    // Tracker and race controller are separate components; two frames give the flag time to reach
    // the on-screen warning.
    h.Frames(2);
    EXPECT_TRUE(ai->wrongWay);
    EXPECT_TRUE(ui->wrongWay->activeSelf());
    // Up to 8 s for the reset to run its course; restPosition going false is the sign that it has
    // ended.
    ASSERT_TRUE(h.RunUntil([&] { return !ai->restPosition; }, 8.0f));
    EXPECT_FALSE(ai->wrongWay);
    // The label follows the tracker's flag, so it gets one frame to catch up.
    h.Frames(1);
    EXPECT_FALSE(ui->wrongWay->activeSelf());
    // Back on its line: near the waypoint it was put on, and driving on from there.
    EXPECT_LT(Vector3::Distance(car.position(), ai->currentPoint->position()), 6.0f);
    // Being put back is only half of it: progress must rise again from this value without a new
    // warning.
    const float points = ai->pointTime;
    h.Run(8.0f);
    EXPECT_GT(ai->pointTime, points);
    EXPECT_FALSE(ai->wrongWay);
}

TEST(RaceSceneLap, CountedAtTheFinishTriggerAfterTheFinalWaypoint) {
    RaceHarness h(noScreens());
    h.ChooseRace(0, "Easy", 0, "Buttons");
    h.LoadRace(0);
    h.AttachAutopilot();
    h.TapToStart();
    GameObject* trigger = GameObject::FindWithTag("FinishColldier");
    ASSERT_NE(trigger, nullptr);
    game::AIVehicle* ai = h.playerTracker();
    game::VehicleControl* car = h.playerCar();
    bool sawFinishRace = false;
    const bool done = h.RunUntil(
        [&] {
            if (car->finishRace && ai->currentLap == 0) sawFinishRace = true;
            if (ai->currentLap == 0) return false;
            return true;
        },
        240.0f);
    ASSERT_TRUE(done);
    EXPECT_TRUE(sawFinishRace);  // the final waypoint came first
    EXPECT_EQ(ai->currentLap, 1);
    // The lap counted while the car was at the trigger: within its depth (plus one frame of travel).
    const Transform& tt = trigger->transform();
    const Vector3 local = tt.InverseTransformPoint(car->transform().position());
    const auto* box = trigger->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    const float v = car->speed / game::VehicleControl::kSpeedPerMps;
    EXPECT_LT(std::fabs(local.z - box->center().z), box->size().z * 0.5f + v / 60.0f + 2.5f);
    EXPECT_LT(std::fabs(local.x), box->size().x * 0.5f + 1.0f);
    h.Frames(1);
    EXPECT_TRUE(h.ui()->gameFinish);
}

TEST(RaceScenePause, ButtonsPauseAndResumeTheRace) {
    RaceHarness h(noScreens());
    h.ChooseRace(1, "Medium", 0, "WheelSteer");
    h.LoadRace(1);
    h.AttachAutopilot();
    h.TapToStart();
    // Longer than the 7.5 s countdown, so the race clock is already running when the pause comes.
    h.Run(10.0f);
    game::GameUI* ui = h.ui();
    ASSERT_TRUE(ui->gameStart);
    ASSERT_TRUE(ui::Button::PressByName("PauseButton"));
    // Clock and position are read straight after the press, before another frame, so even one
    // frame of movement after the pause would show.
    const float clock = h.playerTracker()->playerCurrentTime;
    const Vector3 pos = h.playerCar()->transform().position();
    h.Run(3.0f);
    EXPECT_TRUE(ui->puasedPanel->activeSelf());
    EXPECT_FLOAT_EQ(h.playerTracker()->playerCurrentTime, clock);
    // Exact equality on purpose: a paused car may not drift at all.
    EXPECT_EQ(h.playerCar()->transform().position(), pos);
    ASSERT_TRUE(ui::Button::PressByName("ResumeButton"));
    h.Run(1.0f);
    EXPECT_FALSE(ui->puasedPanel->activeSelf());
    // One second of frames must add one second to the clock, within three frames. A larger gain
    // would mean that the 3 s spent paused had been counted.
    EXPECT_NEAR(h.playerTracker()->playerCurrentTime, clock + 1.0f, 0.05f);
}

TEST(RaceScenePause, BackKeyPausesAndResumes) {
    RaceHarness h(noScreens());
    h.ChooseRace(0, "Easy", 0, "Buttons");
    h.LoadRace(0);
    game::GameUI* ui = h.ui();
    // The key goes down for one frame and up for one, so each call is a single fresh press and a
    // held key cannot toggle the pause twice.
    auto press = [&] {
        h.input().SetKey(KeyCode::Escape, true);
        h.Frames(1);
        h.input().SetKey(KeyCode::Escape, false);
        h.Frames(1);
    };
    press();  // before the tap: nothing to pause
    EXPECT_FALSE(ui->puasedPanel->activeSelf());
    h.TapToStart();
    // Two seconds is still inside the countdown, so this covers pausing before the cars are
    // released.
    h.Run(2.0f);
    press();
    EXPECT_TRUE(ui->puasedPanel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    press();
    EXPECT_FALSE(ui->puasedPanel->activeSelf());
    // Resuming must restore the normal time scale, not just hide the panel.
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST(RaceSceneFreeStyle, ScoresFramesInTheAirAndCreditsItOnceWhenLeaving) {
    RaceHarness h(noScreens());
    h.ChooseRace(8, "Easy", 0, "Buttons");
    h.LoadRace(8);
    game::RacePath* path = h.racePath();
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->freeStyle);
    // A free-style scene keeps its car in spawnedPlayer, so both race fields stay empty and there
    // is no opponent to rank.
    EXPECT_FALSE(path->InstRaceCar);
    EXPECT_FALSE(path->InstRaceAICar);
    game::GameUI* ui = h.ui();
    EXPECT_TRUE(ui->carsPosList.empty());
    EXPECT_FALSE(ui->AICar);
    game::VehicleControl* car = h.playerCar();
    ASSERT_NE(car, nullptr);
    h.TapToStart();
    ASSERT_TRUE(h.RunUntil([&] { return ui->gameStart; }, 10.0f));
    // A second on the ground must score nothing, which gives the count below a clean start at
    // zero.
    h.Run(1.0f);
    EXPECT_EQ(ui->scoreFreestyle, 0);  // standing on the ground
    EXPECT_TRUE(ui->scoreText->gameObject().activeSelf());
    // Lift the car well clear of the ground and count the frames it is airborne.
    Transform& t = car->transform();
    // Only the position changes, so the car simply drops: under ordinary gravity 12 m takes about
    // 1.6 s, some 94 frames, well inside the 180 that are run.
    t.setPosition(t.position() + Vector3{0.0f, 12.0f, 0.0f});
    int airborne = 0;
    for (int i = 0; i < 180; ++i) {
        h.Frames(1);
        if (!car->isGrounded) ++airborne;
    }
    EXPECT_GT(airborne, 20);
    // One point per airborne frame. The margin of 2 covers the frames of take-off and landing,
    // where the score and this loop may see the grounded flag at different moments.
    EXPECT_NEAR(ui->scoreFreestyle, airborne, 2);
    EXPECT_EQ(ui->scoreText->text, std::to_string(ui->scoreFreestyle));
    // Leaving by restart and then menu before the scene changes credits the score once.
    const int before = FundsStore::Current().balance(Keys::MoneyBalance);
    const int score = ui->scoreFreestyle;
    const int loads = h.scenesLoaded();
    // Three requests with no frame between them, like quick taps on several buttons. Only the
    // first may pay out and only the first may choose the next scene.
    ui->RestLevel();
    ui->RestLevel();
    ui->MenuLevel();
    // The credit is already in the balance before any frame has run, so it does not depend on the
    // scene change.
    EXPECT_EQ(FundsStore::Current().balance(Keys::MoneyBalance), before + score);
    // From here on ui, car and path belong to the old scene and are not used again.
    ASSERT_TRUE(h.RunUntil([&] { return h.scenesLoaded() > loads; }, 10.0f));
    EXPECT_EQ(h.engine().activeScene().buildIndex(), 2);  // the restart, not the menu
    // Five more seconds give a second queued load time to appear; exactly one load and one credit
    // must remain.
    h.Run(5.0f);
    EXPECT_EQ(h.scenesLoaded(), loads + 1);
    EXPECT_EQ(FundsStore::Current().balance(Keys::MoneyBalance), before + score);
}

}  // namespace
}  // namespace lap::test

namespace lap::test {
namespace {

// Counts the physics steps after which the player's car is in the air (runs after the car's own
// FixedUpdate, which updates isGrounded: behaviours step in creation order).
class AirStepCounter : public Behaviour {
public:
    Ref<game::VehicleControl> car;
    int airSteps = 0;
    void FixedUpdate() override {
        if (const game::VehicleControl* c = car.get(); c != nullptr && !c->isGrounded) ++airSteps;
    }
};

TEST(RaceSceneFreeStyle, TheSameJumpScoresTheSameAtAnyFrameRate) {
    // The car is dropped from 12 m at the same moment of scaled time; frames of each rate then run
    // until it has landed. The score is the time in the air in sixtieths of a second, whatever the
    // frame length: a 30 fps frame in the air counts 2, a 20 fps frame 3.
    struct Case {
        const char* name;
        float frameSeconds;
    };
    const Case cases[] = {{"60 fps", 1.0f / 60.0f}, {"30 fps", 1.0f / 30.0f}, {"20 fps", 1.0f / 20.0f}, {"144 fps", 1.0f / 144.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaceHarness h(noScreens());
        h.ChooseRace(8, "Easy", 0, "Buttons");
        h.LoadRace(8);
        game::GameUI* ui = h.ui();
        game::VehicleControl* car = h.playerCar();
        ASSERT_NE(car, nullptr);
        h.TapToStart();
        ASSERT_TRUE(h.engine().RunUntil([&] { return ui->gameStart && Time::timeSinceLevelLoad() >= 10.0f - 1e-4f; },
                                        2000, c.frameSeconds));
        ASSERT_EQ(ui->scoreFreestyle, 0);  // standing on the ground
        auto* counter = car->gameObject().AddComponent<AirStepCounter>();
        counter->car = car;
        Transform& t = car->transform();
        t.setPosition(t.position() + Vector3{0.0f, 12.0f, 0.0f});
        h.engine().RunFrames(static_cast<int>(4.0f / c.frameSeconds + 0.5f), c.frameSeconds);
        // The driving model pushes an airborne car down, so the fall from 12 m takes about a second.
        EXPECT_GT(counter->airSteps, 40);
        // Each 0.02 s step in the air is 1.2 sixtieths; the frames at the take-off and the landing
        // may each count a frame's length more or less than the steps did.
        const float expected = static_cast<float>(counter->airSteps) * 0.02f * 60.0f;
        EXPECT_NEAR(static_cast<float>(ui->scoreFreestyle), expected, 1.2f + 2.0f * c.frameSeconds * 60.0f);
        EXPECT_EQ(ui->scoreText->text, std::to_string(ui->scoreFreestyle));
    }
}

TEST(RaceSceneFreeStyle, AutopilotFindsAirInTheArena) {
    RaceHarness h(noScreens());
    h.ChooseRace(8, "Easy", 0, "Buttons");
    h.LoadRace(8);
    h.AttachAutopilot();
    h.TapToStart();
    // About 62 s of driving remain after the countdown, enough to meet the arena's jumps without
    // any help from the test.
    h.Run(70.0f);
    EXPECT_TRUE(h.ui()->gameStart);
    EXPECT_GT(h.ui()->scoreFreestyle, 0);
    // A physics blow-up would leave NaN or infinity in the position, which the score check alone
    // would not reveal.
    EXPECT_TRUE(h.playerCar()->transform().position().isFinite());
}

}  // namespace
}  // namespace lap::test

namespace lap::test {

TEST(RaceSceneScreens, PauseSwitchesCarryTheirNamesAndResultsFormATable) {
    RaceHarness h;
    h.ChooseRace(2, "Medium");
    h.LoadRace(2);
    game::GameUI* ui = h.ui();
    ASSERT_NE(ui, nullptr);
    // Pause: each switch's name is drawn inside its row, left of the switch.
    ui->puasedPanel->SetActive(true);
    h.Frames(1);
    struct Named {
        Ref<ui::Toggle> toggle;
        const char* name;
    };
    for (const Named& n : {Named{ui->audioToggle, "SOUND"}, Named{ui->musicToggle, "MUSIC"}}) {
        SCOPED_TRACE(n.name);
        Transform* label = n.toggle->transform().Find("Label");
        Transform* pill = n.toggle->transform().Find("Background");
        ASSERT_TRUE(label != nullptr && pill != nullptr);
        ui::Text* text = label->gameObject().GetComponent<ui::Text>();
        EXPECT_EQ(text->text, n.name);
        const Rect l = text->rectTransform()->screenRect();
        const Rect p = pill->gameObject().GetComponent<ui::RectTransform>()->screenRect();
        EXPECT_GE(l.width, text->preferredWidth());  // the whole word fits
        EXPECT_LE(l.x + text->preferredWidth(), p.x);
    }
    ui->puasedPanel->SetActive(false);
    // Results: each line of the race controller becomes a row, name left, value right.
    // In the frame the panel shows, as the race controller fills it.
    ui->finishEnemyTime->text = "Enemy Time: --:--.--";
    ui->finishTotalPrize->text = "Total Prize : $950";
    ui->FinishPanel->SetActive(true);
    h.Frames(1);
    const auto cell = [](const char* name) {
        GameObject* go = GameObject::Find(name);
        return go != nullptr ? go->GetComponent<ui::Text>()->text : std::string("(missing)");
    };
    EXPECT_EQ(cell("finishEnemyTimeValue"), "--:--.--");
    EXPECT_EQ(cell("finishTotalPrizeValue"), "$950");
    EXPECT_EQ(cell("finishTotalPrizeCaption"), "Total Prize");
    EXPECT_FALSE(ui->finishEnemyTime->gameObject().activeInHierarchy());  // the source labels stay hidden
    struct Split {
        const char* line;
        const char* name;
        const char* value;
    };
    for (const Split& c : {Split{"Your Time: 01:05.43", "Your Time", "01:05.43"}, Split{"Rank Prize : $50", "Rank Prize", "$50"},
                           Split{"Best Rank: 2", "Best Rank", "2"}, Split{"01:05.43", "", "01:05.43"}}) {
        const auto [name, value] = content::ResultsTableView::Split(c.line);
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

// The autopilot drives every car with the same margin below its grip: on the same track the
// garage's grippiest car is planned faster wherever the plan is below its cap, its slowest corner
// by exactly the grip it has above the first car (whose plan is the autopilot's own figures).
TEST(RaceScene, TheAutopilotPlansAGrippierCarFaster) {
    const content::CarCatalogResult cat = content::CarLoader::LoadCatalog(content::CarLoader::DataDir());
    ASSERT_TRUE(cat.ok()) << cat.message();
    const auto& cars = cat.catalog.player;
    const auto grippiest = std::max_element(cars.begin(), cars.end(), [](const auto& a, const auto& b) {
        return a.gripCeiling < b.gripCeiling;
    });
    ASSERT_GT(grippiest->gripCeiling, cars[0].gripCeiling + 0.05f);
    // The plan of a car on level 2 once it has driven a few steps, and the autopilot's figures.
    struct {
        float maxSpeed = 0.0f, lateralGrip = 0.0f, referenceGrip = 0.0f;
    } figures;
    auto plan = [&figures](int car) {
        RaceHarness h(noScreens());
        h.ChooseRace(2, "Hard", car, "Buttons");
        h.LoadRace(2);
        game::Autopilot* pilot = h.AttachAutopilot();
        h.TapToStart();
        h.Frames(3);
        figures.maxSpeed = pilot->maxSpeed;
        figures.lateralGrip = pilot->lateralGrip;
        figures.referenceGrip = pilot->referenceGrip;
        return pilot->plannedCornerSpeeds();
    };
    const std::vector<float> slow = plan(0);
    const std::vector<float> quick = plan(static_cast<int>(grippiest - cars.begin()));
    const auto* first = &figures;
    ASSERT_GT(slow.size(), 10u);
    ASSERT_EQ(slow.size(), quick.size());
    for (size_t i = 0; i < slow.size(); ++i) {
        if (slow[i] < first->maxSpeed) EXPECT_GT(quick[i], slow[i]) << "point " << i;
        else EXPECT_FLOAT_EQ(quick[i], slow[i]) << "point " << i;
    }
    const float extra = 9.81f * (grippiest->gripCeiling - first->referenceGrip);
    EXPECT_FLOAT_EQ(first->referenceGrip, cars[0].gripCeiling);
    const float ratio = *std::min_element(quick.begin(), quick.end()) / *std::min_element(slow.begin(), slow.end());
    EXPECT_NEAR(ratio, std::sqrt((first->lateralGrip + extra) / first->lateralGrip), 1e-3f);
}

}  // namespace lap::test
