/*
 * Drives a police light bar with its siren, suspension springs and a chase camera through small
 * scenes, frame by frame, and checks the state they end in. LightBar and FollowRig build their
 * scenes between BeginConstruction and EndConstruction, so the components start with their objects
 * and fields already in place. The tests then change public fields, run frames of a known length
 * and read back lights, audio, transforms and smoothing values. Scenes are built anew for each
 * test, but the random seed and the time scale are set through static calls rather than on an
 * engine, so a test that changes the time scale has to put it back.
 */
#include "game/vehicle/CarSmoothFollow.h"
#include "game/vehicle/PoliceLights.h"
#include "game/vehicle/Spring.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Light.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace lap;
using namespace lap::game;

namespace {

// One step of the light bar at the default rate: 0.05 s frames make exactly one step each.
constexpr float kStep = 0.05f;

// A police car root with two red and two blue lights, a bar and, on request, a siren. The raw
// pointers refer to objects of the engine's scene, so they are good only as long as this struct
// lives.
struct LightBar {
    Engine engine;
    GameObject* root = nullptr;
    PoliceLights* bar = nullptr;
    AudioSource* siren = nullptr;
    std::vector<Light*> red, blue;

    // withSource: a siren AudioSource; clips: how many siren clips the array holds.
    LightBar(bool withSource, int clips) {
        // A fixed seed makes random picks repeat from run to run.
        Random::InitState(7);
        Scene& s = engine.activeScene();
        // The siren has to be playing as soon as the constructor returns, before a frame has run.
        // The source, clips and lights are therefore filled in before EndConstruction.
        engine.BeginConstruction();
        root = s.CreateGameObject("Police");
        for (int i = 0; i < 2; ++i) {
            red.push_back(s.CreateGameObject("Red", &root->transform())->AddComponent<Light>());
            blue.push_back(s.CreateGameObject("Blue", &root->transform())->AddComponent<Light>());
        }
        // Without a source siren stays null, and that null is handed to the bar below. Tests that
        // pass false must check siren before using it.
        if (withSource) siren = root->AddComponent<AudioSource>();
        bar = root->AddComponent<PoliceLights>();
        bar->policeAudioSource = siren;
        // The index alternates between the two shared clips: 2 gives clips 0 and 1, while 0 leaves
        // the array empty.
        for (int i = 0; i < clips; ++i) bar->policeAudioClips.push_back(PoliceLights::SirenClips()[static_cast<size_t>(i % 2)]);
        for (Light* l : red) bar->RedLights.push_back(l);
        for (Light* l : blue) bar->BlueLights.push_back(l);
        engine.EndConstruction();
    }
    // The On and Off checks are not opposites. With one light of a pair lit both return false, so
    // a half-lit pair fails whichever one a test asks for.
    bool redOn() const { return red[0]->enabled() && red[1]->enabled(); }
    bool blueOn() const { return blue[0]->enabled() && blue[1]->enabled(); }
    bool redOff() const { return !red[0]->enabled() && !red[1]->enabled(); }
    bool blueOff() const { return !blue[0]->enabled() && !blue[1]->enabled(); }
    void frame() { engine.RunFrames(1, kStep); }
};

}  // namespace

TEST(PoliceLights, FlashCycleOfTwelveSteps) {
    LightBar lb(true, 2);
    // Step -> red, blue after the frame that reaches it. 9-12 keep the dark of step 8.
    struct Row { int step; bool red, blue; };
    // The rows are consecutive frames of the same bar, so their order matters and one skipped step
    // makes the later rows fail too. Red is lit on steps 1 and 3, blue on 5 and 7.
    const Row rows[] = {
        {1, true, false}, {2, false, false}, {3, true, false}, {4, false, false},
        {5, false, true}, {6, false, false}, {7, false, true}, {8, false, false},
        {9, false, false}, {10, false, false}, {11, false, false}, {12, false, false},
        {1, true, false},  // wraps to 1, never 13
    };
    for (const Row& r : rows) {
        lb.frame();
        SCOPED_TRACE(r.step);
        EXPECT_EQ(lb.bar->lightNum, r.step);
        // Chooses the check by the expected state, because negating redOn would also accept a dark
        // row with one light still burning.
        EXPECT_EQ(r.red ? lb.redOn() : lb.redOff(), true);
        EXPECT_EQ(r.blue ? lb.blueOn() : lb.blueOff(), true);
    }
}

