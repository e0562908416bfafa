#pragma once
// CarHandling: headless measurements of a car template on the proving ground (testing/ProvingGround.h),
// driven through VehicleControl exactly as a player drives it (the named axes "Horizontal" and
// "Vertical" and the "Jump" button of the simple scheme, through ScriptedInput), with the race
// running (a race controller whose gameStart is set) unless a test says otherwise.
//
//   HandlingRig rig;                          // engine, physics, input, store, proving ground
//   HandlingFigures f = MeasureHandling(rig, car);
//
// Figures (speed readouts are VehicleControl::speed, |velocity| x VehicleControl::kSpeedPerMps):
//   topSpeed        readout after 60 s of full throttle on the straight, no boost
//   topSpeedGain    m/s gained over the last 10 of those 60 s (a settled top speed gains ~0)
//   zeroTo100       s from rest to a readout of 100 (-1: not reached in 30 s)
//   eightyTo140     s from a readout of 80 to 140 in the same run (-1: 140 not reached)
//   braking         m from a readout of 100 to standstill under full brake pedal
//   brakingYaw      degrees the heading turned while braking
//   lateralG        the best 2 s average of the acceleration across the path on the skid pad while
//                   holding the circle
//   spunOut         the body slid more than 35 degrees off its heading on the skid pad
//   slopeDrift      m moved in 10 s, held on its brakes (before the start) on the 10 degree slope,
//                   facing uphill, downhill and across (the largest)
//   restJitter      m, largest displacement over 5 s standing on the flat after settling
//   wallHeld        at 60 m/s into the wall the car never got past it
// Units as above; every run is deterministic for a given car and settings. Main thread.
#include "content/cars/CarData.h"
#include "content/cars/CarTemplates.h"
#include "testing/ProvingGround.h"
#include "platform/scene/Engine.h"
#include "platform/storage/PrefStore.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lap {
class GameObject;
class InputSystem;
class PhysicsWorld;
class ScriptedInput;
}  // namespace lap

namespace lap::game {
class GameUI;
class VehicleControl;
}  // namespace lap::game

namespace lap::content {

struct HandlingFigures {
    float topSpeed = 0.0f;
    float topSpeedGain = 0.0f;
    float zeroTo100 = -1.0f;
    float eightyTo140 = -1.0f;
    float braking = -1.0f;
    float brakingYaw = 0.0f;
    float lateralG = 0.0f;
    bool spunOut = false;
    float slopeDrift = -1.0f;
    float restJitter = -1.0f;
    bool wallHeld = false;
    bool finite = true;
};

// One world for the measurements. Cars are spawned into it and destroyed after each run.
class HandlingRig {
public:
    explicit HandlingRig(int substeps = 2);
    ~HandlingRig();
    HandlingRig(const HandlingRig&) = delete;
    HandlingRig& operator=(const HandlingRig&) = delete;

    // A car of `car` standing at `ground` (a point on the surface) facing `rotation`, with the race
    // running when `raceRunning` (else it is held on its brakes, as before the start).
    struct Spawned {
        GameObject* root = nullptr;
        game::VehicleControl* vc = nullptr;
        Rigidbody* body = nullptr;
    };
    Spawned Spawn(const CarData& car, const Vector3& ground, const Quaternion& rotation, bool raceRunning = true);
    void Despawn(Spawned& s);
    // Runs `seconds` of game time in 0.02 s frames (one physics step each); `perStep` is called
    // before each frame (the driver).
    void Run(float seconds, const std::function<void()>& perStep = {});

    // Inputs of the simple scheme.
    void SetInputs(float steer, float throttle, bool handBrake = false, bool boost = false);
    // Upgrade levels (0..1) every car spawned from now on reads, as the garage stores them for
    // the selected car.
    void SetUpgrades(float speed, float braking, float steering);

    Engine& engine() { return engine_; }
    const proving::ProvingGround& ground() const { return ground_; }
    game::GameUI& race() { return *race_; }
    ScriptedInput& input() { return *input_; }
    PhysicsWorld& physics() { return *physics_; }

private:
    PrefStore store_;
    Engine engine_;
    PhysicsWorld* physics_ = nullptr;
    ScriptedInput* input_ = nullptr;
    game::GameUI* race_ = nullptr;
    proving::ProvingGround ground_;
    std::vector<std::pair<std::string, PrefabRef>> prefabs_;
};

// Each measurement on its own (a fresh car each time).
void MeasureStraight(HandlingRig& rig, const CarData& car, HandlingFigures& out);  // top speed, 0-100, braking
void MeasureSkidPad(HandlingRig& rig, const CarData& car, HandlingFigures& out);
void MeasureSlopeHold(HandlingRig& rig, const CarData& car, HandlingFigures& out);
void MeasureRest(HandlingRig& rig, const CarData& car, HandlingFigures& out);
void MeasureWall(HandlingRig& rig, const CarData& car, HandlingFigures& out);
HandlingFigures MeasureHandling(HandlingRig& rig, const CarData& car);

// Step steer: the car held at `speedReadout` on the straight (throttle fixed from then on), the
// steering input at `steer` for `holdSeconds`, then centred. Body slip is the angle between the
// car's heading and its velocity over the ground.
//   peakSlip    degrees, the largest |body slip| from the steer input until 5 s after centring
//   settleTime  s from centring until |slip| < 2 degrees and |yaw rate| < 5 deg/s for 0.3 s
//               (-1: not within 5 s)
//   spun        the heading turned more than 90 degrees, or the slip passed 45 degrees
struct StepSteer {
    float peakSlip = 0.0f;
    float settleTime = -1.0f;
    bool spun = false;
};
StepSteer MeasureStepSteer(HandlingRig& rig, const CarData& car, float speedReadout, float steer, float holdSeconds);

// A barrier hit: the car held at a readout of 100 meets one of the proving ground's glancing
// walls at `degrees` (10 or 45), full throttle from the hit on and the steering centred. Returns the
// readout 1 s after the first touch over the readout at the touch (-1: never touched).
float MeasureBarrierHit(HandlingRig& rig, const CarData& car, float degrees);

// Full brake pedal from a readout of 78 down to 60: the engine speed on the way and the gears (a
// locked wheel drops the engine to idle and the gearbox with it).
struct BrakingRpm {
    float minRpm = 0.0f;       // lowest motorRPM while the readout is 60 or more
    float roadRpm = 0.0f;      // the engine speed the road speed gives in that gear at that moment
    int gearAtBrake = 0;
    int gearAtEnd = 0;         // at a readout of 60
    float seconds = 0.0f;      // from 78 to 60
};
BrakingRpm MeasureBrakingRpm(HandlingRig& rig, const CarData& car);

// A lap of the proving ground's circuit (the straight, a hairpin round the skid pad area and back)
// driven by a simple pure-pursuit driver with a corner-speed plan. Returns the lap time in seconds
// (-1 when not completed within `timeLimit`) and the largest distance from the course line.
struct CircuitLap {
    float lapTime = -1.0f;
    float maxOffLine = 0.0f;
    float topSpeed = 0.0f;  // readout
    bool upright = true;
    bool finite = true;
};
CircuitLap DriveCircuit(HandlingRig& rig, const CarData& car, float timeLimit = 120.0f);

// The circuit's centre line (closed loop of points, metres) on the proving ground.
std::vector<Vector3> CircuitLine();

// "name | top | 0-100 | braking | lateral g" lines for a set of cars.
std::string HandlingTable(const std::vector<std::pair<const CarData*, HandlingFigures>>& rows);

}  // namespace lap::content
