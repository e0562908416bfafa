// The wheel model: runs in Bullet's pre-tick, before forces become velocities, for every awake car.
// Per car and substep: predict the chassis velocity with this substep's forces (gravity included),
// cast each wheel, add the suspension impulses to the prediction, spin the wheels with drive and
// damping, work out the friction limits from the slips, then solve the tyre and brake rows as
// bounded velocity constraints (Gauss-Seidel) and hand only the resulting impulses to Bullet.
//
// Cars whose wheels all stand on static ground share nothing during their solve, so they are
// solved a few at a time with their rows taken in step (a row of one car, then the same row of
// the next): each row waits on the one before it in its own car, and the processor works on the
// other cars' rows meanwhile. Every car's arithmetic is the same as when solved alone, so the
// results are the same bit for bit. A car with a wheel on a body (another car, a prop, a moving
// platform) is solved on its own in its turn, as that body's velocity is read and changed.
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TireModel.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/detail/Casts.h"
#include "platform/physics/detail/World.h"
#include "platform/scene/GameObject.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lap::physics_detail {

// The predicted chassis motion the rows work against.
struct Chassis {
    btVector3 x{0, 0, 0};  // centre of mass
    btVector3 v{0, 0, 0}, w{0, 0, 0};
    float invMass = 0;
    btMatrix3x3 invI;
    btVector3 velocityAt(const btVector3& p) const { return v + w.cross(p - x); }
    float denominator(const btVector3& p, const btVector3& dir) const {
        const btVector3 rn = (p - x).cross(dir);
        return invMass + rn.dot(invI * rn);
    }
    void apply(const btVector3& impulse, const btVector3& p) {
        v += impulse * invMass;
        w += invI * (p - x).cross(impulse);
    }
};

// One car's substep in the wheel solve.
struct CarSolve {
    BodyRec* body = nullptr;
    Chassis ch;
};

