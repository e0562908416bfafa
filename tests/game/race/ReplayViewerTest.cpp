// WATCH REPLAY in a whole race, headless through the real scene: the button on the results plays
// the race just driven on look-alikes of both cars while the race holds still; BACK brings the
// results back as they were, with nothing of the stored results or the money written again; the
// replay's cars sit on the recorded poses; the views cycle and each puts the camera where it says.
#include "testing/RaceHarness.h"

#include "game/common/MathHelpers.h"
#include "game/race/GameUI.h"
#include "game/race/RaceRecorder.h"
#include "game/race/ReplayViewer.h"
#include "game/track/AIVehicle.h"
#include "game/vehicle/VehicleCamera.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/BlurEffect.h"
#include "platform/render/RenderComponent.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"
#include "platform/storage/PrefStore.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lap::test {
namespace {

using game::ReplayViewer;
using View = ReplayViewer::View;

// The saved store as text, key by key.
std::map<std::string, std::string> storeText(const PrefStore& store) {
    // The map sorts by key, so two snapshots compare equal whatever order the store walks its
    // entries in, and a key added, dropped or changed makes them differ.
    std::map<std::string, std::string> out;
    store.ForEach([&](std::string_view key, const PrefValueView& v) {
        // Floats go through std::to_string, which prints six decimals, so a smaller change would
        // not show. Anything that is neither Int nor Float is taken from the string field.
        out[std::string(key)] = v.type == PrefType::Int ? std::to_string(v.i) : v.type == PrefType::Float ? std::to_string(v.f) : std::string(v.str);
    });
    return out;
}

// Every text of the results canvas, and which of its objects are shown.
std::vector<std::string> resultsLook() {
    // Asking for the inactive children too is what makes the hidden texts part of the look: a text
    // that merely changes between shown and hidden changes its line. Without a Results object the
    // list is empty, which the caller rules out before comparing.
    std::vector<std::string> out;
    const GameObject* results = GameObject::Find("Results");
    if (results == nullptr) return out;
    for (const ui::Text* t : results->GetComponentsInChildren<ui::Text>(true))
        out.push_back(t->gameObject().name + (t->gameObject().activeInHierarchy() ? " shown: " : " hidden: ") + t->text);
    return out;
}

// Every test here starts from its own finished race: same seed, same track, the results up and the
// replay not yet opened. The replay is then driven by touches, keys or presses by name, and frames
// are run by hand, so nothing moves between two checks unless the test runs a frame.
class WatchReplay : public ::testing::Test {
protected:
    // The order matters: the race is chosen before its scene loads, and the autopilot takes the
    // car before the tap that starts the race. The viewer can be fetched from the same object as
    // the race UI once the scene is there.
    void SetUp() override {
        RaceHarness::Options o;
        o.seed = 5;
        h_ = std::make_unique<RaceHarness>(o);
        h_->ChooseRace(1, "Easy");
        h_->LoadRace(1);
        h_->AttachAutopilot();
        ASSERT_TRUE(h_->TapToStart());
        ASSERT_TRUE(h_->RunUntilFinished(300.0f));
        h_->Run(5.0f);  // the results have counted up
        viewer_ = h_->ui()->gameObject().GetComponent<ReplayViewer>();
        ASSERT_NE(viewer_, nullptr);
    }

    // A tap on a shown button, as a finger would (down, then up a frame later).
    void tap(const char* name) {
        // An ASSERT in a helper returns from the helper alone. The failure is recorded, but the
        // test that called it goes on to its next line.
        const GameObject* go = GameObject::Find(name);
        ASSERT_NE(go, nullptr) << name;
        ASSERT_TRUE(go->activeInHierarchy()) << name;
        // The touch goes to the centre of the button's rectangle on screen, so the tap depends on
        // the layout being up to date, while a press by name gives no position. Finger 1 is used
        // here; the drag and the progress bar tests use fingers 2 and 3.
        h_->input().TouchDown(1, go->GetComponent<ui::RectTransform>()->screenRect().center());
        h_->Frames(1);
        h_->input().TouchUp(1);
        h_->Frames(1);
    }
    // The frame after the key lets the game take it in, so callers can check the outcome straight
    // away. It also means a running replay has moved on by one frame on return.
    void key(KeyCode k) {
        h_->input().TapKey(k);
        h_->Frames(1);
    }
    // This is a reference to the recorder's own list, not a copy, so it is good only as long as
    // the recorder lives.
    const std::vector<game::PoseSample>& poses() const { return h_->ui()->gameObject().GetComponent<game::RaceRecorder>()->poses(); }
    // The race UI sits on the camera's object, so its transform is the camera's.
    Transform& camera() const { return h_->ui()->transform(); }
    static std::string focused() {
        const ui::Selectable* s = ui::UiSystem::Find()->eventSystem().currentSelected();
        return s != nullptr ? s->gameObject().name : std::string();
    }

