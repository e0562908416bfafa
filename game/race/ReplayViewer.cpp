/*
 * Replays the recorded poses on copies of the cars while the race itself stands still. Watch only
 * raises a flag; the next Update saves the state of the scene, takes over camera and canvases and
 * starts the clock, and Back restores what was saved. While playing, Update handles input and
 * moves the clock, then LateUpdate places cars, wheels and camera for that time and refreshes the
 * HUD. The component references come from Start, so it must run before any of this.
 */
#include "game/race/ReplayViewer.h"

#include "game/common/FormatSeconds.h"
#include "game/common/MathHelpers.h"
#include "game/race/GameUI.h"
#include "game/race/LapSectors.h"
#include "game/race/RaceRecorder.h"
#include "game/vehicle/VehicleCamera.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/BlurEffect.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderComponent.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace lap::game {

namespace {
constexpr float kRadToDeg = 57.29578f;
constexpr float kMaxSteer = 35.0f;      // degrees the drawn front wheels turn at most
// Below this the heading change would be divided by almost nothing and the wheels would jerk.
constexpr float kMinSteerSpan = 0.3f;   // m driven between the samples a steer is read over

// Takes null, so optional HUD parts and a missing rival need no test at the call, and leaves an
// object alone that is already in the wanted state.
void setShown(GameObject* g, bool on) {
    if (g != nullptr && g->activeSelf() != on) g->SetActive(on);
}
}  // namespace

const char* ReplayViewer::ViewName(View view) {
    switch (view) {
        case View::Chase: return "CHASE";
        case View::Orbit: return "ORBIT";
        case View::Trackside: return "TRACKSIDE";
    }
    return "";
}

void ReplayViewer::Start() {
    ui_ = GetComponent<GameUI>();
    chase_ = GetComponent<VehicleCamera>();
    recorder_ = GetComponent<RaceRecorder>();
}

// Two samples are the least that give a stretch of time to play. begin() asks again, since the
// answer may change between the press and the Update that acts on it.
bool ReplayViewer::CanWatch() const {
    const GameUI* ui = ui_.get();
    const RaceRecorder* rec = recorder_.get();
    return allowed && ui != nullptr && rec != nullptr && ui->earnedStars() >= 0 && !ui->isLeaving() && ui->player && rec->poses().size() >= 2;
}

// built_ is set only at the end, so a call that returns false can be tried again later. The wheel
// tracks are worked out here once, from the poses as they are now.
bool ReplayViewer::buildOnce() {
    if (built_) return true;
    GameUI* ui = ui_.get();
    const RaceRecorder* rec = recorder_.get();
    if (ui == nullptr || rec == nullptr || !ui->player) return false;
    cars_[0] = CarLookalike::Build(*ui->player, "ReplayCar");
    // A race without a rival leaves this copy's root null, and the loops over cars_ pass over it.
    if (GameObject* rival = ui->AICar.get()) cars_[1] = CarLookalike::Build(*rival, "ReplayRival");
    for (size_t c = 0; c < cars_.size(); ++c) {
        if (GameObject* root = cars_[c].root.get()) root->SetActive(false);
        trackWheels(rec->poses(), c == 1, cars_[c].wheelBase, wheels_[c]);
    }
    if (const LapSectors* sectors = gameObject().GetComponent<LapSectors>()) cameras_.PlaceTrackside(sectors->loop());
    hidden_.reserve(64);
    built_ = true;
    return true;
}

// Fills one distance and one steer value per sample, so pose() can blend them with the same index
// and share as the positions.
void ReplayViewer::trackWheels(const std::vector<PoseSample>& poses, bool rival, float wheelBase, WheelTrack& out) {
    const size_t n = poses.size();
    out.distance.assign(n, 0.0f);
    out.steer.assign(n, 0.0f);
    auto at = [&](size_t i) { return rival ? poses[i].rivalPosition : poses[i].position; };
    auto turn = [&](size_t i) { return rival ? poses[i].rivalRotation : poses[i].rotation; };
    // Each step is projected on the car's heading: reversing subtracts and a pure sideways slide
    // adds nothing.
    for (size_t i = 1; i < n; ++i)
        out.distance[i] = out.distance[i - 1] + Vector3::Dot(at(i) - at(i - 1), turn(i) * Vector3::forward());
    // Distance is already filled, so without a wheel base the wheels still roll but stay straight.
    if (wheelBase <= 0.0f) return;
    // The path's curvature over the samples either side: dyaw / ds, and the wheel angle that drives
    // that arc with this wheel base.
    for (size_t i = 0; i < n; ++i) {
        // The first and last samples have one neighbour only, so they are read over a single step
        // instead of two.
        const size_t a = i > 0 ? i - 1 : 0, b = std::min(i + 1, n - 1);
        const float ds = out.distance[b] - out.distance[a];
        // A car that hardly moved keeps the steer of 0 assigned above.
        if (std::fabs(ds) < kMinSteerSpan) continue;
        // Headings wrap: plain subtraction would read a turn from 350 to 10 degrees as -340
        // instead of 20.
        const float dyaw = DeltaAngle(turn(a).eulerAngles().y, turn(b).eulerAngles().y) / kRadToDeg;
        // With a 2.5 m wheel base, 0.1 rad of turn over 2 m gives atan(0.125), about 7.1 degrees.
        // In reverse ds is negative too, so the sign still matches the way the wheels point.
        out.steer[i] = std::clamp(std::atan(wheelBase * dyaw / ds) * kRadToDeg, -kMaxSteer, kMaxSteer);
    }
}

