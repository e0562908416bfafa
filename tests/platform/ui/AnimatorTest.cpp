/*
 * Checks the easing curves on their own, then steps animators frame by frame and reads the results
 * back from the objects they animate. The animator tests build a canvas and a controller, run a
 * frame so the starting state applies, then set a bool parameter and step on, 60 frames to the
 * second. Two of them share the fade rig; the last assembles its controller by hand to reach child
 * objects.
 */
#include "UiTestUtil.h"

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Animator.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiBuilder.h"

#include <gtest/gtest.h>

using namespace lap;
using namespace lap::ui;
using lap::ui::test::UiFixture;
using UiImage = lap::ui::Image;

namespace {

struct FadeRig {
    GameObject* fade = nullptr;
    CanvasGroup* group = nullptr;
    Animator* anim = nullptr;
};

// Group and animator sit on the image's own object, so deactivating that object also stops and
// restarts the animator. The controller can only be assigned after AddComponent, hence the Rebind
// that follows it.
FadeRig makeFade(GameObject& canvas, float seconds) {
    FadeRig r;
    UiImage* img = CreateImage(canvas, "FadeBackGround", Place::Fill(), Color::black());
    r.fade = &img->gameObject();
    r.group = r.fade->AddComponent<CanvasGroup>();
    r.anim = r.fade->AddComponent<Animator>();
    r.anim->controller = AnimatorController::MakeFade("FadeOut", seconds);
    r.anim->Rebind();
    return r;
}

}  // namespace

TEST(Easing, EndsAndMonotonicity) {
    // BackOut is left out of this loop because it rises above 1 and then falls back, which would
    // fail the check that values never decrease.
    for (Easing e : {Easing::Linear, Easing::EaseInCubic, Easing::EaseOutCubic, Easing::EaseInOutCubic}) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_FLOAT_EQ(Ease(e, 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(Ease(e, 1.0f), 1.0f);
        float prev = 0.0f;
        for (int i = 1; i <= 20; ++i) {
            const float v = Ease(e, static_cast<float>(i) / 20.0f);
            EXPECT_GE(v, prev);
            prev = v;
        }
        EXPECT_FLOAT_EQ(Ease(e, 2.0f), 1.0f);  // clamped
    }
    EXPECT_NEAR(Ease(Easing::BackOut, 1.0f), 1.0f, 1e-5f);
    EXPECT_GT(Ease(Easing::BackOut, 0.7f), 1.0f);  // the overshoot of a pop
}

TEST_F(UiFixture, FadeOutRunsOnScaledTimeAndBlocksTouches) {
    GameObject* canvas = CreateCanvas(scene(), "c", 100);
    FadeRig r = makeFade(*canvas, 1.0f);
    frame();
    EXPECT_EQ(r.anim->currentStateName(), "Clear");
    EXPECT_FLOAT_EQ(r.group->alpha, 0.0f);
    EXPECT_FALSE(r.group->blocksRaycasts);

    r.anim->SetBool("FadeOut", true);
    frame(30);  // half a second
    EXPECT_EQ(r.anim->currentStateName(), "FadeOut");
    EXPECT_GT(r.group->alpha, 0.5f);  // ease-out: more than half way at half time
    EXPECT_LT(r.group->alpha, 1.0f);
    EXPECT_TRUE(r.group->blocksRaycasts);

    // Time scale 0 freezes a scaled-time animator.
    const float frozen = r.group->alpha;
    Time::setTimeScale(0.0f);
    frame(30);
    EXPECT_FLOAT_EQ(r.group->alpha, frozen);
    r.anim->updateMode = AnimatorUpdateMode::UnscaledTime;  // ... an unscaled one keeps going
    // 30 frames of the fade ran before the freeze, so 30 more complete its one second; 40 leaves a
    // margin.
    frame(40);
    EXPECT_FLOAT_EQ(r.group->alpha, 1.0f);
    Time::setTimeScale(1.0f);

    r.anim->SetBool("FadeOut", false);
    // The animator is still on unscaled time here. The fade back takes 60 frames, and one more
    // makes sure its end is reached.
    frame(61);
    EXPECT_EQ(r.anim->currentStateName(), "FadeIn");
    EXPECT_FLOAT_EQ(r.group->alpha, 0.0f);
    EXPECT_FALSE(r.group->blocksRaycasts);
}

TEST_F(UiFixture, ShowingAnAnimatorRestartsItAndBadNamesAreLoggedOnce) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    FadeRig r = makeFade(*canvas, 0.5f);
    r.anim->SetBool("FadeOut", true);
    frame(60);
    EXPECT_FLOAT_EQ(r.group->alpha, 1.0f);
    r.fade->SetActive(false);
    r.fade->SetActive(true);
    // No frame runs after the reactivation, so state, parameter and alpha must all be reset within
    // SetActive itself.
    EXPECT_EQ(r.anim->currentStateName(), "Clear");
    EXPECT_FALSE(r.anim->GetBool("FadeOut"));
    EXPECT_FLOAT_EQ(r.group->alpha, 0.0f);

    LogCapture logs;
    r.anim->SetBool("fadeout", true);  // wrong case: not a parameter
    r.anim->SetBool("fadeout", true);
    EXPECT_FALSE(r.anim->GetBool("fadeout"));
    EXPECT_EQ(logs.count("no bool parameter 'fadeout'"), 1);
    frame();
    EXPECT_EQ(r.anim->currentStateName(), "Clear");
}