    std::unique_ptr<RaceHarness> h_;
    // Not owned: the viewer belongs to the scene inside the harness and must not be used after the
    // harness is gone.
    ReplayViewer* viewer_ = nullptr;
};

// The snapshots are taken once, before the loop, and both ways of leaving are held against them.
// The second pass therefore also proves that the replay opens again after being closed, and that
// nothing small piles up from one visit to the next.
TEST_F(WatchReplay, BackLeavesTheResultsTheStoreAndTheRaceAsTheyWere) {
    game::GameUI& ui = *h_->ui();
    const auto store = storeText(h_->store());
    const auto look = resultsLook();
    // Counts the enabled renderers of the real car, each adding 1. Those on inactive objects count
    // as well, so the number depends on the enabled flags and not on which objects are active.
    const auto shownParts = [&] {
        int n = 0;
        for (const RenderComponent* r : h_->playerCar()->gameObject().GetComponentsInChildren<RenderComponent>(true)) n += r->enabled();
        return n;
    };
    const int parts = shownParts();
    // These checks keep the later ones from passing on nothing: an empty look would equal another
    // empty look, and a car with no shown parts would count as hidden from the start.
    ASSERT_TRUE(ui.blueEffect->enabled());
    ASSERT_FALSE(look.empty());
    ASSERT_GT(parts, 0);

    for (const char* leave : {"BACK button", "Escape"}) {
        SCOPED_TRACE(leave);
        // Read anew on each pass, because the race runs on between the two visits and the chase
        // camera moves with the car.
        const Vector3 cam = camera().position();
        ASSERT_TRUE(ui::Button::PressByName("WatchReplayButton"));
        h_->Frames(1);
        ASSERT_TRUE(viewer_->playing());
        // The race as the replay began (after the frame of the press).
        const Vector3 player = h_->playerCar()->transform().position(), rival = h_->opponentCar()->transform().position();
        // The clocks are compared exactly later on. That works because a held race adds nothing at
        // all to them, so there is no rounding to allow for.
        const float playerClock = h_->playerTracker()->playerCurrentTime, rivalClock = h_->opponentTracker()->playerCurrentTime;
        // The replay has to pass 3 s here while the time scale is 0, so its clock must run on time
        // that the scale does not touch.
        h_->Run(4.0f);
        EXPECT_GT(viewer_->transport().time(), 3.0f) << "the replay plays";
        EXPECT_FALSE(GameObject::Find("Results") != nullptr && GameObject::Find("Results")->activeInHierarchy());
        EXPECT_EQ(Time::timeScale(), 0.0f) << "the race holds still under the replay";
        EXPECT_EQ(h_->playerCar()->transform().position(), player);
        EXPECT_EQ(h_->opponentCar()->transform().position(), rival);
        EXPECT_EQ(h_->playerTracker()->playerCurrentTime, playerClock);
        EXPECT_EQ(h_->opponentTracker()->playerCurrentTime, rivalClock);
        EXPECT_EQ(shownParts(), 0) << "the real car is hidden under its look-alike";
        EXPECT_TRUE(viewer_->car(0)->activeInHierarchy());
        EXPECT_EQ(storeText(h_->store()), store);

        // Comparing through std::string compares the letters; two char pointers would compare
        // addresses. Escape runs a frame while the press by name runs none, so with the button the
        // replay must already be closed when the press returns.
        if (std::string(leave) == "Escape") key(KeyCode::Escape);
        else ASSERT_TRUE(ui::Button::PressByName("ReplayBack"));
        EXPECT_FALSE(viewer_->playing());
        // Where the results left it (the chase camera had one more frame of the slowing car).
        EXPECT_LT(Vector3::Distance(camera().position(), cam), 0.5f) << "the camera is back at the results";
        h_->Frames(1);
        EXPECT_EQ(resultsLook(), look) << "the results panel shows what it showed";
        EXPECT_TRUE(ui.FinishPanel->activeInHierarchy());
        EXPECT_TRUE(ui.blueEffect->enabled());
        EXPECT_EQ(Time::timeScale(), 1.0f);
        EXPECT_FALSE(viewer_->car(0)->activeInHierarchy());
        EXPECT_EQ(shownParts(), parts);
        // The clock is read after the return to the results, so the half second below measures the
        // race alone. At time scale 1 it should gain 0.5 s, and the tolerance leaves room for
        // whole frames.
        const float clock = h_->playerTracker()->playerCurrentTime;
        h_->Run(0.5f);
        EXPECT_NEAR(h_->playerTracker()->playerCurrentTime - clock, 0.5f, 0.05f) << "the race goes on from where it was held";
    }
    // The results are never decided again: later frames write nothing either.
    h_->Run(3.0f);
    EXPECT_EQ(storeText(h_->store()), store);
}

TEST_F(WatchReplay, CarsSitOnTheRecordedPoses) {
    tap("WatchReplayButton");
    key(KeyCode::Space);  // paused: each seek below is looked at as it is
    ASSERT_TRUE(viewer_->transport().paused());
    const auto& track = poses();
    // A long enough recording keeps the five cases on different samples and gives the middle ones
    // a next sample to blend with. With 900 samples they fall on 0, 300, 450 (halfway to 451), 600
    // (a quarter of the way to 601) and 899.
    ASSERT_GT(track.size(), 400u);
    const size_t n = track.size();
    struct Case {
        const char* name;
        size_t sample;
        float between;  // share of the way to the next sample
    };
    const Case cases[] = {
        {"the start", 0, 0.0f},         {"a third of the lap", n / 3, 0.0f}, {"between two samples", n / 2, 0.5f},
        {"a quarter past a sample", 2 * n / 3, 0.25f}, {"the line", n - 1, 0.0f},
    };
    // Carries the wheel's rotation from one case to the next, so the cases have to run in order.
    Quaternion lastWheel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const game::PoseSample& a = track[c.sample];
        // The last sample has no successor, so the index is clamped and b becomes a itself. Time
        // and pose then come out as the sample's own.
        const game::PoseSample& b = track[std::min(c.sample + 1, n - 1)];
        // With samples at 10.0 s and 10.1 s and a share of 0.25, this seeks to 10.025 s. The
        // expected poses below are blended with the same share.
        viewer_->Seek(a.t + (b.t - a.t) * c.between);
        h_->Frames(1);
        const Vector3 want = Vector3::Lerp(a.position, b.position, c.between);
        const Vector3 wantRival = Vector3::Lerp(a.rivalPosition, b.rivalPosition, c.between);
        EXPECT_LT(Vector3::Distance(viewer_->car(0)->transform().position(), want), 0.01f);
        EXPECT_LT(Vector3::Distance(viewer_->car(1)->transform().position(), wantRival), 0.01f);
        EXPECT_LT(Quaternion::Angle(viewer_->car(0)->transform().rotation(), Quaternion::Slerp(a.rotation, b.rotation, c.between)), 0.5f);
        EXPECT_LT(Quaternion::Angle(viewer_->car(1)->transform().rotation(), Quaternion::Slerp(a.rivalRotation, b.rivalRotation, c.between)), 0.5f);
        // The wheels turn with the distance driven.
        const Transform* wheel = viewer_->lookalike(0).wheels[0].get();
        ASSERT_NE(wheel, nullptr);
        // The first case has no earlier rotation to compare with. For the others only some change
        // is asked for, since a rotation does not tell how many whole turns the wheel has made.
        if (c.sample > 0) {
            EXPECT_GT(Quaternion::Angle(wheel->localRotation(), lastWheel), 0.1f);
        }
        lastWheel = wheel->localRotation();
    }
}