// Hiding needs the UI and the player's car to exist, which buildOnce() has checked before begin()
// gets here.
void ReplayViewer::hideRealCars(bool hide) {
    if (!hide) {
        for (Ref<RenderComponent>& r : hidden_)
            if (RenderComponent* c = r.get()) c->setEnabled(true);
        hidden_.clear();
        return;
    }
    GameUI* ui = ui_.get();
    for (GameObject* car : {ui->player.get(), ui->AICar.get()}) {
        if (car == nullptr) continue;
        for (RenderComponent* c : car->GetComponentsInChildren<RenderComponent>(true)) {
            // Parts that were already off are not noted, so showing the cars again does not switch
            // them on.
            if (!c->enabled()) continue;
            c->setEnabled(false);
            hidden_.emplace_back(c);
        }
    }
}

void ReplayViewer::Watch() {
    // Begun in this frame's Update: the press comes with the frame's input, before its physics
    // steps, which still run on the time scale the frame began with.
    if (!playing_ && CanWatch()) watchPending_ = true;
}

void ReplayViewer::begin() {
    // Cleared before the checks, so a refused start is not tried again every frame.
    watchPending_ = false;
    if (playing_ || !CanWatch() || !buildOnce()) return;
    GameUI& ui = *ui_;
    Transform& cam = transform();
    Camera* camera = GetComponent<Camera>();
    // All that Back() restores must be read before the first change further down, or held_ would
    // keep the replay's own values.
    held_.timeScale = Time::timeScale();
    BlurEffect* blur = ui.blueEffect.get();
    held_.blur = blur != nullptr && blur->enabled();
    held_.resultsShown = results && results->activeSelf();
    held_.raceHudShown = raceHud && raceHud->activeSelf();
    held_.cameraPosition = cam.position();
    held_.cameraRotation = cam.rotation();
    held_.fieldOfView = camera != nullptr ? camera->fieldOfView : 60.0f;
    VehicleCamera* chase = chase_.get();
    held_.chaseEnabled = chase != nullptr && chase->enabled();
    held_.chaseXVelocity = chase != nullptr ? chase->xVelocity : 0.0f;
    held_.chaseYVelocity = chase != nullptr ? chase->yVelocity : 0.0f;

    // The race holds still under the replay.
    Time::setTimeScale(0.0f);
    if (blur != nullptr) blur->setEnabled(false);
    setShown(results.get(), false);
    setShown(raceHud.get(), false);
    // During the replay pose() calls ChaseFollow itself, with replay seconds in place of game
    // time.
    if (chase != nullptr) chase->setEnabled(false);
    hideRealCars(true);
    for (CarLookalike& c : cars_) setShown(c.root.get(), true);
    setShown(hud.get(), true);

    // The last sample's time is the length; CanWatch() has made sure there is one.
    transport_.Reset(recorder_.get()->poses().back().t);
    watchFrame_ = Time::frameCount();
    playing_ = true;
    // Must follow the Reset, because SetView samples the car's heading at the clock's time.
    SetView(View::Chase);
    // LateUpdate still runs this frame and passes dt_ on, so a value left from an earlier replay
    // must not remain.
    dt_ = 0.0f;
    pose(0.0f, 0.0f);
    showHud();
}

