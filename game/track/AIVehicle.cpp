#include "game/track/AIVehicle.h"

#include "game/common/MathHelpers.h"
#include "game/race/GameUI.h"
#include "game/state/Keys.h"
#include "game/track/VehicleWay.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"
#include "platform/ui/TextMesh.h"

#include <algorithm>
#include <cmath>

namespace lap::game {

namespace {

// The smoothstep weight 3t^2 - 2t^3 of t = clamp01(x).
float smoothWeight(float x) {
    const float t = Clamp01(x);
    return 3.0f * t * t - 2.0f * t * t * t;
}

bool isObstacleTag(const GameObject& go) { return go.CompareTag("Racer") || go.CompareTag("Collider"); }

// The hit collider's object, or the body it belongs to (a car's collider may sit on a child).
bool isObstacle(const RaycastHit& hit) {
    if (hit.collider != nullptr && isObstacleTag(hit.collider->gameObject())) return true;
    return hit.rigidbody != nullptr && isObstacleTag(hit.rigidbody->gameObject());
}

}  // namespace

Transform& AIVehicle::nose() const {
    if (Transform* t = hitFront.get()) return *t;
    return transform();
}

void AIVehicle::Start() {
    currentLap = 0;
    restTimeer = restTime;
    carScript = GetComponent<VehicleControl>();
    currentPoint = next_point;
    const int level = Keys::CurrentLevelNumber.get();
    playerBestTime = Keys::BestTime(level).get();
}

void AIVehicle::Update() {
    const float dt = Time::deltaTime();
    VehicleControl* car = carScript.get();
    GameUI* ui = car != nullptr ? car->GameUIScript.get() : nullptr;

    // 1. Race clock: runs from the start, never reset, keeps running after the finish.
    if (ui != nullptr && ui->gameStart) playerCurrentTime += dt;

    // 2. The position label over the car.
    if (ui::TextMesh* label = topText.get()) {
        GameObject& labelObject = label->gameObject();
        if (topTextActive) {
            label->text = std::to_string(playerNumber);
            label->fontSize = 100;
            if (!labelObject.activeSelf()) labelObject.SetActive(true);
            if (GameObject* cam = GameObject::FindWithTag("MainCamera")) {
                Transform& camT = cam->transform();
                label->transform().setRotation(Quaternion::LookRotation(camT.forward()));
                label->characterSize = Vector3::Distance(label->transform().position(), camT.position()) / 150.0f;
            }
        } else if (labelObject.activeSelf() && &labelObject != &gameObject()) {
            labelObject.SetActive(false);
        }
    }

    // 3. Obstacle sensing (computer driver only).
    if (car != nullptr && car->vehicleMode == VehicleMode::AICar) senseObstacles(dt);

    // 4. Waypoints, lap, recovery, throttle.
    AIRaceWayPoints();

    // 5. Steering toward the target.
    Transform* target = next_point.get();
    if (target == nullptr) return;  // nothing to steer at (set-up gave no waypoint)
    const Vector3 p = transform().InverseTransformPoint(target->position());
    const float a = std::atan2(p.x, p.z) * 57.29578f + steerEvent;
    targetAngle = std::clamp(a, -65.0f, 65.0f);
    if (car != nullptr && car->finishRace) {
        steer = 0.0f;
    } else {
        const float s = smoothWeight(steerSpeed / 3.0f);
        steer = (targetAngle / 60.0f) * s + steer * (1.0f - s);
    }
}

void AIVehicle::senseObstacles(float dt) {
    brake = false;
    if (steerEvent != 0.0f) steerEvent *= 1.0f - smoothWeight(dt * 10.0f);
    const Transform& from = nose();
    const float s = smoothWeight(dt * 10.0f);
    for (const Ray& r : kRays) {
        const Vector3 origin = from.TransformPoint(r.origin);
        const Vector3 direction = from.TransformDirection(r.direction).normalized();
        RaycastHit hit;
        if (!Physics::Raycast(origin, direction, hit, r.length)) continue;
        if (!isObstacle(hit)) continue;
        if (r.steerTarget != 0.0f) steerEvent = steerEvent * (1.0f - s) + r.steerTarget * s;
        brake = true;
    }
}

void AIVehicle::AIRaceWayPoints() {
    VehicleControl* car = carScript.get();
    GameUI* ui = car != nullptr ? car->GameUIScript.get() : nullptr;
    const Vector3 nosePos = nose().position();

    // 1. Ranking score.
    Transform* target = next_point.get();
    if (target != nullptr) PointDistance = Vector3::Distance(nosePos, target->position());
    timerNumber = pointTime - PointDistance / 100.0f;

    // 2. Lap counting: armed at the start waypoint, counted at the first FinishLap after that.
    if (car != nullptr) {
        if (currentPoint == startPoint && !getLap) {
            car->FinishLap = false;
            getLap = true;
        }
        if (getLap && car->FinishLap) {
            currentLap += 1;
            playerLastTime = playerCurrentTime;
            if (playerBestTime == 0.0f || playerCurrentTime < playerBestTime) playerBestTime = playerCurrentTime;
            getLap = false;
            car->FinishLap = false;
        }
    }

    // 3. Reaching the target (not while a reset countdown runs).
    if (target != nullptr && PointDistance < nextPointDistance && !(next_point == currentPoint) &&
        restTimeer == restTime) {
        currentPoint = next_point;
        waysActive = false;
        pointTime += 1.0f;
    }

    // 4. Nothing reached yet: nothing more to do.
    Transform* reached = currentPoint.get();
    if (reached == nullptr) return;

    // 5. Recovery of a lost player car or a stuck opponent, while the race runs.
    if (ui != nullptr && ui->gameStart && car != nullptr) recover(Time::deltaTime());

    // 6. Throttle and the next target.
    if (wayLooked_ != reached || !wayOf_) {
        wayOf_ = reached;
        wayLooked_ = reached;
        currentWay_ = reached->gameObject().GetComponent<VehicleWay>();
    }
    VehicleWay* way = currentWay_.get();
    if (way == nullptr) return;
    accel = 0.5f;
    if (car != nullptr && steer != 0.0f && car->speed > kBrakeAboveSpeed && way->settingRace.brakeing) accel = -std::fabs(steer);
    if (waysActive) return;
    Transform* following = way->way_next.get();
    if (following == nullptr) {
        // A broken chain: keep the current target rather than steer at nothing.
        if (!brokenChainLogged_) {
            brokenChainLogged_ = true;
            Log::Warn("AIVehicle on '{}': waypoint '{}' has no way_next; the car keeps its target", gameObject().name,
                      reached->gameObject().name);
        }
        return;
    }
    if (!(following == startPoint.get())) {
        next_point = following;
    } else {
        Log::Debug("finish");
        if (car != nullptr) car->finishRace = true;
        if (ui != nullptr) ui->racerFinish = true;
    }
    waysActive = true;
    pointTime += 1.0f;
}

void AIVehicle::recover(float dt) {
    VehicleControl* car = carScript.get();
    Rigidbody* body = car->myRigidbody.get();
    Transform& self = transform();

    // The reset pose: upright, looking along the level direction to the target. Straight above
    // or below the target that direction is zero: keep the car's yaw instead of a NaN rotation.
    auto resetRotation = [&]() {
        Vector3 d{};
        if (Transform* target = next_point.get()) d = target->position() - self.position();
        d.y = 0.0f;
        if (d.magnitude() < 1e-4f) return Quaternion::Euler(0.0f, self.eulerAngles().y, 0.0f);
        return Quaternion::LookRotation(d, Vector3::up());
    };
    auto place = [&]() {
        if (body != nullptr) body->Sleep();
        self.setRotation(resetRotation());
        self.setPosition(currentPoint->position() + Vector3{0.0f, 1.0f, 0.0f});
    };

    if (car->vehicleMode == VehicleMode::Player) {
        if (PointDistance > 50.0f && !car->finishRace) {
            wrongWay = true;
            restPosition = true;
        }
        if (restPosition) {
            restTimeer = MoveTowards(restTimeer, 0.0f, dt);
            if (restTimeer < 0.2f) {
                place();
                wrongWay = false;
                if (restTimeer == 0.0f) {
                    if (body != nullptr) body->WakeUp();
                    restPosition = false;
                    restTimeer = restTime;
                }
            }
        }
    } else if (car->vehicleMode == VehicleMode::AICar) {
        const float bodySpeed = body != nullptr ? body->velocity().magnitude() : 0.0f;
        if (bodySpeed < 5.0f && !car->finishRace) {
            restTimeer = MoveTowards(restTimeer, 0.0f, dt);
            if (restTimeer < 1.0f) {
                place();
                if (restTimeer == 0.0f) {
                    if (body != nullptr) body->WakeUp();
                    restTimeer = restTime;
                }
            }
        } else {
            restTimeer = restTime;
        }
    }
}

}  // namespace lap::game