TEST_F(UiFixture, TracksDriveChildrenScaleAndActiveFlags) {
    GameObject* canvas = CreateCanvas(scene(), "c");
    GameObject* root = CreateUiObject(*canvas, "results", Place::Fill());
    GameObject* star = CreateUiObject(*root, "Star1", Place::At({0.5f, 0.5f}, {}, {100, 100}));
    GameObject* badge = CreateUiObject(*root, "Badge", Place::At({0.5f, 0.5f}, {}, {100, 100}));
    badge->SetActive(false);
    auto c = std::make_shared<AnimatorController>();
    c->parameters.push_back({"Show", false});
    AnimState idle{"Idle", 0.0f, false, {}};
    AnimState pop{"Pop", 0.6f, false, {}};
    // Starts at 0.25 s and lasts 0.35 s, ending with the state at 0.6 s. At 0.5 s it is about 0.71
    // of the way through, where BackOut can exceed 1, so the check there asks only for a scale
    // above 0.
    pop.tracks.push_back({"Star1", AnimProperty::LocalScale, 0.0f, 1.0f, 0.25f, 0.35f, Easing::BackOut});
    // With no duration this is a plain switch at 0.5 s. The badge was deactivated above, so only
    // this track can turn it on.
    pop.tracks.push_back({"Badge", AnimProperty::Active, 0.0f, 1.0f, 0.5f, 0.0f, Easing::Linear});
    // No child has this name. It must be logged once for the whole run, not once a frame, and the
    // other tracks must still play.
    pop.tracks.push_back({"Missing", AnimProperty::GraphicAlpha, 0.0f, 1.0f, 0.0f, 0.1f, Easing::Linear});
    c->states = {idle, pop};
    c->transitions.push_back({"Idle", "Pop", "Show", true});
    Animator* anim = root->AddComponent<Animator>();
    anim->controller = c;
    LogCapture logs;
    frame();
    anim->SetBool("Show", true);
    frame(6);  // 0.1 s: before the star's start it holds its first value
    EXPECT_FLOAT_EQ(star->transform().localScale().x, 0.0f);
    frame(24);  // 0.5 s
    EXPECT_GT(star->transform().localScale().x, 0.0f);
    EXPECT_TRUE(badge->activeSelf());
    // 40 frames in all, about 0.67 s, is past the end of the state, so the overshoot has settled.
    frame(10);
    EXPECT_NEAR(star->transform().localScale().x, 1.0f, 1e-4f);
    EXPECT_EQ(logs.count("no target object"), 1);
}