// Does nothing unless a replay is playing, so held_ is not applied before begin() has filled it or
// a second time.
void ReplayViewer::Back() {
    if (!playing_) return;
    playing_ = false;
    setShown(hud.get(), false);
    for (CarLookalike& c : cars_) setShown(c.root.get(), false);
    hideRealCars(false);
    transform().SetPositionAndRotation(held_.cameraPosition, held_.cameraRotation);
    if (Camera* camera = GetComponent<Camera>()) camera->fieldOfView = held_.fieldOfView;
    // The velocities go back with the camera's place, so the chase resumes the motion it had.
    if (VehicleCamera* chase = chase_.get()) {
        chase->xVelocity = held_.chaseXVelocity;
        chase->yVelocity = held_.chaseYVelocity;
        chase->setEnabled(held_.chaseEnabled);
    }
    if (GameUI* ui = ui_.get())
        if (BlurEffect* blur = ui->blueEffect.get()) blur->setEnabled(held_.blur);
    setShown(raceHud.get(), held_.raceHudShown);
    setShown(results.get(), held_.resultsShown);
    Time::setTimeScale(held_.timeScale);
}

// Works while paused too: it reads the pose at the clock's time, and the next LateUpdate draws the
// new view.
void ReplayViewer::SetView(View view) {
    const RaceRecorder* rec = recorder_.get();
    const PoseSample now = rec != nullptr ? RaceRecorder::Sample(rec->poses(), transport_.time()) : PoseSample{};
    Transform& cam = transform();
    switch (view) {
        case View::Chase:
            // Straight behind the car, not swung round from wherever the last view was.
            if (VehicleCamera* chase = chase_.get()) {
                chase->xVelocity = chase->yVelocity = 0.0f;
                cam.setRotation(Quaternion::Euler(chase->Angle, now.rotation.eulerAngles().y, 0.0f));
            }
            break;
        // Picking the orbit while already in it keeps the angle the player has turned to.
        case View::Orbit:
            // The orbit starts where the camera looks from.
            if (view_ != View::Orbit) cameras_.ResetOrbit(cam.eulerAngles().y);
            break;
        case View::Trackside: cameras_.Cut(); break;
    }
    // Set last, since the orbit case compares with the view being left.
    view_ = view;
}

// The clock limits the time to the replay. Without the cut, a spot from the old place could stay
// on until another is clearly nearer.
void ReplayViewer::Seek(float time) {
    transport_.Seek(time);
    cameras_.Cut();
}

void ReplayViewer::NextView() {
    SetView(view_ == View::Chase ? View::Orbit : view_ == View::Orbit ? View::Trackside : View::Chase);
}

// From another view the orbit is first set to the camera's heading, then turned. A drag of 100 px
// across is 30 degrees; y is negated, so positive y lowers the pitch.
void ReplayViewer::Drag(Vector2 pixels) {
    if (!playing_) return;
    if (view_ != View::Orbit) SetView(View::Orbit);
    cameras_.TurnOrbit({pixels.x * kOrbitDragScale, -pixels.y * kOrbitDragScale});
}

// Update handles Space by itself; a focused pause button acting on the same press would toggle
// twice and cancel it.
void ReplayViewer::HudPress(ReplayCommand command) {
    if (Input::GetKeyDown(KeyCode::Space)) return;
    apply(command);
}

// View changes and leaving belong to the viewer; the rest goes to the clock, which ignores None.
void ReplayViewer::apply(ReplayCommand command) {
    switch (command) {
        case ReplayCommand::NextCamera: NextView(); break;
        case ReplayCommand::Back: Back(); break;
        default: transport_.Apply(command); break;
    }
}

void ReplayViewer::Update() {
    if (watchPending_) begin();
    if (!playing_) return;
    // Time scale is 0 during the replay, so only unscaled time moves on.
    const float real = Time::unscaledDeltaTime();
    // The key that pressed WATCH REPLAY (Space submits a focused button too) is not a replay key,
    // and the replay starts at 0 in this frame.
    if (Time::frameCount() == watchFrame_) return;
    apply(ReplayCommandThisFrame());
    // The command just run may have been Back, after which camera and clock must be left alone.
    if (!playing_) return;
    if (view_ == View::Orbit) {
        // Opposite arrows held together cancel out.
        const float x = (Input::GetKey(KeyCode::RightArrow) ? 1.0f : 0.0f) - (Input::GetKey(KeyCode::LeftArrow) ? 1.0f : 0.0f);
        const float y = (Input::GetKey(KeyCode::UpArrow) ? 1.0f : 0.0f) - (Input::GetKey(KeyCode::DownArrow) ? 1.0f : 0.0f);
        if (x != 0.0f || y != 0.0f) cameras_.TurnOrbit({x * kOrbitKeySpeed * real, y * kOrbitKeySpeed * real});
    }
    // Measured round Advance alone, so dt_ includes the speed (0.02 s at x4 is 0.08), is 0 while
    // paused, and leaves out jumps made by Seek.
    const float before = transport_.time();
    const float after = transport_.Advance(real);
    // Played again from the start: the cameras start afresh.
    dt_ = after >= before ? after - before : 0.0f;
    if (after < before && view_ == View::Trackside) cameras_.Cut();
}