// The cycle follows elapsed time, not the number of frames.
TEST(PoliceLights, SlowerFramesHoldAStep) {
    LightBar lb(true, 1);
    lb.engine.RunFrames(1, kStep);  // 0 -> 1 at once
    EXPECT_EQ(lb.bar->lightNum, 1);
    lb.engine.RunFrames(1, kStep / 2);  // half a step: still 1
    EXPECT_EQ(lb.bar->lightNum, 1);
    // The timer counts in steps, not seconds: half of a 0.05 s step reads 0.5. The second half
    // frame completes the step and moves the bar to 2.
    EXPECT_NEAR(lb.bar->timer, 0.5f, 1e-4f);
    lb.engine.RunFrames(1, kStep / 2);
    EXPECT_EQ(lb.bar->lightNum, 2);
}

TEST(PoliceLights, SirenStartsAtCreationWithAClipFromTheArray) {
    LightBar lb(true, 2);
    // No frame has run yet, so the clip and the playing state come from creation alone.
    ASSERT_NE(lb.siren->clip(), nullptr);
    EXPECT_TRUE(lb.siren->clip() == lb.bar->policeAudioClips[0] || lb.siren->clip() == lb.bar->policeAudioClips[1]);
    EXPECT_TRUE(lb.siren->isPlaying());
}

TEST(PoliceLights, SwitchingOffMutesOnceAndDarkens) {
    LightBar lb(true, 2);
    for (int i = 0; i < 5; ++i) lb.frame();  // step 5: blue on
    ASSERT_TRUE(lb.blueOn());
    lb.bar->activeLight = false;
    lb.frame();
    EXPECT_TRUE(lb.siren->mute());
    EXPECT_TRUE(lb.redOff());
    EXPECT_TRUE(lb.blueOff());
    // Step and clip are read after the first dark frame, so the loop below compares only frames in
    // which the bar was already off and muted.
    const int stepWhenOff = lb.bar->lightNum;
    const AudioClipPtr chosen = lb.siren->clip();
    EXPECT_TRUE(chosen == lb.bar->policeAudioClips[0] || chosen == lb.bar->policeAudioClips[1]);
    // Muted already: later frames choose no new clip (the clip object stays).
    for (int i = 0; i < 10; ++i) {
        lb.frame();
        EXPECT_EQ(lb.siren->clip(), chosen);
    }
    EXPECT_EQ(lb.bar->lightNum, stepWhenOff);  // the cycle does not run while off
    lb.bar->activeLight = true;
    lb.frame();
    EXPECT_FALSE(lb.siren->mute());
    EXPECT_TRUE(lb.siren->isPlaying());
    // The bar stopped around step 5, far from the wrap at 12, so a plain +1 is right. It also
    // shows that the ten dark frames were not saved up and caught up on.
    EXPECT_EQ(lb.bar->lightNum, stepWhenOff + 1);  // continues from the current step
}