namespace {

constexpr float kV0 = 1.0f;              // m/s, slip denominators never go below this
constexpr float kMaxRate = 5.0f;         // m/s, suspension closing speed clamp
constexpr float kMaxTread = 150.0f;      // m/s, |omega * r| limit
constexpr float kWallCos = 0.17364818f;  // cos 80 degrees: steeper surfaces are not ground
constexpr float kTwoPi = 6.28318530718f;
constexpr float kMaxAntiLockSlip = 0.9f;  // the anti-lock floor never drops below a tenth of the road speed

bool finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// Finds ground for one wheel: the nearest hit that is not the car itself, not a trigger, allowed by
// the layer matrix, and not a wall (normal within 80 degrees of the suspension's up).
struct GroundFilter {
    const World* world = nullptr;
    const btCollisionObject* self = nullptr;
    btVector3 up{0, 1, 0};
    bool accept(const btCollisionObject* o) const {
        if (o == self || !o->hasContactResponse()) return false;
        if (static_cast<ObjectKind>(o->getUserIndex()) == ObjectKind::Body) {
            auto* b = static_cast<const BodyRec*>(o->getUserPointer());
            if (b == nullptr || b->removed || b->parts.empty()) return false;  // nothing solid to stand on
        }
        if (static_cast<ObjectKind>(o->getUserIndex()) == ObjectKind::Collider) {
            auto* r = static_cast<const ColliderRec*>(o->getUserPointer());
            if (r == nullptr || r->removed) return false;
            if (r->body != nullptr && r->body->body.get() == self) return false;
        }
        return world->layersCollide(world->layerOf(self), world->layerOf(o));
    }
};

// The nearest acceptable ground along a wheel's cast.
struct GroundSink final : CastSink {
    GroundFilter filter;
    CastHit best;
    bool found = false;
    bool wants(const btCollisionObject* o) const override { return filter.accept(o); }
    void report(const CastHit& h) override {
        if (h.normal.dot(filter.up) < kWallCos) return;  // a wall, not ground
        if (h.fraction >= limit) return;
        best = h;
        found = true;
        limit = h.fraction;
    }
};

// Takes back what this substep's drive spun the wheel past `tread` (m/s), never more than the drive
// gave, so the traction control never brakes a wheel.
void limitDrive(WheelRec& w, float tread, float radius) {
    const float cap = tread / radius;
    if (w.drive > 0 && w.omega > cap) w.omega = std::max(cap, w.omega - w.drive);
    else if (w.drive < 0 && w.omega < cap) w.omega = std::min(cap, w.omega - w.drive);
}

constexpr float kAntiLockShare = 0.95f;  // the anti-lock holds the tyre just short of its peak

// tire::PeakSlip (a bisection of 30 curve evaluations) for this wheel's curve, ceiling and share,
// from the cache while they stay the same.
float cachedPeakSlip(WheelRec::PeakSlipCache& cache, const WheelCollider& wc, float fraction) {
    if (!(cache.curve == wc.forwardFriction()) || cache.ceiling != wc.gripCeiling() || cache.fraction != fraction) {
        cache.curve = wc.forwardFriction();
        cache.ceiling = wc.gripCeiling();
        cache.fraction = fraction;
        cache.slip = tire::PeakSlip(cache.curve, cache.ceiling, fraction);
    }
    return cache.slip;
}

// A row's impulse change `dl` along `dir`, applied to the chassis at the contact and kept for Bullet.
void pushRow(Chassis& ch, WheelRec& w, const btVector3& dir, float dl) {
    const btVector3 j = dir * dl;
    ch.apply(j, w.applyAt);
    w.linearImpulse += j;
    w.angularImpulse += (w.applyAt - ch.x).cross(j);
}

// One pass over a wheel's rows: the tyre's forward row (with the brake, when braked), then its
// sideways row, each applied to the predicted chassis at once (Gauss-Seidel).
void solveWheelRows(Chassis& ch, WheelRec& w, float h) {
    const WheelCollider& wc = *w.wc;
    const float r = wc.radius();
    const bool braked = wc.brakeTorque() > 0;
    // Anti-lock: the slowest spin allowed is the road speed less the curve's peak slip.
    const float roadX = w.grounded ? (ch.velocityAt(w.applyAt) - w.groundVelocity).dot(w.f) : 0.0f;
    const float floorOmega = w.antiLockSlip >= 0 ? roadX * (1.0f - w.antiLockSlip) / r : 0.0f;
    if (w.grounded && braked) {
        // Tyre and brake together: a brake that can hold the wheel locks it (or holds it at
        // the anti-lock's floor) and the tyre then stops the chassis itself; solved apart,
        // a light wheel would soak up most of each pass and a braked car would creep.
        tire::TreadBrake row;
        row.vx = roadX;
        row.radius = r;
        row.inertia = w.inertia;
        row.chassisK = w.kC;
        row.limit = w.limitX * h;
        row.targetOmega = floorOmega;
        const float bound = wc.appliedBrakeTorque() * h;
        // A wheel below the anti-lock's floor (locked in the air, or just locked) is let go:
        // its brake only ever slows it, so the tyre spins it back up to the road.
        row.brakeLo = w.antiLockSlip >= 0 && floorOmega < 0 ? 0.0f : -bound;
        row.brakeHi = w.antiLockSlip >= 0 && floorOmega >= 0 ? 0.0f : bound;
        const float dl = tire::TreadAndBrakeRow(row, w.omega, w.lambdaX, w.lambdaB);
        pushRow(ch, w, w.f, dl);
    } else if (w.grounded) {
        const float e = roadX - w.omega * r;
        const float boundX = w.limitX * h;
        const float old = w.lambdaX;
        w.lambdaX = std::clamp(old - e / w.kF, -boundX, boundX);
        const float dl = w.lambdaX - old;
        pushRow(ch, w, w.f, dl);
        w.omega -= dl * r / w.inertia;
    } else if (braked) {
        w.omega = tire::BrakeRow(w.omega, w.inertia, wc.appliedBrakeTorque(), h, w.lambdaB);
    }
    if (w.grounded) {
        const btVector3 vc = ch.velocityAt(w.applyAt) - w.groundVelocity;
        const float e = vc.dot(w.s);
        const float ellipse = wc.gripCeiling() * w.load * h;
        const float boundY = std::min(w.limitY * h, std::sqrt(std::max(0.0f, ellipse * ellipse - w.lambdaX * w.lambdaX)));
        const float old = w.lambdaY;
        w.lambdaY = std::clamp(old - e / w.kS, -boundY, boundY);
        const float dl = w.lambdaY - old;
        pushRow(ch, w, w.s, dl);
    }
}

// The rows of a car solved on its own: its chassis is a local, so that it can stay in registers
// through the passes (with other cars to overlap there is no need; alone, each row would wait on
// the last one's stores).
[[gnu::flatten]] void solveRowsAlone(CarSolve& car, int iterations, float h) {
    Chassis ch = car.ch;
    for (int it = 0; it < iterations; ++it)
        for (WheelRec* w : car.body->wheels) solveWheelRows(ch, *w, h);
    car.ch = ch;
}

}  // namespace