// Runs after Update has moved the clock, so cars, camera and HUD show the same moment. With no
// replay on, it only keeps the watch button's state up to date.
void ReplayViewer::LateUpdate() {
    if (!playing_) {
        if (ui::Button* b = watchButton.get()) {
            const bool can = CanWatch();
            if (b->interactable != can) b->interactable = can;
        }
        return;
    }
    pose(transport_.time(), dt_);
    showHud();
}

// Depends on t alone for cars and wheels, so a seek in either direction needs no catching up; only
// the chase camera uses dt.
void ReplayViewer::pose(float t, float dt) {
    const RaceRecorder* rec = recorder_.get();
    if (rec == nullptr || rec->poses().empty()) return;
    const std::vector<PoseSample>& poses = rec->poses();
    const PoseSample s = RaceRecorder::Sample(poses, t);
    float k = 0.0f;
    const size_t a = RaceRecorder::Segment(poses, t, k);
    // On the last sample both ends are the same one, which keeps the index in range.
    const size_t b = std::min(a + 1, poses.size() - 1);
    for (size_t c = 0; c < cars_.size(); ++c) {
        CarLookalike& car = cars_[c];
        GameObject* root = car.root.get();
        if (root == nullptr) continue;
        root->transform().SetPositionAndRotation(c == 0 ? s.position : s.rivalPosition, c == 0 ? s.rotation : s.rivalRotation);
        const WheelTrack& w = wheels_[c];
        // The tracks are indexed like the poses, so they are used only while the lengths agree.
        if (w.distance.size() != poses.size()) continue;
        const float driven = w.distance[a] + (w.distance[b] - w.distance[a]) * k;
        const float steer = w.steer[a] + (w.steer[b] - w.steer[a]) * k;
        // Distance over radius is radians: 12.6 m on a 0.3 m wheel is 42 rad, about 2406 degrees,
        // drawn as 246.
        const float spin = car.wheelRadius > 0.0f ? Repeat(driven / car.wheelRadius * kRadToDeg, 360.0f) : 0.0f;
        car.TurnWheels(spin, steer);
    }
    Transform& cam = transform();
    float fov = 60.0f;
    switch (view_) {
        case View::Chase:
            if (VehicleCamera* chase = chase_.get()) chase->ChaseFollow(s.position, s.rotation, dt);
            // A speed of 150 gives 75 degrees; from 300 up it stays at 90.
            fov = std::clamp(s.speed / 10.0f + 60.0f, 60.0f, 90.0f);  // as the race's chase camera widens
            break;
        // A barrier or a bank behind the orbit brings the camera in front of it.
        case View::Orbit: cameras_.Orbit(s.position, cam, static_cast<uint32_t>(Physics::DefaultRaycastLayers)); break;
        case View::Trackside: fov = cameras_.Trackside(s.position, cam); break;
    }
    if (Camera* camera = GetComponent<Camera>()) camera->fieldOfView = fov;
}

void ReplayViewer::showHud() {
    const float t = transport_.time(), length = transport_.length();
    if (ui::Text* clock = clockText.get()) {
        // At most 39 characters are written, with no terminator. r.size counts the untruncated
        // text, hence the limit on the view's length.
        const auto r = fmt::format_to_n(clock_, sizeof clock_ - 1, "{} / {}", FormatSeconds(t), FormatSeconds(length));
        const std::string_view text(clock_, std::min(r.size, sizeof clock_ - 1));
        if (clock->text != text) clock->text.assign(text);
    }
    if (ui::Text* label = playLabel.get()) {
        const std::string_view want = transport_.paused() ? "PLAY" : "PAUSE";
        if (label->text != want) label->text.assign(want);
    }
    if (ui::Text* label = viewLabel.get()) {
        const std::string_view want = ViewName(view_);
        if (label->text != want) label->text.assign(want);
    }
    // A replay of no length shows a full bar instead of dividing by zero.
    if (ui::Image* bar = progress.get()) bar->fillAmount = length > 0.0f ? t / length : 1.0f;
    const float speeds[3] = {ReplayTransport::kSlow, ReplayTransport::kNormal, ReplayTransport::kFast};
    // Exact comparison works because Apply sets these same constants; any other value given to
    // SetSpeed lights no mark.
    for (size_t k = 0; k < speedMarks.size(); ++k)
        if (ui::Image* mark = speedMarks[k].get()) setShown(&mark->gameObject(), transport_.speed() == speeds[k]);
}

}  // namespace lap::game
