/*
 * Checks how a car file's "engineVoice" block becomes an EngineVoice and how that voice reaches
 * the clips a spawned car plays. The first two tests change a valid car's JSON in memory and load
 * it through CarLoader, looking at the resulting voice or at the errors collected. The other two
 * use the shipped data: one compares the voices across the catalogue, the other instantiates cars
 * from the templates and compares their engine clips with those the shared ClipSynth hands out.
 */
#include "content/cars/CarLoader.h"
#include "content/cars/CarTemplates.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/ClipSynth.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "tests/support/CarFileFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

using namespace lap;
using namespace lap::content;
using nlohmann::json;

namespace {

json ValidCar() { return lap::test::ValidCarFile(); }

// The path given here is only a label for error messages, and the refusal test expects each
// message to start with it.
CarData Load(const json& j, std::vector<CarError>& errors) { return CarLoader::FromJson(j, "cars/testcar.json", errors); }

EngineVoice Preset(const char* name) {
    EngineVoice v;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    // An unknown name therefore fails the test but still returns v to the caller.
    EXPECT_TRUE(EngineVoice::FromPreset(name, &v));
    return v;
}

}  // namespace

TEST(CarEngineVoice, APresetWithSingleValuesOverItAndTheOriginalEngineWithoutABlock) {
    std::vector<CarError> errors;
    EXPECT_TRUE(Load(ValidCar(), errors).engineVoice.isDefault());
    EXPECT_TRUE(errors.empty());

    json j = ValidCar();
    j["engineVoice"] = json::parse(R"({"preset": "muscle_v8", "roughness": 0.9, "cylinders": 6, "bass": -0.25})");
    const CarData c = Load(j, errors);
    ASSERT_TRUE(errors.empty()) << JoinCarErrors(errors);
    // The expected voice is built the way the block reads: preset first, then the three single
    // values over it. Comparing whole voices also proves that fields the block leaves out keep the
    // preset's values.
    EngineVoice want = Preset("muscle_v8");
    want.roughness = 0.9f;
    want.cylinders = 6;
    want.bass = -0.25f;
    EXPECT_EQ(c.engineVoice, want);

    // Free values alone start from the original engine; the limits themselves are accepted.
    j["engineVoice"] = json::parse(R"({"rpmScale": 0.6, "turbo": 1, "cylinders": 12})");
    // Assigning the block replaced the earlier one entirely, so nothing of muscle_v8 is left in j.
    // Whine is not named in the new block and must come out as 0.
    const CarData free = Load(j, errors);
    ASSERT_TRUE(errors.empty()) << JoinCarErrors(errors);
    EXPECT_FLOAT_EQ(free.engineVoice.rpmScale, 0.6f);
    EXPECT_EQ(free.engineVoice.cylinders, 12);
    EXPECT_EQ(free.engineVoice.whine, 0.0f);
}