void World::preTick(float h) {
    std::array<CarSolve, kSolveBatch> batch;
    int held = 0;
    for (auto& br : bodies_) {
        BodyRec& b = *br;
        if (b.removed || b.wheels.empty() || !b.body || !b.inWorld || b.rb->isKinematic()) continue;
        // A car with torque on a wheel, or a spinning wheel, stays awake.
        bool busy = false;
        for (WheelRec* w : b.wheels)
            if (w->wc->motorTorque() != 0.0f || std::fabs(w->omega) > 1.0f) busy = true;
        if (busy) {
            if (!b.body->isActive()) b.body->activate(true);
            b.body->setDeactivationTime(0);
        }
        if (!b.body->isActive()) continue;  // asleep: casts skipped, last outputs kept
        castWheels(b, h);
        bool onBody = false;
        for (const WheelRec* w : b.wheels) onBody = onBody || w->ground != nullptr;
        if (onBody) {
            // Its ground's velocity is read and changed: the cars before it are finished first.
            solveCars(batch.data(), held, h);
            held = 0;
            CarSolve alone;
            alone.body = &b;
            solveCars(&alone, 1, h);
            continue;
        }
        batch[static_cast<size_t>(held++)].body = &b;
        if (held == kSolveBatch) {
            solveCars(batch.data(), held, h);
            held = 0;
        }
    }
    solveCars(batch.data(), held, h);
}

void World::castWheel(WheelRec& w, const btTransform& tf, float h) {
    (void)h;
    const WheelCollider& wc = *w.wc;
    const btVector3 H = tf(w.hardpoint);
    const btVector3 d = tf.getBasis() * w.down;
    const btVector3 up = -d;
    const float r = wc.radius();
    const float D = wc.suspensionDistance();
    w.grounded = false;
    w.ground = nullptr;
    GroundSink sink;
    sink.filter = GroundFilter{this, w.body->body.get(), up};
    const bool sphere = wc.castShape() == WheelCastShape::Sphere;
    const btVector3 from = H + up * r;
    const btVector3 to = sphere ? H + d * D : H + d * (D + r);
    castGround(*dynamics_, sceneryVersion_, movers(), w.groundCache, from, to, sphere ? r : 0.0f, sink);
    const btCollisionObject* hitObject = sink.found ? sink.best.object : nullptr;
    int part = sink.best.child;
    float c = 0;  // wheel centre offset below the hardpoint
    if (hitObject != nullptr) {
        w.point = sink.best.point;
        w.n = sink.best.normal;
        c = sphere ? sink.best.fraction * (D + r) - r : sink.best.fraction * (D + 2 * r) - 2 * r;
    }
    if (hitObject == nullptr) return;
    w.grounded = true;
    w.compression = D - c;
    w.hit.collider = nullptr;
    if (ColliderRec* cr = colliderOf(hitObject, part)) w.hit.collider = cr->collider;
    if (const btRigidBody* gb = btRigidBody::upcast(hitObject); gb != nullptr && !gb->isStaticObject() && gb->getInvMass() > 0)
        w.ground = const_cast<btRigidBody*>(gb);
    else if (gb != nullptr && gb->isKinematicObject())
        w.ground = const_cast<btRigidBody*>(gb);
}

