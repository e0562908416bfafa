// The race set-up with tiny car templates: opponent power by difficulty, grid slots, start
// waypoints, free style, and the mended limits of the scene data (a stored car number outside the
// list, fewer than ten opponent templates).
#include "game/state/Keys.h"
#include "game/track/AIVehicle.h"
#include "game/track/RacePath.h"
#include "game/vehicle/VehicleCamera.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Scene.h"
#include "platform/storage/PrefStore.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lap::test {
namespace {

using game::AIVehicle;
using game::RacePath;
using game::VehicleControl;

// A car template: a bare controller (hooks off) with a given power, and a follower.
PrefabRef tinyCar(const std::string& name, float power) {
    // power is captured by value, so the build function stays valid after tinyCar has returned and
    // can run whenever a copy of the car is made.
    return std::make_shared<Prefab>(name, [power](GameObject& root) {
        auto* vc = root.AddComponent<VehicleControl>();
        vc->setEnabled(false);
        vc->carSetting.carPower = power;
        root.AddComponent<AIVehicle>();
    });
}

// One whole race set-up per object: the constructor builds and loads the scene, the destructor
// takes it down again. The current PrefStore is global, so two of these must not be alive at once;
// tests that need several make each one inside a loop body or a block of its own.
struct SetUpScene {
    struct Options {
        bool freeStyle = false;
        int playerTemplates = 3;
        int aiTemplates = 10;
        uint64_t seed = 7;
    };
    PrefStore store;
    std::unique_ptr<Engine> engine;
    // These pointers look into objects of the engine's scene and own nothing. They are null until
    // the scene's build function has filled them, and must not be used once the engine is gone.
    RacePath* path = nullptr;
    game::VehicleCamera* chase = nullptr;
    Transform* slots[2] = {};
    Transform* playerStart = nullptr;
    Transform* aiStart = nullptr;

