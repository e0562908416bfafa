#pragma once
// ReplayViewer: WATCH REPLAY on the results panel. It plays the race just driven from the pose
// track RaceRecorder kept (both cars every 1/20 s of race clock, interpolated between samples) on
// look-alike copies of the two cars, with the chase view, an orbit the player turns and trackside
// cameras, pause and x0.25 / x1 / x4.
//
// While it plays the race is held where the results left it: game time is frozen (time scale 0,
// so no physics step, no tracker, no clock moves), the real cars are only hidden (their renderers
// switched off), the results and the race HUD are put away and the chase camera is taken over.
// Back() puts every one of those back as it was, so the results panel comes back in its state,
// with nothing of the race's results, records or money touched (the results are not decided
// again: their panel never stops being the shown one).
//
// Keys while it plays (ReplayTransport): Space pause, 1 / 2 / 3 speed, C view, Escape back; the
// arrows turn the orbit; the HUD's buttons call the same operations. Wheels spin with the distance
// driven and the front ones steer by the path's curvature, both from the samples.
//
// On the race controller's object, beside GameUI, VehicleCamera and RaceRecorder. Entering builds
// the copies and cameras once (it allocates); the frames while playing allocate nothing.
// Main thread only.
#include "game/race/CarLookalike.h"
#include "game/race/ReplayCamera.h"
#include "game/race/ReplayTransport.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/render/RenderComponent.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lap::game {

class GameUI;
class VehicleCamera;
class RaceRecorder;
struct PoseSample;

class ReplayViewer : public Behaviour {
public:
    enum class View : uint8_t { Chase, Orbit, Trackside };
    static constexpr float kOrbitKeySpeed = 90.0f;   // deg/s while an arrow is held
    static constexpr float kOrbitDragScale = 0.3f;   // deg per device px of drag

    // --- the replay HUD (content builds it) ----------------------------------------------------
    Ref<GameObject> hud;         // shown while the replay plays
    Ref<GameObject> results;     // the results canvas, put away while it plays
    Ref<GameObject> raceHud;     // the race HUD canvas, put away while it plays
    Ref<ui::Text> clockText;     // "00:12.34 / 00:58.24"
    Ref<ui::Text> playLabel;     // "PAUSE" while playing, "PLAY" while paused
    Ref<ui::Text> viewLabel;     // "CHASE", "ORBIT", "TRACKSIDE"
    Ref<ui::Image> progress;     // Filled image: the share of the lap played
    std::array<Ref<ui::Image>, 3> speedMarks{};  // under x0.25, x1, x4: the one in use is lit
    Ref<ui::Button> watchButton; // WATCH REPLAY on the results: usable while there is something to watch

    // Off while the race itself is a replay played from its file (`--replay`): that playback
    // drives the game's clock frame by frame, so it cannot be held under a second replay.
    bool allowed = true;

    // Something to play: the race has its results and a pose track (and watching is allowed).
    bool CanWatch() const;
    // From the results panel: hides it and plays the race from its start (from this frame's Update).
    void Watch();
    // Back to the results panel as it was.
    void Back();
    bool playing() const { return playing_; }

    // The HUD's buttons (and keys). A button press that came from Space is the pause key's, so
    // a focused button does not also take it (HudPress).
    void TogglePause() { transport_.TogglePause(); }
    void SetSpeed(float speed) { transport_.SetSpeed(speed); }
    // To `time` s of the lap, the cameras cut there.
    void Seek(float time);
    void NextView();
    void SetView(View view);
    // A drag on the picture: the orbit view, turned by the drag (device px).
    void Drag(Vector2 pixels);
    // Runs `command` unless Space went down this frame (Space is the pause key, also when a
    // button has the focus).
    void HudPress(ReplayCommand command);

    View view() const { return view_; }
    const ReplayTransport& transport() const { return transport_; }
    const ReplayCamera& cameras() const { return cameras_; }
    // The look-alikes: 0 the player's car, 1 the opponent's (null before the first Watch).
    GameObject* car(size_t index) const { return cars_[index].root.get(); }
    const CarLookalike& lookalike(size_t index) const { return cars_[index]; }

    static const char* ViewName(View view);

    void Start() override;
    void Update() override;
    void LateUpdate() override;

private:
    // Distance driven (signed: backwards is negative) and front-wheel steer at each sample, per car.
    struct WheelTrack {
        std::vector<float> distance;  // m
        std::vector<float> steer;     // degrees
    };
    struct Held {
        float timeScale = 1.0f;
        bool blur = false, resultsShown = false, raceHudShown = false, chaseEnabled = false;
        Vector3 cameraPosition;
        Quaternion cameraRotation;
        float fieldOfView = 60.0f, chaseXVelocity = 0.0f, chaseYVelocity = 0.0f;
    };

    void begin();
    bool buildOnce();
    void hideRealCars(bool hide);
    void apply(ReplayCommand command);
    void pose(float t, float dt);
    void showHud();
    static void trackWheels(const std::vector<PoseSample>& poses, bool rival, float wheelBase, WheelTrack& out);

    Ref<GameUI> ui_;
    Ref<VehicleCamera> chase_;
    Ref<RaceRecorder> recorder_;
    ReplayTransport transport_;
    ReplayCamera cameras_;
    std::array<CarLookalike, 2> cars_{};
    std::array<WheelTrack, 2> wheels_{};
    std::vector<Ref<RenderComponent>> hidden_;  // the real cars' parts switched off while playing
    Held held_;
    View view_ = View::Chase;
    bool playing_ = false, built_ = false, watchPending_ = false;
    float dt_ = 0.0f;  // replay seconds of this frame
    uint64_t watchFrame_ = 0;
    char clock_[40] = {};
};

}  // namespace lap::game