void World::castWheels(BodyRec& b, float h) {
    const btTransform& tf = b.body->getWorldTransform();
    for (WheelRec* w : b.wheels) castWheel(*w, tf, h);
}

void World::solveCars(CarSolve* cars, int count, float h) {
    if (count <= 0) return;
    size_t most = 0;
    for (int c = 0; c < count; ++c) {
        prepareCar(cars[c], h);
        most = std::max(most, cars[c].body->wheels.size());
    }
    // Tyre and brake rows, the cars in step (each car's rows in their own order).
    const int iterations = std::clamp(settings.wheelIterations, 1, 16);
    if (count == 1) {
        solveRowsAlone(cars[0], iterations, h);
    } else {
        for (int it = 0; it < iterations; ++it)
            for (size_t k = 0; k < most; ++k)
                for (int c = 0; c < count; ++c)
                    if (k < cars[c].body->wheels.size()) solveWheelRows(cars[c].ch, *cars[c].body->wheels[k], h);
    }
    for (int c = 0; c < count; ++c) finishCar(cars[c], h);
}

void World::prepareCar(CarSolve& car, float h) {
    BodyRec& b = *car.body;
    btRigidBody& body = *b.body;
    const btTransform& tf = body.getWorldTransform();
    const btMatrix3x3& basis = tf.getBasis();
    Chassis& ch = car.ch;
    ch.x = tf.getOrigin();
    ch.invMass = body.getInvMass();
    ch.invI = body.getInvInertiaTensorWorld();
    ch.v = body.getLinearVelocity() + body.getTotalForce() * (ch.invMass * h);
    ch.w = body.getAngularVelocity() + (ch.invI * body.getTotalTorque()) * h;
    const float g = std::max(dynamics_->getGravity().length(), 1e-3f);
    const btVector3 carRight = basis * btVector3(1, 0, 0);

    // Suspension, contact frames and limits.
    for (WheelRec* wp : b.wheels) {
        WheelRec& w = *wp;
        const WheelCollider& wc = *w.wc;
        w.linearImpulse = w.angularImpulse = btVector3(0, 0, 0);
        w.lambdaX = w.lambdaY = w.lambdaB = 0;
        w.load = w.limitX = w.limitY = 0;
        w.inertia = wc.spinInertia() > 0 ? wc.spinInertia() : 0.5f * wc.mass() * wc.radius() * wc.radius();
        w.inertia = std::max(w.inertia, 1e-4f);
        const float r = wc.radius();
        const float D = wc.suspensionDistance();
        const btVector3 H = tf(w.hardpoint);
        const btVector3 d = basis * w.down;
        const float ms = std::max(w.sprungMass, 1e-3f);

        // Drive and damping act on the spin first (implicit damping never flips its sign).
        w.drive = h * wc.motorTorque() / w.inertia;
        w.omega += w.drive;
        w.omega /= 1.0f + h * wc.wheelDampingRate() / w.inertia;

        w.antiLockSlip = -1.0f;
        w.tractionSlip = 0.0f;
        const bool traction = wc.tractionControl() > 0 && w.drive != 0.0f;
        const float driveSlip =
            traction ? std::min(cachedPeakSlip(w.tractionPeak, wc, wc.tractionControl()), kMaxAntiLockSlip) : 0.0f;
        // The steered wheel's forward.
        const float steer = wc.steerAngle() * (SIMD_PI / 180.0f);
        const btVector3 fw = basis * (w.forward * std::cos(steer) + w.right * std::sin(steer));
        if (!w.grounded) {
            w.hit.force = 0;
            w.lagBeta = 0;  // a landing builds its sideways force afresh
            if (traction) {
                // In the air (a jump, or the front wheels lifted by a launch) the traction control
                // holds the wheel to the car's own speed plus the slip, as it would on the road, so
                // a light wheel does not flare to the limiter and land spinning.
                const float vx = ch.velocityAt(H).dot(fw);
                limitDrive(w, vx + std::copysign(driveSlip * std::max(std::fabs(vx), kV0), w.drive), r);
            }
            continue;
        }
        w.groundVelocity = w.ground ? w.ground->getVelocityInLocalPoint(H - w.ground->getCenterOfMassPosition())
                                    : btVector3(0, 0, 0);
        const JointSpring& sp = wc.suspensionSpring();
        const float x = w.compression;
        // The damper sees the body's motion, not this substep's gravity (which would bias the rest
        // height by c*g*h/k); the spring term already carries the car's weight.
        float rate = (body.getVelocityInLocalPoint(H - ch.x) - w.groundVelocity).dot(d);
        rate = std::clamp(rate, -kMaxRate, kMaxRate);
        const float spring = ms * g + sp.spring * (std::min(x, D) - sp.targetPosition * D);
        const float damperCap = 0.9f * ms * std::fabs(rate) / h;
        const float damper = std::copysign(std::min(sp.damper * std::fabs(rate), damperCap), rate);
        const float force = std::clamp(spring + damper, 0.0f, 8.0f * ms * g);
        const btVector3 P = w.point - d * wc.forceAppPointDistance();
        w.applyAt = P;
        const btVector3 suspension = -d * (force * h);
        ch.apply(suspension, P);
        w.linearImpulse += suspension;
        w.angularImpulse += (P - ch.x).cross(suspension);
        if (x >= D) {
            // Bump stop: cancel what is left of the closing speed, without bouncing.
            const float closing = (ch.velocityAt(H) - w.groundVelocity).dot(d);
            if (closing > 0) {
                const btVector3 stop = -d * (ms * std::min(closing, kMaxRate));
                ch.apply(stop, P);
                w.linearImpulse += stop;
                w.angularImpulse += (P - ch.x).cross(stop);
            }
        }
        w.hit.force = force;
        w.load = std::min(force * std::max(0.0f, w.n.dot(-d)), 3.0f * ms * g);

        // Contact frame: the steered wheel's forward projected on the ground.
        btVector3 f = fw - w.n * fw.dot(w.n);
        if (f.length2() < 1e-8f) f = basis * w.forward - w.n * (basis * w.forward).dot(w.n);
        if (f.length2() < 1e-8f) f = w.n.cross(carRight);
        f.normalize();
        btVector3 s = w.n.cross(f);
        if (s.dot(carRight) < 0) s = -s;
        s.normalize();
        w.f = f;
        w.s = s;
        w.kC = ch.denominator(P, f);
        w.kF = w.kC + r * r / w.inertia;
        w.kS = std::max(ch.denominator(P, s), 1e-9f);

        // Slips before the solve: what the curves see and what the game reads.
        const btVector3 vc = ch.velocityAt(P) - w.groundVelocity;
        const float vx = vc.dot(f), vy = vc.dot(s);
        const bool antiLock = wc.antiLock() && !wc.handBrake() && wc.brakeTorque() > 0 && std::fabs(vx) > 3.0f;
        const float peakSlip =
            antiLock ? std::min(cachedPeakSlip(w.antiLockPeak, wc, kAntiLockShare), kMaxAntiLockSlip) : 0.0f;
        const float u = w.omega * r;
        const float denom = std::max(std::fabs(vx), kV0);
        const float kappa = (u - vx) / denom;
        // Traction control: what the drive would spin the wheel past the control's slip is withheld
        // after the solve. The forward row works on the wheel's spin as it is, so its limit is the
        // curve at the wheel's own slip; the sideways row acts on a wheel the control brings back to
        // its slip, so its limit is taken there. (Taking both at the control's slip gave the tread a
        // fixed pull that no longer fell off with the spin, and a steering tap on full throttle swung
        // the car from lock to lock.)
        w.tractionSlip = traction ? std::copysign(driveSlip, w.drive) : 0.0f;
        const bool held = traction && kappa * w.tractionSlip > driveSlip * driveSlip;
        const float beta = vy / denom;
        // The curve sees the relaxed sideways slip; the game still reads the slip as it is.
        w.lagBeta = std::fabs(vx) < 0.2f ? beta : tire::RelaxSlip(w.lagBeta, beta, vx, h, wc.relaxationLength());
        tire::Limits lim =
            tire::CombinedLimits(wc.forwardFriction(), wc.sidewaysFriction(), kappa, w.lagBeta, w.load, wc.gripCeiling());
        if (held)
            lim.lateral = tire::CombinedLimits(wc.forwardFriction(), wc.sidewaysFriction(), w.tractionSlip, w.lagBeta,
                                               w.load, wc.gripCeiling())
                              .lateral;
        if (antiLock) w.antiLockSlip = peakSlip;
        const float floor = tire::StaticFloorWeight(std::sqrt(vx * vx + vy * vy));
        const float muMax = std::max(wc.gripCeiling(), 0.0f);
        const float muF = std::min(std::max(wc.forwardFriction().stiffness, 0.0f) * std::max(wc.forwardFriction().extremumValue, 0.0f), muMax);
        const float muS = std::min(std::max(wc.sidewaysFriction().stiffness, 0.0f) * std::max(wc.sidewaysFriction().extremumValue, 0.0f), muMax);
        w.limitX = std::max(lim.longitudinal, floor * muF * w.load);
        w.limitY = std::max(lim.lateral, floor * muS * w.load);
        w.hit.forwardSlip = kappa;
        w.hit.sidewaysSlip = beta;
    }
}