// A missing siren source or an empty clip array must not crash; the lights still flash.
TEST(PoliceLights, MissingSirenPiecesAreSkipped) {
    struct Case { const char* name; bool source; int clips; };
    const Case cases[] = {
        {"no source, clips", false, 2},
        {"source, no clips", true, 0},
        {"neither", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        LightBar lb(c.source, c.clips);
        if (lb.siren) {
            EXPECT_FALSE(lb.siren->isPlaying());  // nothing to play at creation
        }
        lb.frame();
        EXPECT_TRUE(lb.redOn());
        lb.bar->activeLight = false;
        lb.frame();
        EXPECT_TRUE(lb.redOff());
        if (lb.siren) {
            EXPECT_TRUE(lb.siren->mute());  // still muted, without a clip choice
        }
        lb.bar->activeLight = true;
        lb.frame();
        lb.frame();
        // The first lit frame reached step 1, the dark frame held it, and the two frames since
        // then give 2 and 3. Step 3 is a red one, hence the next check.
        EXPECT_EQ(lb.bar->lightNum, 3);
        EXPECT_TRUE(lb.redOn());
    }
}

TEST(PoliceLights, SirenClipsLoopCleanly) {
    const auto& clips = PoliceLights::SirenClips();
    // LightBar picks its clips with i % 2, so it depends on this count.
    ASSERT_EQ(clips.size(), 2u);
    for (const AudioClipPtr& c : clips) {
        ASSERT_NE(c, nullptr);
        // The seam check below reads channel 0 only, which covers the whole clip just because it
        // is mono.
        EXPECT_EQ(c->channels(), 1);
        EXPECT_GT(c->length(), 1.0f);
        // The loop seam (last sample, then the first again) jumps no further than neighbours
        // inside the clip do: no click when it loops.
        float largestStep = 0.0f;
        for (int i = 1; i < c->samples(); ++i)
            largestStep = std::max(largestStep, std::fabs(c->sample(i, 0) - c->sample(i - 1, 0)));
        // The 1% is slack for rounding: if the largest step inside the clip is 0.2, the seam may
        // jump by up to 0.202.
        EXPECT_LE(std::fabs(c->sample(0, 0) - c->sample(c->samples() - 1, 0)), largestStep * 1.01f) << c->name();
    }
}

TEST(Spring, AimsTheLowerMountAtTheUpperOne) {
    Engine engine;
    Scene& s = engine.activeScene();
    GameObject* go = s.CreateGameObject("Springs");
    Spring* spring = go->AddComponent<Spring>();
    // up is the upper mount's position, and yaw turns the lower mount before the spring aims it.
    struct Case { Vector3 up; float yaw; };
    const Case cases[] = {
        {{0.0f, 1.0f, 0.0f}, 0.0f},
        {{0.3f, 0.8f, 0.2f}, 0.0f},
        {{-0.2f, 0.5f, 0.4f}, 30.0f},
    };
    // Both lists keep the order of cases, so index i is the same spring in ups, downs and want.
    std::vector<Transform*> ups, downs;
    for (const Case& c : cases) {
        Transform* down = &s.CreateGameObject("down")->transform();
        Transform* up = &s.CreateGameObject("up")->transform();
        down->setRotation(Quaternion::Euler(0, c.yaw, 0));
        up->setPosition(c.up);
        spring->SpringsObject.push_back({up, down});
        ups.push_back(up);
        downs.push_back(down);
    }
    // It shares downs[0] with the first record, so handling it by mistake could also show up in
    // the first case's aim.
    spring->SpringsObject.push_back({nullptr, downs[0]});  // a broken record is skipped
    // The expected aim, from the mounts before the frame.
    std::vector<Vector3> want;
    // This has to run before the frame: the spring turns the lower mounts, and their right and up
    // axes go into the result. In the first case the upper mount is straight above, side is 0 and
    // the aim is (0, 1, 0).
    for (size_t i = 0; i < ups.size(); ++i) {
        const Vector3 d = ups[i]->position() - downs[i]->position();
        const float side = Vector3::Dot(downs[i]->right(), d);
        want.push_back((ups[i]->position() - downs[i]->up() * side - downs[i]->position()).normalized());
    }
    engine.RunFrames(1);
    for (size_t i = 0; i < ups.size(); ++i) {
        SCOPED_TRACE(i);
        const Vector3 f = downs[i]->forward();
        EXPECT_NEAR(f.x, want[i].x, 1e-4f);
        EXPECT_NEAR(f.y, want[i].y, 1e-4f);
        EXPECT_NEAR(f.z, want[i].z, 1e-4f);
        // The spring leans toward the upper mount only in its own up-forward plane.
        EXPECT_GT(Vector3::Dot(f, ups[i]->position() - downs[i]->position()), 0.0f);
    }
}

namespace {

// A follow camera with or without a car to follow. The rig never sets target, so the camera has to
// find the car itself.
struct FollowRig {
    Engine engine;
    GameObject* player = nullptr;
    CarSmoothFollow* follow = nullptr;
    FollowRig(bool withPlayer, float yaw = 0.0f) {
        Scene& s = engine.activeScene();
        engine.BeginConstruction();
        if (withPlayer) {
            player = s.CreateGameObject("Car");
            player->tag = "Player";
            player->transform().setPosition({5.0f, 1.0f, 3.0f});
            player->transform().setRotation(Quaternion::Euler(0, yaw, 0));
        }
        GameObject* cam = s.CreateGameObject("FollowCamera");
        cam->transform().setPosition({0.0f, 2.0f, 0.0f});
        follow = cam->AddComponent<CarSmoothFollow>();
        // Puts the look point 1 above the car's position: a car at (5, 1, 3) is looked at in (5,
        // 2, 3).
        follow->lookAtHeight = 1.0f;
        engine.EndConstruction();
    }
    Transform& cam() { return follow->transform(); }
};

}  // namespace

TEST(CarSmoothFollow, NoPlayerMeansTheCameraNeverMoves) {
    FollowRig rig(false);
    rig.engine.RunFrames(30);
    EXPECT_FALSE(rig.follow->target);
    EXPECT_EQ(rig.cam().position(), Vector3(0.0f, 2.0f, 0.0f));
}

TEST(CarSmoothFollow, SettlesBehindTheTargetAlongItsHeading) {
    // 200 and 315 lie past the half turn, so the camera must also settle correctly where angles
    // wrap.
    for (float yaw : {0.0f, 90.0f, 200.0f, 315.0f}) {
        SCOPED_TRACE(yaw);
        FollowRig rig(true, yaw);
        rig.engine.RunFrames(600);  // 10 s
        EXPECT_EQ(rig.follow->lookAtVector, Vector3(0.0f, 1.0f, 0.0f));
        // The resting place is 20 behind the car along its heading and 5 above it. At yaw 0 that
        // is (5, 1 + 5, 3 - 20) = (5, 6, -17).
        const Vector3 want = Vector3(5.0f, 1.0f, 3.0f) + Quaternion::Euler(0, yaw, 0) * Vector3(0, 0, -20.0f) +
                             Vector3(0, 5.0f, 0);
        const Vector3 p = rig.cam().position();
        EXPECT_NEAR(p.x, want.x, 0.05f);
        EXPECT_NEAR(p.y, want.y, 0.05f);
        EXPECT_NEAR(p.z, want.z, 0.05f);
        // Looking at the target's look point.
        const Vector3 toLook = (Vector3(5.0f, 2.0f, 3.0f) - p).normalized();
        // A dot product of 0.9999 between unit vectors allows an error of about 0.8 degrees.
        EXPECT_GT(Vector3::Dot(rig.cam().forward(), toLook), 0.9999f);
    }
}

TEST(CarSmoothFollow, DistanceFollowsAtOnceWithZeroSnapTime) {
    FollowRig rig(true);
    rig.engine.RunFrames(2);
    EXPECT_NEAR(rig.follow->usedDistance, 20.0f, 1e-3f);
    rig.follow->distance = 35.0f;
    rig.engine.RunFrames(1);
    EXPECT_NEAR(rig.follow->usedDistance, 35.0f, 1e-3f);
    // The distance goes through the angle smoothing: a jump of more than 180 wraps by 360.
    rig.follow->distance = 35.0f + 200.0f;
    rig.engine.RunFrames(1);
    // The new distance of 235 is 200 above the current 35. The smoothing takes that as 160
    // downward, so the value ends at -125.
    EXPECT_NEAR(rig.follow->usedDistance, 35.0f - 160.0f, 0.01f);
}

TEST(CarSmoothFollow, DistanceGrowsWithTheTargetsSpeed) {
    FollowRig rig(true);
    Rigidbody* body = rig.player->AddComponent<Rigidbody>();
    // Gravity would add falling speed, and the expected distance relies on a steady speed of 10.
    body->setUseGravity(false);
    rig.follow->distanceMultiplier = 0.5f;
    rig.follow->distanceSnapTime = 0.2f;
    // Start looked the body up before it existed: look it up again as a scene would set it.
    rig.follow->parentRigidbody = body;
    body->setVelocity({0.0f, 0.0f, 10.0f});
    // With a snap time of 0.2 s the distance approaches its goal gradually, so the run lasts many
    // snap times before it is read.
    rig.engine.RunFrames(180);
    EXPECT_NEAR(body->velocity().magnitude(), 10.0f, 1e-3f);
    // The base distance of 20 plus speed 10 times the multiplier 0.5 gives 25.
    EXPECT_NEAR(rig.follow->usedDistance, 25.0f, 0.05f);
}

TEST(CarSmoothFollow, FrozenTimeKeepsEverythingFinite) {
    FollowRig rig(true);
    rig.engine.RunFrames(10);
    const Vector3 before = rig.cam().position();
    Time::setTimeScale(0.0f);
    rig.engine.RunFrames(10);
    const Vector3 after = rig.cam().position();
    // With time stopped the frame time is 0, and a division by it would leave NaN or infinity in
    // these smoothing velocities. The checks are EXPECT, not ASSERT, so a failure still reaches
    // the line that restores the time scale.
    EXPECT_TRUE(std::isfinite(rig.follow->yVelocity));
    EXPECT_TRUE(std::isfinite(rig.follow->zVelocity));
    EXPECT_NEAR((after - before).magnitude(), 0.0f, 1e-4f);
    // Restores normal time for the tests that follow, then runs on to show that the camera comes
    // out of the freeze with a usable position.
    Time::setTimeScale(1.0f);
    rig.engine.RunFrames(10);
    EXPECT_TRUE(std::isfinite(rig.cam().position().x));
}