// The cases form one continuous session: each begins in the view, and at the replay speed, that
// the one before it left. Moving or removing a case changes what the following ones start from.
TEST_F(WatchReplay, ViewsCycleAndPlaceTheCamera) {
    tap("WatchReplayButton");
    viewer_->Seek(20.0f);
    h_->Run(1.0f);
    const auto carAt = [&] { return viewer_->car(0)->transform().position(); };
    ASSERT_FALSE(viewer_->cameras().spots().empty()) << "trackside cameras along the lap";
    struct Case {
        const char* name;
        std::function<void()> act;
        View view;
        // Runs after the act and the check of the view. An ASSERT inside it ends this function
        // only, and the loop goes on.
        std::function<void()> expect;
    };
    // Readings handed from one case to a later one, captured by reference: the orbit's yaw before
    // it is turned, and the trackside camera in use before the car drives on.
    float yaw = 0.0f;
    int spot = -1;
    const Case cases[] = {
        {"the replay opens on the chase view", [] {}, View::Chase,
         [&] {
             // Points from the camera to the car, so a positive dot product with the car's forward
             // means the camera is behind. A camera 6 m straight back gives 6, which passes both
             // limits; one 6 m in front gives -6 and fails.
             const Vector3 back = carAt() - camera().position();
             EXPECT_LT(back.magnitude(), 8.0f);
             EXPECT_GT(Vector3::Dot(back, viewer_->car(0)->transform().forward()), 2.0f) << "behind the car";
         }},
        {"C: orbit", [&] { key(KeyCode::C); h_->Frames(2); }, View::Orbit,
         [&] {
             // On the orbit's sphere, or nearer where a barrier or a bank stands behind.
             const float d = Vector3::Distance(camera().position(), carAt() + Vector3{0, 0.8f, 0});
             EXPECT_LE(d, game::ReplayCamera::kOrbitDistance + 0.01f);
             EXPECT_GE(d, 1.49f);
             // Kept as the starting angle for the next case, which turns the orbit from here.
             yaw = viewer_->cameras().orbitYaw();
         }},
        {"Right held for half a second turns the orbit", [&] {
             // Held across the run rather than tapped: the turn grows with the time the key is
             // down, so half a second should give half of kOrbitKeySpeed, within 3.
             h_->input().SetKey(KeyCode::RightArrow, true);
             h_->Run(0.5f);
             h_->input().SetKey(KeyCode::RightArrow, false);
             h_->Frames(1);
         },
         View::Orbit, [&] { EXPECT_NEAR(game::DeltaAngle(yaw, viewer_->cameras().orbitYaw()), ReplayViewer::kOrbitKeySpeed * 0.5f, 3.0f); }},
        {"C: trackside", [&] { key(KeyCode::C); h_->Frames(2); }, View::Trackside,
         [&] {
             spot = viewer_->cameras().spot();
             // Must come before the lookup below: a negative index cast to size_t would become a
             // huge one.
             ASSERT_GE(spot, 0);
             EXPECT_LT(Vector3::Distance(camera().position(), viewer_->cameras().spots()[static_cast<size_t>(spot)]), 1e-3f);
         }},
        {"the car drives on: the next trackside camera takes it", [&] {
             // At x4, four seconds of frames cover about 16 s of replay, enough road for another
             // camera to take over. The speed stays at x4 for the rest of the cases.
             key(KeyCode::Alpha3);
             h_->Run(4.0f);
         },
         View::Trackside, [&] { EXPECT_NE(viewer_->cameras().spot(), spot) << "a cut along the track"; }},
        {"C: the chase view again", [&] { key(KeyCode::C); h_->Frames(2); }, View::Chase,
         [&] { EXPECT_LT(Vector3::Distance(carAt(), camera().position()), 8.0f); }},
        {"a drag on the picture: orbit, turned by it", [&] {
             // The orbit starts where the trackside camera looks from (not the earlier orbit's yaw,
             // which the car's path through the replay would then decide).
             yaw = camera().eulerAngles().y;
             const Vector2 from{300, 500};
             h_->input().TouchDown(2, from);
             h_->Frames(1);
             for (int k = 1; k <= 10; ++k) {
                 // The finger moves in ten steps of 20, one per frame, 200 in all. The check takes
                 // the size of the turn and not its sign, so either direction of turning passes.
                 h_->input().TouchMove(2, from + Vector2{20.0f * k, 0});
                 h_->Frames(1);
             }
             h_->input().TouchUp(2);
             h_->Frames(1);
         },
         View::Orbit, [&] { EXPECT_GT(std::fabs(game::DeltaAngle(yaw, viewer_->cameras().orbitYaw())), 20.0f); }},
        {"the CAMERA button: trackside", [&] { tap("ReplayCamera"); }, View::Trackside, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(viewer_->view(), c.view);
        c.expect();
        // The label is checked in every case, so the name on screen has to follow the view whether
        // a key, a drag or the button changed it.
        const GameObject* label = GameObject::Find("ReplayView");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetComponent<ui::Text>()->text, ReplayViewer::ViewName(c.view));
    }
}