    // The order matters. The store becomes current first, so that the keys written by prefs land
    // in it; prefs and the seed come before the scene load, because the stored car, the difficulty
    // and the opponent draw are all used while the race is being set up.
    explicit SetUpScene(const Options& o, const std::function<void()>& prefs = {}) {
        PrefStore::SetCurrent(&store);
        if (prefs) prefs();
        Random::InitState(o.seed);
        engine = std::make_unique<Engine>();
        engine->AddSystem<PhysicsWorld>();
        // o is captured by value because the engine keeps this function, while this is captured so
        // that it can fill in the pointers above.
        engine->RegisterScene({60, "SetUp", [this, o](Scene& s) {
                                   GameObject* cam = s.CreateGameObject("Main Camera");
                                   cam->tag = "MainCamera";
                                   chase = cam->AddComponent<game::VehicleCamera>();
                                   for (int i = 0; i < 2; ++i) {
                                       slots[i] = &s.CreateGameObject("RacerPosition" + std::to_string(i))->transform();
                                       // Slot 0 is at (0, 0.5, 10) turned 15 degrees, slot 1 at
                                       // (3, 0.5, 2) turned 30 degrees. Both position and heading
                                       // differ, so a car put in the wrong slot fails either
                                       // check.
                                       slots[i]->SetPositionAndRotation({3.0f * i, 0.5f, 10.0f - 8.0f * i},
                                                                        Quaternion::Euler(0.0f, 15.0f * (i + 1), 0.0f));
                                   }
                                   playerStart = &s.CreateGameObject("1")->transform();
                                   aiStart = &s.CreateGameObject("2")->transform();
                                   GameObject* ctl = s.CreateGameObject("AIContoller");
                                   path = ctl->AddComponent<RacePath>();
                                   path->camera = cam;
                                   path->freeStyle = o.freeStyle;
                                   path->PlayerStartPoint = playerStart;
                                   path->AIStartPoint = aiStart;
                                   path->racerPositions = {slots[0], slots[1]};
                                   // The number in a template's name is its index in the list,
                                   // which lets a test tell from a copy's name which template was
                                   // used.
                                   for (int i = 0; i < o.playerTemplates; ++i)
                                       path->Cars.PlayerCars.push_back(tinyCar("player" + std::to_string(i), 100.0f + i));
                                   // The power of 999 matches no difficulty, so a car that kept
                                   // its template's power would stand out.
                                   for (int i = 0; i < o.aiTemplates; ++i)
                                       path->Cars.AICars.push_back(tinyCar("ai" + std::to_string(i), 999.0f));
                               },
                               {}});
        LogCapture quiet;
        // Tests read the cars right after construction, so the load has to finish here and not in
        // a later frame.
        engine->LoadSceneNow(60);
    }
    // The engine goes down while the store is still current, and the global pointer is cleared
    // before the store member it points to is destroyed.
    ~SetUpScene() {
        engine->Shutdown();
        engine.reset();
        PrefStore::SetCurrent(nullptr);
    }
    // Gives null when no car was made, so tests assert on the result before they use it.
    VehicleControl* playerCar() const { return path->InstRaceCar ? path->InstRaceCar->GetComponent<VehicleControl>() : nullptr; }
    VehicleControl* aiCar() const { return path->InstRaceAICar ? path->InstRaceAICar->GetComponent<VehicleControl>() : nullptr; }
};

// A new scene is made for each row, since the power is settled during set-up. The match is exact:
// "Hard" gives 160, but "hard" falls back to 60, the same as with no key stored.
TEST(RacePathSetUp, OpponentPowerFollowsTheStoredDifficulty) {
    struct Case {
        const char* mode;  // nullptr: no key stored
        int power;
    } cases[] = {{nullptr, 60}, {"Easy", 80}, {"Medium", 120}, {"Hard", 160}, {"hard", 60}, {"", 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode ? c.mode : "(absent)");
        SetUpScene s({}, [&] {
            if (c.mode) game::Keys::GameMode.set(c.mode);
        });
        EXPECT_EQ(s.path->powerAI, c.power);
        ASSERT_NE(s.aiCar(), nullptr);
        // The template's own power (999) and its set-up are replaced by the difficulty's.
        EXPECT_FLOAT_EQ(s.aiCar()->carSetting.carPower, static_cast<float>(c.power));
        EXPECT_EQ(s.aiCar()->vehicleMode, game::VehicleMode::AICar);
        EXPECT_EQ(s.playerCar()->vehicleMode, game::VehicleMode::Player);
    }
}

// The slots are crossed: the player starts from slot 1 and the opponent from slot 0. Stored car 2
// has to pick the template named player2, the last of the three.
TEST(RacePathSetUp, RaceCarsTakeTheirGridSlotsAndStartWaypoints) {
    SetUpScene s({}, [] { game::Keys::CurrentCar.set(2); });
    VehicleControl* player = s.playerCar();
    VehicleControl* ai = s.aiCar();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(player->gameObject().name, "player2");
    EXPECT_EQ(player->transform().position(), s.slots[1]->position());
    // Rotations are compared by the angle between them, with a small tolerance, because rounding
    // may change the quaternion's components.
    EXPECT_NEAR(Quaternion::Angle(player->transform().rotation(), s.slots[1]->rotation()), 0.0f, 1e-3f);
    EXPECT_EQ(ai->transform().position(), s.slots[0]->position());
    EXPECT_NEAR(Quaternion::Angle(ai->transform().rotation(), s.slots[0]->rotation()), 0.0f, 1e-3f);
    const AIVehicle* pa = player->gameObject().GetComponent<AIVehicle>();
    const AIVehicle* aa = ai->gameObject().GetComponent<AIVehicle>();
    // Both fields must hold the car's own start waypoint: startPoint as the place it began,
    // next_point as the first one it heads for.
    EXPECT_TRUE(pa->startPoint == s.playerStart && pa->next_point == s.playerStart);
    EXPECT_TRUE(aa->startPoint == s.aiStart && aa->next_point == s.aiStart);
    // The follower is on for the player's car too; in free style it is expected to be off.
    EXPECT_TRUE(pa->enabled());
    EXPECT_TRUE(s.chase->target == &player->transform());
    EXPECT_EQ(player->transform().parent(), nullptr);  // both at the scene root
    EXPECT_EQ(ai->transform().parent(), nullptr);
}

// Free style leaves both race references empty and keeps its car in spawnedPlayer. The final count
// over the whole scene makes sure that no opponent was made without being recorded.
TEST(RacePathSetUp, FreeStyleMakesOneCarAtSlotZeroWithoutLapTracking) {
    SetUpScene::Options o;
    o.freeStyle = true;
    SetUpScene s(o);
    EXPECT_FALSE(s.path->InstRaceCar);
    EXPECT_FALSE(s.path->InstRaceAICar);
    ASSERT_TRUE(s.path->spawnedPlayer);
    GameObject* car = s.path->spawnedPlayer.get();
    EXPECT_EQ(car->transform().position(), s.slots[0]->position());
    EXPECT_TRUE(s.chase->target == &car->transform());
    EXPECT_FALSE(car->GetComponent<AIVehicle>()->enabled());
    EXPECT_EQ(FindObjectsOfType<VehicleControl>().size(), 1u);
}

// The three numbers lie below the list, just past its end and far outside it. The fallback to car
// 0 applies to this race only: reading the key back must still give the stored number.
TEST(RacePathSetUp, StoredCarOutsideTheListRacesCarZeroAndKeepsTheKey) {
    for (int stored : {-1, 3, 99}) {  // 3 == the number of templates
        SCOPED_TRACE(stored);
        SetUpScene s({}, [&] { game::Keys::CurrentCar.set(stored); });
        ASSERT_NE(s.playerCar(), nullptr);
        EXPECT_EQ(s.playerCar()->gameObject().name, "player0");
        EXPECT_EQ(game::Keys::CurrentCar.get(), stored);
    }
}

// The non-null check in each round shows that no draw went past the three templates, and the final
// set shows that each of them can be drawn. The seeds 1 to 40 are fixed, so the outcome is
// repeatable; with an even draw, the chance of 40 rounds missing a name is below one in a million.
TEST(RacePathSetUp, FewerThanTenOpponentsAreAllDrawnAndNeverPassed) {
    std::set<std::string> seen;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        SetUpScene::Options o;
        o.aiTemplates = 3;
        o.seed = seed;
        SetUpScene s(o);
        ASSERT_NE(s.aiCar(), nullptr);
        seen.insert(s.aiCar()->gameObject().name);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"ai0", "ai1", "ai2"}));
}

