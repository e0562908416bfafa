#include "content/cars/CarSkins.h"
#include "content/cars/CarTemplates.h"
#include "game/state/Keys.h"
#include "game/track/AIVehicle.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/PrefStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace lap;
using namespace lap::content;
using game::VehicleControl;

namespace {

class Templates : public ::testing::Test {
protected:
    void SetUp() override {
        // The store is made current before anything else, so that key access during loading and in
        // the test goes to this test's own store.
        PrefStore::SetCurrent(&store);
        engine.AddSystem<PhysicsWorld>();
        result = CarTemplates::Load();
        // A fatal failure in SetUp skips the test body, so the tests can use result.set without
        // checking it again.
        ASSERT_TRUE(result.ok()) << result.message();
    }
    void TearDown() override { PrefStore::SetCurrent(nullptr); }
    // Members are destroyed in reverse order: the templates first, then the engine, and the store
    // last.
    PrefStore store;
    Engine engine;
    CarTemplatesResult result;
};

}  // namespace

TEST_F(Templates, OneTemplatePerCarInGarageOrder) {
    const CarTemplateSet& set = *result.set;
    // The sizes are asserted before the loop, because it uses one index for both lists.
    ASSERT_EQ(set.player.size(), set.catalog.player.size());
    ASSERT_EQ(set.opponent.size(), set.catalog.opponent.size());
    for (size_t i = 0; i < set.player.size(); ++i) EXPECT_EQ(set.player[i]->name(), set.catalog.player[i].id);
    // Loading tells the car how long the garage is: a stored car number past it reads as car 0.
    game::Keys::CurrentCar.set(static_cast<int>(set.player.size()));
    EXPECT_EQ(VehicleControl::CurrentCarIndex(), 0);
    // The last valid number must pass unchanged: with ten cars, 10 reads as 0 but 9 stays 9.
    game::Keys::CurrentCar.set(static_cast<int>(set.player.size()) - 1);
    EXPECT_EQ(VehicleControl::CurrentCarIndex(), static_cast<int>(set.player.size()) - 1);
}

// A copy of a template is a complete car: everything the car component and the race need.
TEST_F(Templates, ACopyIsACompleteCar) {
    const CarTemplateSet& set = *result.set;
    for (int list = 0; list < 2; ++list) {
        const auto& prefabs = list == 0 ? set.player : set.opponent;
        const auto& data = list == 0 ? set.catalog.player : set.catalog.opponent;
        for (size_t i = 0; i < prefabs.size(); ++i) {
            SCOPED_TRACE(data[i].id);
            const Vector3 ground{10.0f * static_cast<float>(i), 0.0f, 20.0f * static_cast<float>(list)};
            GameObject* car = Instantiate(*prefabs[i], CarTemplates::GroundedPosition(data[i], ground), Quaternion::identity());
            EXPECT_EQ(car->tag, list == 0 ? "Player" : "Racer");
            auto* vc = car->GetComponent<VehicleControl>();
            ASSERT_NE(vc, nullptr);
            auto* tracker = car->GetComponent<game::AIVehicle>();
            ASSERT_NE(tracker, nullptr);
            EXPECT_EQ(vc->AIVehicleScript.get(), tracker);
            // The tracker's waypoint reach: the car file's when it gives one, else a player's
            // car counts the road across and a computer car the driver's own 5 m.
            const float reach = data[i].waypointReach > 0.0f ? data[i].waypointReach
                                : list == 0                   ? CarTemplates::kPlayerReach
                                                              : 5.0f;
            EXPECT_FLOAT_EQ(tracker->nextPointDistance, reach);
            ASSERT_NE(vc->myRigidbody.get(), nullptr);
            EXPECT_FLOAT_EQ(vc->myRigidbody->mass(), data[i].mass);
            EXPECT_EQ(vc->vehicleMode, data[i].vehicleMode);
            // Four wheels, each with a model, a collider and its rest marker.
            const char* markers[4] = {"WheelFRWheelCollider", "WheelFLWheelCollider", "WheelBRWheelCollider",
                                      "WheelBLWheelCollider"};
            for (int w = 0; w < 4; ++w) {
                const auto& wc = vc->wheels[static_cast<size_t>(w)];
                ASSERT_TRUE(wc.wheel && wc.collider);
                EXPECT_NE(car->transform().Find(markers[w]), nullptr) << markers[w];
                EXPECT_FLOAT_EQ(wc.collider->radius(), data[i].wheels.radius);
                EXPECT_FLOAT_EQ(wc.maxSteer, vc->carSetting.maxSteerAngle);
                EXPECT_FLOAT_EQ(wc.collider->gripCeiling(), data[i].gripCeiling * (w >= 2 ? data[i].tyres.backGrip : 1.0f));
                EXPECT_FLOAT_EQ(wc.collider->forwardFriction().extremumValue, data[i].tyres.forwardGrip);
                EXPECT_FLOAT_EQ(wc.collider->relaxationLength(), data[i].tyres.relaxation);
                EXPECT_EQ(wc.collider->antiLock(), data[i].tyres.antiLock);
                EXPECT_EQ(wc.collider->tractionControl(), data[i].tyres.tractionControl);
            }
            // Right wheels on the right, front wheels ahead.
            EXPECT_GT(vc->wheels[0].startPos.x, 0.0f);
            EXPECT_LT(vc->wheels[1].startPos.x, 0.0f);
            EXPECT_GT(vc->wheels[0].startPos.z, vc->wheels[2].startPos.z);
            EXPECT_EQ(vc->carLights.brakeLights.size(), 2u);
            EXPECT_EQ(vc->carLights.reverseLights.size(), 2u);
            for (const auto& s : {vc->carSounds.IdleEngine, vc->carSounds.LowEngine, vc->carSounds.HighEngine,
                                  vc->carSounds.nitro, vc->carSounds.carCollision, vc->carSounds.carCrash,
                                  vc->carSounds.switchGear}) {
                ASSERT_TRUE(s);
                EXPECT_NE(s->clip(), nullptr);
            }
            EXPECT_TRUE(vc->carParticles.shiftParticle1 && vc->carParticles.shiftParticle2);
            EXPECT_NE(vc->carParticles.brakeParticlePerfab, nullptr);
            EXPECT_EQ(vc->cameraSwitchView.size(), 3u);
            EXPECT_TRUE(vc->shadow);
            EXPECT_FALSE(vc->carSetting.hitGround.empty());
            EXPECT_EQ(vc->carSetting.hitGround[0].tag, "street");
            // The body's hull collider is tagged for the computer drivers' rays.
            Transform* body = car->transform().Find("Body");
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(body->gameObject().tag, "Racer");
            EXPECT_NE(body->gameObject().GetComponent<MeshCollider>(), nullptr);
        }
    }
}

