/*
 * Gathers a race from four sides into one Replay and one pose track. Awake snapshots the saved
 * settings and hooks the input tap and the action listener, so steps and actions arrive by
 * callback. Update logs the time of each frame, and LateUpdate samples the cars at a fixed
 * interval until the finish. The newest recorder owns the hooks, and OnDestroy releases them only
 * if this one still does. Segment and Sample keep no state and work on a track whose samples are
 * in time order.
 */
#include "game/race/RaceRecorder.h"

#include "game/race/GameUI.h"
#include "game/track/AIVehicle.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/storage/PrefStore.h"

#include <algorithm>

namespace lap::game {

namespace {
RaceRecorder* gCurrent = nullptr;
constexpr size_t kReserveFrames = 1 << 14;  // runs of equal frame times (a windowed race: one a frame)
constexpr size_t kReserveSteps = 1 << 15;   // input changes (at most one a step: 10 minutes)
// 20 samples a second for 10 minutes is 12,000 poses.
constexpr size_t kReservePoses = 20 * 60 * 10;
}  // namespace

RaceRecorder* RaceRecorder::Current() { return gCurrent; }

void RaceRecorder::Awake() {
    gCurrent = this;
    // Action frames are counted from here: with a base of 500, a pause in frame 503 is stored as
    // frame 3.
    baseFrame_ = Time::frameCount();
    replay_.Reserve(kReserveFrames, kReserveSteps);
    poses_.reserve(kReservePoses);
    // The saved settings the race starts from: the car, its upgrades and paint, the difficulty,
    // the controls, every record the prizes are reckoned against.
    PrefStore::Current().ForEach([this](std::string_view key, const PrefValueView& v) {
        ReplayValue out;
        out.key = std::string(key);
        if (v.type == PrefType::Int) out.type = ReplayValue::Type::Int, out.i = v.i;
        else if (v.type == PrefType::Float) out.type = ReplayValue::Type::Float, out.f = v.f;
        else out.type = ReplayValue::Type::String, out.s = std::string(v.str);
        replay_.store.push_back(std::move(out));
    });
    // Keys in a fixed order, so the same store gives the same file.
    std::sort(replay_.store.begin(), replay_.store.end(), [](const ReplayValue& a, const ReplayValue& b) { return a.key < b.key; });
    // The hooks are held outside this object, so they carry a Ref and test it at each call instead
    // of using a bare this; when it gives null the event is dropped.
    Ref<RaceRecorder> self(this);
    DriverInputTap::Set([self](DriverInputs& in) {
        if (RaceRecorder* r = self.get()) r->replay_.AddStep(in);
    });
    RaceActions::Listen([self](RaceAction a) {
        if (RaceRecorder* r = self.get()) r->replay_.AddAction(static_cast<uint32_t>(Time::frameCount() - r->baseFrame_), a);
    });
}

void RaceRecorder::OnDestroy() {
    // A newer recorder has already put its own hooks in place by now, and clearing them here would
    // cut its recording short.
    if (gCurrent != this) return;
    gCurrent = nullptr;
    DriverInputTap::Set(nullptr);
    RaceActions::Listen(nullptr);
}

GameUI* RaceRecorder::controller() {
    if (!ui_) ui_ = gameObject().GetComponent<GameUI>();
    return ui_.get();
}

void RaceRecorder::Update() {
    const float dt = Time::unscaledDeltaTime();
    // Time scale is 0 or 1: a frame ran game time when its scaled time moved (or, for a frame of
    // no length, when the clock was running).
    const bool scaled = dt > 0.0f ? Time::deltaTime() > 0.0f : Time::timeScale() > 0.0f;
    replay_.AddFrame(dt, scaled);
}

void RaceRecorder::LateUpdate() {
    GameUI* ui = controller();
    if (ui == nullptr || finished_ || !ui->gameStart) return;
    const AIVehicle* tracker = ui->AIVehicleScript.get();
    if (tracker == nullptr) return;
    const float t = tracker->playerCurrentTime;
    // Either the finish flag or the first completed lap ends the track. This last sample ignores
    // the interval, so it can follow the one before by less than 1/20 s.
    if (ui->gameFinish || tracker->currentLap >= 1) {
        samplePose(t);  // the last pose, at the line
        finished_ = true;
        return;
    }
    // The small slack lets through a frame that misses the due time by rounding. The next due time
    // counts from the sample just taken, not from a fixed grid: with 0.02 s frames the samples
    // fall at 0, 0.06 and 0.12.
    if (t + 1e-4f < nextPose_) return;
    samplePose(t);
    nextPose_ = t + kPoseInterval;
}

// Needs a controller that is not null, which LateUpdate has checked before it calls this.
void RaceRecorder::samplePose(float t) {
    GameUI* ui = controller();
    GameObject* player = ui->player.get();
    if (player == nullptr) return;
    PoseSample s;
    s.t = t;
    s.position = player->transform().position();
    s.rotation = player->transform().rotation();
    if (GameObject* rival = ui->AICar.get()) {
        s.rivalPosition = rival->transform().position();
        s.rivalRotation = rival->transform().rotation();
    }
    if (const VehicleControl* vc = ui->playerScript.get()) s.speed = vc->speed;
    // Adds the straight line from the previous sample, so the total runs slightly short of the
    // real path in bends.
    s.distance = poses_.empty() ? 0.0f : poses_.back().distance + Vector3::Distance(poses_.back().position, s.position);
    // Pushes only while there is reserved room, so the vector never reallocates during a race;
    // samples beyond that are dropped.
    if (poses_.size() < poses_.capacity()) poses_.push_back(s);
}

size_t RaceRecorder::Segment(const std::vector<PoseSample>& track, float t, float& k) {
    k = 0.0f;
    if (track.empty() || t <= track.front().t) return 0;
    if (t >= track.back().t) return track.size() - 1;
    // Finds the first sample later than t; the early returns guarantee that it exists and has one
    // before it. With samples at 0, 0.05 and 0.10 and t = 0.06 it is index 2, so a = 1 and k =
    // 0.01 / 0.05 = 0.2.
    const auto it = std::upper_bound(track.begin(), track.end(), t, [](float v, const PoseSample& s) { return v < s.t; });
    const size_t a = static_cast<size_t>(it - track.begin()) - 1;
    const float span = track[a + 1].t - track[a].t;
    k = span > 0.0f ? (t - track[a].t) / span : 0.0f;
    return a;
}

PoseSample RaceRecorder::Sample(const std::vector<PoseSample>& track, float t) {
    if (track.empty()) return {};
    float k = 0.0f;
    const size_t i = Segment(track, t, k);
    // At or beyond either end the stored sample is returned as it is, with its own t rather than
    // the one asked for.
    if (i + 1 >= track.size() || t <= track.front().t) return track[i];
    const PoseSample& a = track[i];
    const PoseSample& b = track[i + 1];
    PoseSample s;
    s.t = t;
    s.position = Vector3::Lerp(a.position, b.position, k);
    s.rotation = Quaternion::Slerp(a.rotation, b.rotation, k);
    s.rivalPosition = Vector3::Lerp(a.rivalPosition, b.rivalPosition, k);
    s.rivalRotation = Quaternion::Slerp(a.rivalRotation, b.rivalRotation, k);
    s.speed = a.speed + (b.speed - a.speed) * k;
    s.distance = a.distance + (b.distance - a.distance) * k;
    return s;
}

}  // namespace lap::game