void World::finishCar(CarSolve& car, float h) {
    BodyRec& b = *car.body;
    btRigidBody& body = *b.body;
    Chassis& ch = car.ch;
    // Traction control: what this substep's drive spun the wheel past the road plus the slip is
    // withheld.
    for (WheelRec* wp : b.wheels) {
        WheelRec& w = *wp;
        if (!w.grounded || w.tractionSlip == 0.0f) continue;
        const float vx = (ch.velocityAt(w.applyAt) - w.groundVelocity).dot(w.f);
        limitDrive(w, vx + w.tractionSlip * std::max(std::fabs(vx), kV0), w.wc->radius());
    }

    // Hand the impulses to Bullet (it integrates gravity and forces itself), guard against NaN.
    btVector3 linear(0, 0, 0), angular(0, 0, 0);
    for (WheelRec* wp : b.wheels) {
        WheelRec& w = *wp;
        if (!finite(w.linearImpulse) || !finite(w.angularImpulse) || !std::isfinite(w.omega)) {
            if (!w.nanWarned) {
                Log::Error("physics: wheel '{}' produced a non-finite result; its impulses were dropped",
                           w.wc->gameObject().name);
                w.nanWarned = true;
            }
            ++nanEvents_;
            w.linearImpulse = w.angularImpulse = btVector3(0, 0, 0);
            w.omega = 0;
            w.grounded = false;
            continue;
        }
        linear += w.linearImpulse;
        angular += w.angularImpulse;
        if (w.ground != nullptr && !w.ground->isKinematicObject()) {
            w.ground->applyImpulse(-w.linearImpulse, w.applyAt - w.ground->getCenterOfMassPosition());
            w.ground->activate();
        }
        publishWheel(w, h);
    }
    body.applyCentralImpulse(linear);
    body.applyTorqueImpulse(angular);
}

void World::publishWheel(WheelRec& w, float h) {
    const WheelCollider& wc = *w.wc;
    const float r = wc.radius();
    const float limit = kMaxTread / std::max(r, 1e-3f);
    w.omega = std::clamp(w.omega, -limit, limit);
    w.theta = std::fmod(w.theta + w.omega * h, kTwoPi);
    if (w.theta < 0) w.theta += kTwoPi;
    const float D = wc.suspensionDistance();
    if (w.grounded) {
        w.visualCompression = std::clamp(w.compression, 0.0f, D);
        w.hit.point = toLap(w.point);
        w.hit.normal = toLap(w.n);
        w.hit.forwardDir = toLap(w.f);
        w.hit.sidewaysDir = toLap(w.s);
    } else {
        // In the air the wheel eases down to full droop instead of snapping there.
        w.visualCompression = std::max(0.0f, w.visualCompression - 3.0f * h);
        w.compression = 0;
    }
}

}  // namespace lap::physics_detail