// On the ground the car rests at its designed height: wheel centres at their radius.
TEST_F(Templates, CopiesRestOnTheirWheels) {
    const CarData& data = result.set->catalog.player[0];
    GameObject* ground = engine.activeScene().CreateGameObject("Ground");
    ground->tag = "street";
    // The box is 2 high and centred at -1, so its top face lies at height 0, the ground level
    // given to GroundedPosition below.
    ground->transform().setPosition({0.0f, -1.0f, 0.0f});
    ground->AddComponent<BoxCollider>()->setSize({100.0f, 2.0f, 100.0f});
    GameObject* car = Instantiate(*result.set->player[0], CarTemplates::GroundedPosition(data, {}), Quaternion::identity());
    car->transform().setPosition(CarTemplates::GroundedPosition(data, {}));  // outside a race it is moved when enabled
    // 150 frames of 0.02 s are 3 seconds of simulated time, in which the suspension can settle
    // before anything is measured.
    engine.RunFrames(150, 0.02f);
    // The car's root is level with the wheel centres, so at rest its height equals the wheel
    // radius, give or take 0.03 for the springs.
    EXPECT_NEAR(car->transform().position().y, data.wheels.radius, 0.03f);
    // The y part of the up vector is the cosine of the tilt, so a tolerance of 0.001 allows a lean
    // of about 2.5 degrees.
    EXPECT_NEAR(car->transform().up().y, 1.0f, 1e-3f);
    auto* vc = car->GetComponent<VehicleControl>();
    for (const auto& w : vc->wheels) EXPECT_TRUE(w.collider->isGrounded());
    EXPECT_TRUE(vc->isGrounded);
}

// A plain TEST without the fixture, whose set-up would load the shipped cars and demand success.
// It needs no engine, as no copy is made.
TEST(TemplatesShared, RefusedCatalogGivesNoTemplatesAndTheFullMessage) {
    const auto dir = std::filesystem::temp_directory_path() / "lapline_templates_refused";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "cars");
    std::ofstream(dir / "cars" / "index.json") << R"({"player": ["missing"], "opponent": ["missing"]})";
    const CarTemplatesResult r = CarTemplates::Load(dir.string());
    EXPECT_FALSE(r.ok());
    // The set has to be null, so a caller must check ok() before using it.
    EXPECT_EQ(r.set, nullptr);
    EXPECT_NE(r.message().find("missing.json: cannot be read"), std::string::npos) << r.message();
    std::filesystem::remove_all(dir);
}

// A race started without the menu still shows the paint the player bought: the stored picks go on
// the car's body and tyre materials, and a stored pick outside the lists shows texture 0.
TEST_F(Templates, StoredPaintGoesOnTheCar) {
    const CarTemplateSet& set = *result.set;
    // The index has to be the car's place in the catalog, because it is passed along with the data
    // to find the textures and to apply the paint.
    const int index = 2;
    const CarData& data = set.catalog.player[index];
    const CarSkins& skins = CarSkins::For(data, index);
    // Compares addresses, not contents: a second request must return the very same object.
    EXPECT_EQ(&skins, &CarSkins::For(data, index));  // one set of textures per car design
    GameObject* car = Instantiate(*set.player[index], CarTemplates::GroundedPosition(data, {}), Quaternion::identity());
    ASSERT_TRUE(BodyMaterial(*car) && TyreMaterial(*car));
    struct Case { int body, tire, shownBody, shownTire; };
    // Picks 2 and 5 are shown as stored, while 3 and 6 are already outside the lists. The same car
    // is painted again in each round, so the fallback has to put texture 0 on and not just leave
    // the old one: after the pick of 1, the body must change from texture 1 to 0.
    for (const Case c : {Case{2, 5, 2, 5}, Case{1, 0, 1, 0}, Case{3, 6, 0, 0}, Case{-1, 99, 0, 0}}) {
        game::Keys::BodyTexture(data.Name).set(c.body);
        game::Keys::TireTexture(data.Name).set(c.tire);
        // Reads the picks stored under the car's Name, so both keys have to be set before this
        // call.
        ApplyStoredPaint(*car, data, index);
        EXPECT_EQ(BodyMaterial(*car)->mainTexture, skins.body[static_cast<size_t>(c.shownBody)]) << c.body;
        EXPECT_EQ(TyreMaterial(*car)->mainTexture, skins.tire[static_cast<size_t>(c.shownTire)]) << c.tire;
        EXPECT_EQ(game::Keys::BodyTexture(data.Name).get(), c.body);  // the stored pick is left as it is
    }
}