TEST_F(WatchReplay, KeysAndButtonsDriveTheClock) {
    tap("WatchReplayButton");
    h_->Frames(1);
    // Tab is pressed at most ten times, so a button that cannot be reached fails the test instead
    // of looping forever. The failure ends this helper only; the key after it in the case is still
    // sent.
    const auto tabTo = [&](const char* name) {
        for (int k = 0; k < 10 && focused() != name; ++k) key(KeyCode::Tab);
        ASSERT_EQ(focused(), name) << "reached by Tab";
    };
    float t = 0.0f;
    // Gives the replay time gained since the last call and starts counting anew from now.
    const auto advanced = [&] {
        const float now = viewer_->transport().time();
        const float d = now - t;
        t = now;
        return d;
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        float played;  // replay seconds over one second of frames after the act
        bool paused;
    };
    // Each row builds on the one before. Space resumes at x0.25 because key 1 set that speed
    // earlier, and the row that tabs to x4 expects x1 because the x1 button was the last speed
    // pressed and the replay is still paused.
    const Case cases[] = {
        {"x1", [] {}, 1.0f, false},
        {"3: x4", [&] { key(KeyCode::Alpha3); }, 4.0f, false},
        {"1: x0.25", [&] { key(KeyCode::Alpha1); }, 0.25f, false},
        {"Space: paused", [&] { key(KeyCode::Space); }, 0.0f, true},
        {"Space: playing", [&] { key(KeyCode::Space); }, 0.25f, false},
        {"the x1 button", [&] { tap("ReplayNormal"); }, 1.0f, false},
        {"the PAUSE button", [&] { tap("ReplayPause"); }, 0.0f, true},
        {"a tap three quarters along the progress bar: there, still paused", [&] {
             // A bar starting at 100 and 400 wide is touched at 400, and a replay of 80 s should
             // then stand at 60 s. Being paused, it stays there through the frames of the tap, and
             // the last quarter is left for the rows that play on.
             const Rect bar = GameObject::Find("ReplayProgress")->GetComponent<ui::RectTransform>()->screenRect();
             h_->input().TouchDown(3, {bar.x + bar.width * 0.75f, bar.center().y});
             h_->Frames(1);
             h_->input().TouchUp(3);
             h_->Frames(1);
             EXPECT_NEAR(viewer_->transport().time(), viewer_->transport().length() * 0.75f, 0.2f);
         },
         0.0f, true},
        // Space submits a focused button too: it still only pauses and plays, once.
        {"Tab to x4, then Space: playing on from there, still x1", [&] { tabTo("ReplayFast"); key(KeyCode::Space); }, 1.0f, false},
        {"Tab to x0.25, Return presses it", [&] { tabTo("ReplaySlow"); key(KeyCode::Return); }, 0.25f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        // The result is dropped on purpose: the call moves the starting point past the frames the
        // act itself used, so the next one measures just the second run below.
        advanced();
        h_->Run(1.0f);
        EXPECT_NEAR(advanced(), c.played, 0.02f);
        EXPECT_EQ(viewer_->transport().paused(), c.paused);
        EXPECT_TRUE(viewer_->playing());
    }
}

// Phone and desktop screens: the WATCH REPLAY button stays on screen beside the results panel, and
// the replay's buttons stay inside the safe rect (clear of cut-outs and rounded corners), none on
// another, and each takes touches at least 9 mm tall at the screen's density.
TEST_F(WatchReplay, FitsPhoneAndDesktopScreens) {
    struct Case {
        const char* name;
        int width, height;
        Rect safe;  // empty: the whole screen
        float dpi;
    };
    // The cut-out phone's safe rect runs from 132 to 2268 across and from 63 to 1080 in height;
    // the narrow phone's runs from 80 to 1480 across its full height.
    const Case cases[] = {
        {"desktop 16:9", 1920, 1080, {}, 96},
        {"small window", 1280, 720, {}, 96},
        {"4:3 tablet", 2048, 1536, {}, 264},
        {"19.5:9 phone with a cut-out", 2400, 1080, Rect(132, 63, 2400 - 264, 1080 - 63), 400},
        {"narrow phone", 1560, 720, Rect(80, 0, 1560 - 160, 720), 282},
    };
    const char* const buttons[] = {"ReplayPause", "ReplaySlow", "ReplayNormal", "ReplayFast", "ReplayCamera", "ReplayBack"};
    ui::UiSystem* uiSystem = ui::UiSystem::Find();
    // Looked up again on every call, because each screen size lays the buttons out anew. The named
    // object has to exist by then.
    const auto rectOf = [](const char* name) { return GameObject::Find(name)->GetComponent<ui::RectTransform>()->screenRect(); };
    // Half a pixel of slack on every side absorbs rounding from the canvas scale.
    const auto inside = [](const Rect& r, const Rect& in) {
        return r.xMin() >= in.xMin() - 0.5f && r.yMin() >= in.yMin() - 0.5f && r.xMax() <= in.xMax() + 0.5f && r.yMax() <= in.yMax() + 0.5f;
    };
    // Two rectangles are apart when a gap separates them on at least one axis. Touching edges
    // count as apart, and so does an overlap of up to half a pixel.
    const auto apart = [](const Rect& a, const Rect& b) {
        return a.xMax() <= b.xMin() + 0.5f || b.xMax() <= a.xMin() + 0.5f || a.yMax() <= b.yMin() + 0.5f || b.yMax() <= a.yMin() + 0.5f;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect screen(0, 0, static_cast<float>(c.width), static_cast<float>(c.height));
        // A rect left empty has width 0, which selects the whole screen.
        const Rect safe = c.safe.width > 0 ? c.safe : screen;
        uiSystem->SetScreenSize(c.width, c.height);
        uiSystem->SetSafeArea(safe);
        uiSystem->SetDpi(c.dpi);
        // Each pass ends with the replay open, so from the second screen on it has to be closed
        // before the results and their button can be measured. The frame after it comes once size,
        // safe area and density are all set.
        if (viewer_->playing()) key(KeyCode::Escape);
        h_->Frames(1);
        const Rect watch = rectOf("WatchReplayButton");
        // Beside the results, within the safe rect though the results canvas fills the screen.
        EXPECT_TRUE(inside(watch, safe)) << watch.x << "," << watch.y << " " << watch.width << "x" << watch.height;
        EXPECT_TRUE(apart(watch, GameObject::Find("FinishPanel")->transform().Find("Panel")->gameObject().GetComponent<ui::RectTransform>()->screenRect()));
        ASSERT_TRUE(ui::Button::PressByName("WatchReplayButton"));
        h_->Frames(2);
        ASSERT_TRUE(viewer_->playing());
        for (size_t i = 0; i < std::size(buttons); ++i) {
            const Rect r = rectOf(buttons[i]);
            EXPECT_TRUE(inside(r, safe)) << buttons[i];
            const GameObject* b = GameObject::Find(buttons[i]);
            // The slop is in canvas units and widens the target above and below, hence twice,
            // scaled to pixels. A button 70 px tall with a slop of 10 at scale 1.5 takes touches
            // over 100 px, which at 264 dpi is 100 / 264 * 25.4 = 9.6 mm and passes.
            const float touch = r.height + 2.0f * b->GetComponent<ui::Image>()->hitSlop *
                                               b->GetComponent<ui::RectTransform>()->canvas()->scale();
            EXPECT_GE(touch / c.dpi * 25.4f, 9.0f) << buttons[i] << " is too small to touch";
            // Comparing with the earlier buttons only covers each pair once, 15 pairs for the six
            // buttons, and never sets a button against itself.
            for (size_t j = 0; j < i; ++j) EXPECT_TRUE(apart(r, rectOf(buttons[j]))) << buttons[i] << " on " << buttons[j];
        }
    }
}

}  // namespace
}  // namespace lap::test