TEST(CarEngineVoice, BadVoiceFieldsAreRefusedWithPointerAndReason) {
    struct Case {
        const char* block;  // the "engineVoice" value
        const char* pointer;
        const char* reason;
    };
    // Each reason is matched as a substring, so a case may quote just the start of a message. The
    // unknown preset case stops after "default, " and so does not depend on which presets follow.
    const Case cases[] = {
        {R"("loud")", "/engineVoice", "expected an object, found a string"},
        {R"({"preset": 8})", "/engineVoice/preset", "expected a preset name (a string), found a number"},
        {R"({"preset": "v9_diesel"})", "/engineVoice/preset", "\"v9_diesel\" is not an engine voice (known: default, "},
        {R"({"cylinders": 2.5})", "/engineVoice/cylinders", "expected a whole number, found a fraction"},
        {R"({"cylinders": 16})", "/engineVoice/cylinders", "16 is outside 2..12"},
        {R"({"cylinders": "eight"})", "/engineVoice/cylinders", "expected a whole number, found a string"},
        {R"({"rpmScale": 3})", "/engineVoice/rpmScale", "3 is outside 0.6..1.6"},
        {R"({"rpmScale": 0.59})", "/engineVoice/rpmScale", "0.59 is outside 0.6..1.6"},
        {R"({"bass": -1.5})", "/engineVoice/bass", "-1.5 is outside -1..1"},
        {R"({"irregularity": -0.1})", "/engineVoice/irregularity", "-0.1 is outside 0..1"},
        {R"({"roughness": true})", "/engineVoice/roughness", "expected a number, found a boolean"},
        {R"({"whine": 1.01})", "/engineVoice/whine", "1.01 is outside 0..1"},
        {R"({"turbo": null})", "/engineVoice/turbo", "expected a number, found null"},
        {R"({"exhaust": 1})", "/engineVoice/exhaust", "unknown field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        json j = ValidCar();
        j["engineVoice"] = json::parse(c.block);
        std::vector<CarError> errors;
        Load(j, errors);
        // Exactly one error also shows that a bad field does not set off complaints about others.
        // It has to be an ASSERT because errors[0] is read next; a wrong count ends the whole
        // test, leaving the later cases unrun.
        ASSERT_EQ(errors.size(), 1u) << JoinCarErrors(errors);
        EXPECT_EQ(errors[0].pointer, c.pointer);
        EXPECT_NE(errors[0].reason.find(c.reason), std::string::npos) << errors[0].reason;
        // rfind with position 0 can match only at the very start, so this is a prefix test. For
        // the bass case the text must begin "cars/testcar.json: /engineVoice/bass: ".
        EXPECT_EQ(errors[0].str().rfind("cars/testcar.json: " + std::string(c.pointer) + ": ", 0), 0u) << errors[0].str();
    }
    // Every problem of the block is reported, not only the first.
    json j = ValidCar();
    // Three independent faults: an unknown preset, 1 cylinder where 2 is the least, and turbo 2
    // where 1 is the most. The bad preset must not stop the other fields from being checked.
    j["engineVoice"] = json::parse(R"({"preset": "nope", "cylinders": 1, "turbo": 2})");
    std::vector<CarError> errors;
    Load(j, errors);
    EXPECT_EQ(errors.size(), 3u) << JoinCarErrors(errors);
}

// The shipped cars: every one has its own character, and the garage's cars all sound different.
TEST(CarEngineVoice, EveryShippedCarHasAVoiceAndTheGarageCarsAllDiffer) {
    const CarCatalogResult r = CarLoader::LoadCatalog(CarLoader::DataDir());
    ASSERT_TRUE(r.ok()) << r.message();
    std::set<std::string> garage;
    for (const CarData& c : r.catalog.player) {
        EXPECT_FALSE(c.engineVoice.isDefault()) << c.id;
        // insert().second is false when the key is already in the set, so the second of two garage
        // cars with equal voice keys is the one named in the failure.
        EXPECT_TRUE(garage.insert(c.engineVoice.key()).second) << c.id << " sounds like another garage car";
    }
    // Opponents need a voice of their own kind only in the sense of not being the default; they
    // may share one with another car.
    for (const CarData& c : r.catalog.opponent) EXPECT_FALSE(c.engineVoice.isDefault()) << c.id;
}

// The car set-up gives each car its voice's layers: two different cars play different clips, two
// copies of one car share them, and nothing is synthesized until a car is heard.
TEST(CarEngineVoice, TheCarSetUpPlaysTheCarsOwnLayers) {
    Engine engine;
    engine.AddSystem<PhysicsWorld>();
    const CarTemplatesResult result = CarTemplates::Load();
    ASSERT_TRUE(result.ok()) << result.message();
    const CarTemplateSet& set = *result.set;
    ASSERT_GE(set.player.size(), 2u);
    const CarData* muscle = nullptr;
    const CarData* hatch = nullptr;
    size_t muscleIndex = 0, hatchIndex = 0;
    for (size_t i = 0; i < set.catalog.player.size(); ++i) {
        const EngineVoice& v = set.catalog.player[i].engineVoice;
        // The assignment inside the subscript records the index along with the pointer, and the
        // null check keeps the first match. The index is used on set.player later, so the
        // templates must be in the same order as the catalogue's player cars.
        if (!muscle && v.cylinders == 8) muscle = &set.catalog.player[(muscleIndex = i)];
        if (!hatch && v.cylinders <= 4) hatch = &set.catalog.player[(hatchIndex = i)];
    }
    ASSERT_TRUE(muscle && hatch);
    // Collects the three engine clips in a fixed order. A missing child or AudioSource adds a null
    // instead of being skipped, so index i means the same layer for each car and the caller's
    // check can report the gap.
    auto layers = [](GameObject* car) {
        std::vector<AudioClipPtr> clips;
        for (const char* name : {"EngineIdle", "EngineLow", "EngineHigh"}) {
            Transform* t = car->transform().Find(name);
            AudioSource* s = t ? t->gameObject().GetComponent<AudioSource>() : nullptr;
            clips.push_back(s ? s->clip() : nullptr);
        }
        return clips;
    };
    GameObject* a = Instantiate(*set.player[muscleIndex], {0, 1, 0}, Quaternion::identity());
    GameObject* b = Instantiate(*set.player[hatchIndex], {10, 1, 0}, Quaternion::identity());
    GameObject* a2 = Instantiate(*set.player[muscleIndex], {20, 1, 0}, Quaternion::identity());
    ASSERT_TRUE(a && b && a2);
    const auto la = layers(a), lb = layers(b), la2 = layers(a2);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(la[i] && lb[i]);
        EXPECT_NE(la[i], lb[i]);
        EXPECT_EQ(la[i], la2[i]);
        // Adding i to EngineIdle relies on the idle, low and high sounds being consecutive in
        // SynthSound, in the order of the names in the lambda. Equality here is of clip pointers:
        // the car must hold the very clip the shared synth returns for this voice.
        EXPECT_EQ(la[i], ClipSynth::Shared().GetEngine(static_cast<SynthSound>(static_cast<int>(SynthSound::EngineIdle) + i),
                                                       muscle->engineVoice));
    }
    // Nothing was heard yet, so nothing was made; the eight-cylinder car's low layer is made at its
    // own (slower) speed.
    EXPECT_FALSE(la[1]->materialized());
    // Index 1 is the EngineLow layer, whose base speed of 2500 rpm is scaled by the voice. With a
    // scale of 0.8, for example, the clip should report about 2000 rpm, and 1975 to 2025 would
    // pass.
    EXPECT_NEAR(la[1]->nativeRpm(), 2500.0f * muscle->engineVoice.rpmScale, 25.0f);
    EXPECT_NEAR(lb[1]->nativeRpm(), 2500.0f * hatch->engineVoice.rpmScale, 25.0f);
}