TEST(RacePathSetUp, TheSeedDecidesTheOpponent) {
    // The name is copied into a string, because the first scene and its car are destroyed before
    // the second run makes its own.
    std::string first;
    for (int run = 0; run < 2; ++run) {
        SetUpScene::Options o;
        o.seed = 12345;
        SetUpScene s(o);
        // Name the templates apart: with ten identical powers only the draw tells them apart.
        if (run == 0) first = s.aiCar()->gameObject().name;
        else EXPECT_EQ(s.aiCar()->gameObject().name, first);
    }
}

// The two lists do not count alike. Without player templates there is no opponent either, though
// ten opponent templates are present; without opponent templates the player still races alone.
TEST(RacePathSetUp, MissingTemplatesMakeNoCarInsteadOfCrashing) {
    {
        SetUpScene::Options o;
        o.playerTemplates = 0;
        SetUpScene s(o);
        EXPECT_FALSE(s.path->InstRaceCar);
        EXPECT_FALSE(s.path->InstRaceAICar);
    }
    {
        SetUpScene::Options o;
        o.aiTemplates = 0;
        SetUpScene s(o);
        EXPECT_TRUE(s.path->InstRaceCar);  // the player still gets a car
        EXPECT_FALSE(s.path->InstRaceAICar);
    }
}

}  // namespace
}  // namespace lap::test
