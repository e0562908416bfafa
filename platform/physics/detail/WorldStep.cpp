// The fixed step: transforms in, substeps, continuous sweeps, contacts, poses out, event delivery.
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/detail/Casts.h"
#include "platform/physics/detail/World.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace lap::physics_detail {

namespace {

bool finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// Positions within 0.1 mm (1e-8 is a squared distance) and nearly equal rotations count as one
// pose. The inner fabs makes q and -q compare equal, since both stand for the same rotation: a dot
// product of -1 passes just as 1 does.
bool samePose(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-8f) return false;
    const btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::fabs(std::fabs(qa.dot(qb)) - 1.0f) < 1e-6f;
}

// Carries position and rotation only. Scale is left out, so a change of scale has to be noticed
// separately, as followStatic() does with builtScale.
btTransform transformFrame(const Transform& t) {
    btTransform tf;
    tf.setOrigin(toBt(t.position()));
    tf.setRotation(toBt(t.rotation().normalized()));
    return tf;
}

// A sphere sweep that stops at the first solid thing the body may touch (CCD).
struct SweepSink final : CastSink {
    const World* world = nullptr;
    const btCollisionObject* me = nullptr;
    btVector3 motion{0, 0, 0};
    CastHit best;
    bool found = false;
    // Triggers have no contact response, so a fast body is not halted by one; pairs refused by
    // pairAllowed() are passed through as well.
    bool wants(const btCollisionObject* o) const override {
        return o != me && o->hasContactResponse() && world->pairAllowed(me, o);
    }
    void report(const CastHit& h) override {
        // A hit has to be nearer than the best so far, because limit shrinks with each accepted
        // one. A normal with no component against the motion belongs to a surface the body is
        // leaving or sliding along, and stopping there would pin it.
        if (h.fraction >= limit || h.normal.dot(motion) >= 0) return;  // moving away from it
        best = h;
        found = true;
        limit = h.fraction;
    }
};

}  // namespace

// --- transforms in ----------------------------------------------------------------------------------------

void World::syncFromTransforms(float dt) {
    (void)dt;
    // writeBack() keeps the version its own write produced in writtenVersion, so a difference here
    // means the Transform was changed from outside since then. Bodies nobody touched skip the pose
    // work and only have their parts, followers and wheels checked.
    for (auto& br : bodies_) {
        BodyRec& b = *br;
        if (b.removed || !b.body) continue;
        Transform& t = b.rb->transform();
        if (t.version() != b.writtenVersion) {
            btTransform frame = transformFrame(t);
            // The Transform holds the object's origin, while a Bullet body's origin is its centre
            // of mass, so the offset is turned into world space and added. With comOffset (0,
            // -0.5, 0) and no rotation, a Transform at y = 2 puts the body at y = 1.5; writeBack()
            // subtracts the same offset.
            frame.setOrigin(frame.getOrigin() + frame.getBasis() * b.comOffset);
            if (b.rb->isKinematic()) {
                // The start of the path is taken only when no target is waiting, so a further sync
                // before the step consumes it moves the end and keeps the start.
                if (!b.hasKinematicTarget) b.kinematicFrom = b.body->getWorldTransform();
                b.kinematicTo = frame;
                b.hasKinematicTarget = true;
            } else {
                // A teleport is drawn where it lands, not swept across from the old pose.
                t.ResetInterpolation();
                // Both transforms are set so that Bullet keeps no trace of the old pose. The body
                // is woken because a sleeping one would hang where it was put, and its bounds are
                // refreshed so that the broadphase looks for pairs at the new place.
                b.body->setWorldTransform(frame);
                b.body->setInterpolationWorldTransform(frame);
                b.body->activate(true);
                if (b.inWorld) dynamics_->updateSingleAabb(b.body.get());
            }
            // Did a part or a wheel move relative to the body? (A teleport moves them all.)
            const btTransform bodyFrame = transformFrame(t);
            const btTransform inv = bodyFrame.inverse();
            for (ColliderRec* p : b.parts) {
                if (p->collider->transform().version() == p->transformVersion) continue;
                p->transformVersion = p->collider->transform().version();
                // Moving the body also changes its children's versions, so the version alone
                // proves nothing here. Only a changed pose relative to the body marks the part
                // dirty, which spares a plain teleport the work in flush().
                if (!samePose(inv * colliderWorldTransform(*p), p->localToBody)) {
                    p->dirty = true;
                    pending_ = true;
                }
            }
            // Followers are collision objects of their own that step() places from localToBody, so
            // refreshing that offset is enough and no flush is asked for.
            for (ColliderRec* p : b.followers) {
                if (p->collider->transform().version() == p->transformVersion) continue;
                p->transformVersion = p->collider->transform().version();
                p->localToBody = inv * colliderWorldTransform(*p);
            }
            for (WheelRec* w : b.wheels) {
                if (w->wc->transform().version() == w->transformVersion) continue;
                w->dirty = true;
                pending_ = true;
            }
            b.writtenVersion = t.version();
        } else {
            // The body's own Transform stood still, so a new version on a part, follower or wheel
            // means that the child itself was changed. No pose comparison is made in this branch.
            for (ColliderRec* p : b.parts)
                if (p->collider->transform().version() != p->transformVersion) {
                    p->dirty = true;
                    pending_ = true;
                }
            for (ColliderRec* p : b.followers)
                if (p->collider->transform().version() != p->transformVersion) {
                    p->transformVersion = p->collider->transform().version();
                    p->localToBody = transformFrame(t).inverse() * colliderWorldTransform(*p);
                }
            for (WheelRec* w : b.wheels)
                if (w->wc->transform().version() != w->transformVersion) {
                    w->dirty = true;
                    pending_ = true;
                }
        }
    }
    // Static colliders follow their transforms (a moved barrier, a re-parented trigger). A track
    // has hundreds of them and nearly all stand still, so each is first held against the version
    // its Transform had when last looked at, from a list of its own: one read of the Transform
    // instead of a walk through the record, the collider and its object, every collider, every
    // step. (The version kept is one transformVersion had, and that only ever takes the
    // Transform's version of the moment: while the Transform still has it, so does the record.)
    if (watchStale_) {
        // The entries hold raw pointers into the records and their Transforms, so watchStale_ has
        // to be set whenever colliders_ gains or loses a record, before the next sync reads the
        // list.
        watch_.clear();
        for (auto& cr : colliders_)
            if (!cr->removed) watch_.push_back({&cr->collider->transform(), cr->transformVersion, cr.get()});
        watchStale_ = false;
    }
    for (ColliderWatch& seen : watch_) {
        if (seen.transform->version() == seen.version) continue;
        followStatic(*seen.rec);
        // The record's version is copied, not the Transform's. If followStatic() returned early
        // without taking the new version, the two still differ and the collider is looked at again
        // next step.
        seen.version = seen.rec->transformVersion;
    }
}

// Moves a collider that belongs to no body to its Transform's pose. Changes that a move cannot
// express, a new scale or a new rigidbody above it, are marked dirty and left to flush(), which
// step() calls right after the sync when pending_ is set.
void World::followStatic(ColliderRec& r) {
    if (r.removed || r.body != nullptr || !r.object || !r.inWorld) return;
    const Transform& t = r.collider->transform();
    if (t.version() == r.transformVersion) return;
    r.transformVersion = t.version();
    const Vector3 s = t.lossyScale();
    // Scales are compared by magnitude, so mirroring from 2 to -2 on an axis does not rebuild the
    // shape, while going from 2 to 2.5 does.
    const Vector3 a{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    if (a.x != r.builtScale.x || a.y != r.builtScale.y || a.z != r.builtScale.z) {
        r.dirty = true;
        r.shapeDirty = true;
        pending_ = true;
        return;
    }
    if (registeredBodyAbove(*r.collider) != nullptr) {  // re-parented under a rigidbody
        r.dirty = true;
        pending_ = true;
        return;
    }
    const btTransform tf = colliderWorldTransform(r);
    // The version can change while the pose stays equal, so the poses themselves are compared
    // before the caches are invalidated.
    if (!(tf == r.object->getWorldTransform())) ++sceneryVersion_;  // wheels' ground caches hold it where it was
    r.object->setWorldTransform(tf);
    r.object->setInterpolationWorldTransform(tf);
    dynamics_->updateSingleAabb(r.object.get());
}

// --- forces ----------------------------------------------------------------------------------------------------

void World::applyAccumulated(BodyRec& b) {
    btRigidBody& body = *b.body;
    const float h = substepH_;
    // A sleeping body takes nothing, and step() still zeroes its totals at the end. Whoever adds a
    // force has to wake the body for it to count.
    if (!body.isActive()) return;
    if (b.force != btVector3(0, 0, 0)) body.applyCentralForce(b.force);
    if (b.torque != btVector3(0, 0, 0)) body.applyTorque(b.torque);
    btVector3 w = body.getAngularVelocity();
    // The factor is applied per axis, so a locked axis gains no spin. This goes in before the drag
    // below and is damped with the rest, whereas force and torque are only integrated later,
    // inside stepSimulation().
    if (b.angularAccel != btVector3(0, 0, 0)) w += b.angularAccel * body.getAngularFactor() * h;
    const float drag = b.rb->drag(), angularDrag = b.rb->angularDrag();
    // Dividing by 1 + h * drag can slow a body but never reverse it. With h = 0.02 and drag 200
    // the speed is divided by 5, where multiplying by 1 - h * drag would give a factor of -3.
    if (drag > 0) body.setLinearVelocity(body.getLinearVelocity() / (1.0f + h * drag));
    if (angularDrag > 0) w /= (1.0f + h * angularDrag);
    body.setAngularVelocity(w);
}

// --- after a substep -------------------------------------------------------------------------------------------

void World::sweepContinuous(BodyRec& b) {
    btRigidBody& body = *b.body;
    const btTransform& now = body.getWorldTransform();
    const btVector3 from = b.preTransform(b.geomCenter);
    const btVector3 to = now(b.geomCenter);
    const btVector3 motion = to - from;
    // Short moves are left to ordinary contacts. With minHalfExtent 0.4 the sweep starts beyond
    // 0.2 m of motion and uses a sphere of radius 0.32 m, smaller than the body so that surfaces
    // it already rests on are less likely to stop it.
    const float threshold = 0.5f * b.minHalfExtent;
    if (motion.length2() <= threshold * threshold) return;
    const float radius = 0.8f * b.minHalfExtent;
    SweepSink sink;
    sink.world = this;
    sink.me = &body;
    sink.motion = motion;
    castThrough(*dynamics_, from, to, radius, sink);
    if (!sink.found) return;
    // Stop where the sphere touches: the contact solver takes it from there next substep.
    const btVector3 stop = from + motion * sink.best.fraction;
    btTransform fixed = now;
    // Only the origin shifts; rotation and velocity stay. For a path from x = 0 to x = 2 with a
    // hit at fraction 0.25, stop is at 0.5 and the body moves back by 1.5.
    fixed.setOrigin(now.getOrigin() + (stop - to));
    body.setWorldTransform(fixed);
    body.setInterpolationWorldTransform(fixed);
    if (b.inWorld) dynamics_->updateSingleAabb(&body);
}

void World::guardBody(BodyRec& b) {
    btRigidBody& body = *b.body;
    const btTransform& tf = body.getWorldTransform();
    const bool ok = finite(tf.getOrigin()) && finite(body.getLinearVelocity()) && finite(body.getAngularVelocity()) &&
                    std::isfinite(tf.getRotation().w());
    if (ok) {
        const float maxW = b.rb->maxAngularVelocity();
        const btVector3 w = body.getAngularVelocity();
        // Scaling the whole vector keeps the spin axis. With a limit of 7, a spin of (6, 8, 0),
        // length 10, becomes (4.2, 5.6, 0). A negative limit switches the clamp off.
        if (maxW >= 0 && w.length2() > maxW * maxW) body.setAngularVelocity(w * (maxW / w.length()));
        return;
    }
    ++nanEvents_;
    // Each event is counted in nanEvents_, but a body logs only its first, so one that keeps
    // breaking does not flood the log.
    if (!b.nanWarned) {
        Log::Error("physics: body '{}' reached a non-finite state; restored to its last good pose at rest",
                   b.rb->gameObject().name);
        b.nanWarned = true;
    }
    // preTransform was recorded just before this substep, so at most one substep of motion is
    // lost.
    body.setWorldTransform(b.preTransform);
    body.setInterpolationWorldTransform(b.preTransform);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.clearForces();
    // Forced, because setActivationState() does not leave DISABLE_SIMULATION, the state Bullet
    // gives a body whose bounds overflowed.
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0);
    if (b.inWorld) dynamics_->updateSingleAabb(&body);
    for (WheelRec* w : b.wheels) w->omega = 0;
}

// Velocity of the object's body at world point p, zero for anything without a body. With pre set
// it uses the values recorded before the substep, since by the time contacts are read the solver
// has already taken the impact out of the current ones. The user index tells which record type the
// user pointer holds, so the two must be set together.
btVector3 World::velocityAt(const btCollisionObject* obj, const btVector3& p, bool pre) const {
    const BodyRec* b = nullptr;
    switch (static_cast<ObjectKind>(obj->getUserIndex())) {
    case ObjectKind::Body: b = static_cast<const BodyRec*>(obj->getUserPointer()); break;
    case ObjectKind::Collider: {
        auto* r = static_cast<const ColliderRec*>(obj->getUserPointer());
        b = r ? r->body : nullptr;
        break;
    }
    default: break;
    }
    if (b == nullptr || !b->body) return btVector3(0, 0, 0);
    // Linear velocity plus spin times arm from the centre of mass. With preV (0, 0, 10), preW (0,
    // 2, 0) and a point 1 m along +x, the result is (0, 0, 8).
    if (pre) return b->preV + b->preW.cross(p - b->preTransform.getOrigin());
    return b->body->getVelocityInLocalPoint(p - b->body->getCenterOfMassPosition());
}

void World::collectContacts() {
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int count = m->getNumContacts();
        if (count == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (!pairAllowed(o0, o1)) continue;
        const bool trigger = !o0->hasContactResponse() || !o1->hasContactResponse();
        // Bullet keeps points for shapes that are close but still apart. Solid pairs count up to a
        // 1 cm gap, so a resting contact does not flicker; a trigger needs real contact or
        // overlap.
        const float threshold = trigger ? 0.0f : 0.01f;
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& cp = m->getContactPoint(j);
            if (cp.getDistance() > threshold) continue;
            ColliderRec* c0 = colliderOf(o0, cp.m_index0);
            ColliderRec* c1 = colliderOf(o1, cp.m_index1);
            if (c0 == nullptr || c1 == nullptr || c0 == c1) continue;
            PairObservation ob;
            ob.trigger = trigger;
            // The lower id becomes a, whichever body Bullet lists first, so a pair has the same
            // key in every step. Ids 7 and 3 give a = 3, b = 7 and the key (3 << 32) | 7.
            const bool firstIs0 = c0->id < c1->id;
            ob.a = firstIs0 ? c0 : c1;
            ob.b = firstIs0 ? c1 : c0;
            ob.key = (static_cast<uint64_t>(ob.a->id) << 32) | ob.b->id;
            const btCollisionObject* oa = firstIs0 ? o0 : o1;
            const btCollisionObject* obj = firstIs0 ? o1 : o0;
            // m_normalWorldOnB points from body 1 toward body 0.
            ob.point = firstIs0 ? cp.getPositionWorldOnA() : cp.getPositionWorldOnB();
            ob.normalOnA = firstIs0 ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            ob.distance = cp.getDistance();
            ob.impulse = cp.getAppliedImpulse();
            ob.relVelBA = velocityAt(obj, ob.point, true) - velocityAt(oa, ob.point, true);
            observations_.push_back(ob);
        }
    }
}

// --- the step ----------------------------------------------------------------------------------------------------

void World::step(float dt) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative steps.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    flush();
    ++fixedSteps_;
    const int n = std::clamp(settings.substeps, 1, 8);
    const float h = dt / static_cast<float>(n);
    substepH_ = h;
    syncFromTransforms(dt);
    // The sync may have marked parts, wheels or colliders dirty, and those changes have to be in
    // the world before the first substep.
    if (pending_) flush();
    observations_.clear();
    dynamics_->getSolverInfo().m_numIterations = std::clamp(settings.solverIterations, 1, 100);

    for (int k = 0; k < n; ++k) {
        // Fraction of the kinematic path reached at the end of this substep: 0.25, 0.5, 0.75 and 1
        // for four substeps, so the last one lands on the target.
        const float t = static_cast<float>(k + 1) / static_cast<float>(n);
        for (auto& br : bodies_) {
            BodyRec& b = *br;
            if (b.removed || !b.body || !b.inWorld) continue;
            btRigidBody& body = *b.body;
            if (b.rb->isKinematic()) {
                if (b.hasKinematicTarget) {
                    btTransform tf;
                    tf.setOrigin(b.kinematicFrom.getOrigin().lerp(b.kinematicTo.getOrigin(), t));
                    tf.setRotation(b.kinematicFrom.getRotation().slerp(b.kinematicTo.getRotation(), t));
                    body.setWorldTransform(tf);
                    dynamics_->updateSingleAabb(&body);
                }
            } else {
                applyAccumulated(b);
            }
            // Recorded after the drag and before Bullet moves anything. guardBody(),
            // sweepContinuous() and velocityAt() rely on these three values belonging to the
            // current substep.
            b.preV = body.getLinearVelocity();
            b.preW = body.getAngularVelocity();
            b.preTransform = body.getWorldTransform();
            if (!b.followers.empty()) {
                btTransform shift = btTransform::getIdentity();
                shift.setOrigin(-b.comOffset);
                // localToBody is relative to the Transform's frame, so the centre of mass offset
                // is taken out of the body's pose first. Followers therefore stand where the body
                // was at the start of the substep.
                const btTransform frame = body.getWorldTransform() * shift;
                for (ColliderRec* f : b.followers)
                    if (f->object) {
                        f->object->setWorldTransform(frame * f->localToBody);
                        dynamics_->updateSingleAabb(f->object.get());
                    }
            }
        }
        // With zero as the maximum number of substeps, Bullet advances by exactly h and carries no
        // leftover time between calls.
        dynamics_->stepSimulation(h, 0, h);
        for (auto& br : bodies_) {
            BodyRec& b = *br;
            if (b.removed || !b.body || !b.inWorld || b.rb->isKinematic()) continue;
            // (Bullet takes a body whose bounds overflowed out of the simulation: check those too.)
            if (!b.body->isActive() && b.body->getActivationState() != DISABLE_SIMULATION) continue;
            guardBody(b);  // first: a sweep must never start from a broken pose
            if (b.rb->collisionDetectionMode() != CollisionDetectionMode::Discrete && !b.parts.empty() &&
                b.rb->detectCollisions())
                sweepContinuous(b);
        }
        // Collected inside the loop, so a touch that lasts a single substep is still reported.
        collectContacts();
    }
    for (auto& br : bodies_) {
        BodyRec& b = *br;
        // writeBack() reads this flag to tell a kinematic body that was moved from one that stood
        // still, so it must be set before the target is cleared.
        b.movedThisStep = b.hasKinematicTarget;
        b.hasKinematicTarget = false;
        b.force = b.torque = b.angularAccel = btVector3(0, 0, 0);
    }
    writeBack();

    // Merge the step's observations into one record per collider pair, in key order.
    std::sort(observations_.begin(), observations_.end(),
              [](const PairObservation& x, const PairObservation& y) { return x.key < y.key; });
    current_.clear();
    // Equal keys are neighbours after the sort, so each run becomes one PairState. current_ comes
    // out in ascending key order too, which the merge in deliver() depends on.
    for (size_t i = 0; i < observations_.size();) {
        const PairObservation& first = observations_[i];
        PairState ps;
        ps.key = first.key;
        ps.a = first.a;
        ps.b = first.b;
        ps.trigger = first.trigger;
        ps.relVelBA = first.relVelBA;
        size_t j = i;
        for (; j < observations_.size() && observations_[j].key == first.key; ++j) {
            const PairObservation& o = observations_[j];
            // Impulses add up over all points and substeps, including points beyond kMaxContacts
            // whose details are not stored.
            ps.impulseOnA += o.normalOnA * o.impulse;
            if (ps.contactCount < Collision::kMaxContacts) {
                const auto c = static_cast<size_t>(ps.contactCount++);
                ps.points[c] = o.point;
                ps.normals[c] = o.normalOnA;
                ps.distances[c] = o.distance;
            }
        }
        current_.push_back(ps);
        i = j;
    }
}

void World::writeBack() {
    for (auto& br : bodies_) {
        BodyRec& b = *br;
        if (b.removed || !b.body || !b.inWorld) continue;
        // A sleeping body, or a kinematic one that was not moved, is where its Transform says:
        // leave the Transform (and everything below it) untouched.
        if (b.rb->isKinematic() ? !b.movedThisStep : !b.body->isActive()) continue;
        const btTransform& tf = b.body->getWorldTransform();
        const btQuaternion q = tf.getRotation();
        const btVector3 pos = tf.getOrigin() - tf.getBasis() * b.comOffset;
        Transform& t = b.rb->transform();
        t.SetPositionAndRotation(toLap(pos), toLap(q).normalized());
        // Taken after the write, here and for the children below, whose versions change with the
        // parent. Otherwise the next sync would take the step's own result for a teleport.
        b.writtenVersion = t.version();
        for (ColliderRec* p : b.parts) p->transformVersion = p->collider->transform().version();
        for (ColliderRec* p : b.followers) p->transformVersion = p->collider->transform().version();
        for (WheelRec* w : b.wheels) w->transformVersion = w->wc->transform().version();
    }
}

// --- events ------------------------------------------------------------------------------------------------------

namespace {

// The objects a side's events go to: the collider's object, and its rigidbody's object when different.
template <typename F>
void forTargets(ColliderRec& side, F&& f) {
    if (side.removed || side.collider == nullptr) return;
    GameObject& own = side.collider->gameObject();
    GameObject* bodyObject = (side.body && side.body->rb) ? &side.body->rb->gameObject() : nullptr;
    f(own);
    // The first call may have run a handler that removed the collider, so the flag is read again
    // before the body's object is told.
    if (bodyObject != nullptr && bodyObject != &own && !side.removed) f(*bodyObject);
}

// PairState is stored from a's side, so b gets velocity, impulse and normals with the sign turned:
// an impulse of (0, 5, 0) on a reads (0, -5, 0) for b. Points and separations are the same for
// both.
void fillCollision(Collision& c, const PairState& p, bool forA) {
    ColliderRec& self = forA ? *p.a : *p.b;
    ColliderRec& other = forA ? *p.b : *p.a;
    const float sign = forA ? 1.0f : -1.0f;
    c = Collision{};
    c.relativeVelocity = toLap(p.relVelBA * sign);
    c.impulse = toLap(p.impulseOnA * sign);
    c.collider = other.collider;
    c.rigidbody = other.body ? other.body->rb : nullptr;
    c.gameObject = &other.collider->gameObject();
    c.transform = &other.collider->transform();
    c.contactCount = p.contactCount;
    for (int i = 0; i < p.contactCount; ++i) {
        ContactPoint& cp = c.contactBuffer[static_cast<size_t>(i)];
        cp.point = toLap(p.points[static_cast<size_t>(i)]);
        cp.normal = toLap(p.normals[static_cast<size_t>(i)] * sign);
        cp.separation = p.distances[static_cast<size_t>(i)];
        cp.thisCollider = self.collider;
        cp.otherCollider = other.collider;
    }
}

}  // namespace

// Compares this step's pairs with the previous step's and calls the handlers. Handlers may remove
// colliders, so the removed flags are read again before each call, and the records must stay
// allocated until delivery ends. Run it once after each step(): a second run would find current_
// empty and report exits for pairs still touching.
void World::deliver() {
    delivering_ = true;
    auto enter = [](const PairState& p) {
        if (p.a->removed || p.b->removed) return;
        if (p.trigger) {
            forTargets(*p.a, [&](GameObject& go) {
                go.ForEachBehaviour([&](Behaviour& beh) {
                    if (!p.b->removed && !p.a->removed) beh.OnTriggerEnter(*p.b->collider);
                });
            });
            forTargets(*p.b, [&](GameObject& go) {
                go.ForEachBehaviour([&](Behaviour& beh) {
                    if (!p.a->removed && !p.b->removed) beh.OnTriggerEnter(*p.a->collider);
                });
            });
            return;
        }
        Collision c;
        for (int side = 0; side < 2; ++side) {
            ColliderRec& self = side == 0 ? *p.a : *p.b;
            forTargets(self, [&](GameObject& go) {
                go.ForEachBehaviour([&](Behaviour& beh) {
                    if (p.a->removed || p.b->removed) return;
                    // Filled anew for each behaviour, so nothing one handler leaves in c reaches
                    // the next.
                    fillCollision(c, p, side == 0);
                    beh.OnCollisionEnter(c);
                });
            });
        }
    };
    auto exit = [](const PairState& p) {
        // Only triggers report an exit; a solid contact ends silently, and so does a pair with a
        // removed collider.
        if (!p.trigger || p.a->removed || p.b->removed) return;
        forTargets(*p.a, [&](GameObject& go) {
            go.ForEachBehaviour([&](Behaviour& beh) {
                if (!p.b->removed && !p.a->removed) beh.OnTriggerExit(*p.b->collider);
            });
        });
        forTargets(*p.b, [&](GameObject& go) {
            go.ForEachBehaviour([&](Behaviour& beh) {
                if (!p.a->removed && !p.b->removed) beh.OnTriggerExit(*p.a->collider);
            });
        });
    };
    size_t i = 0, j = 0;
    // Walks two lists sorted by key. With previous keys 3 and 5 and current keys 5 and 8, pair 3
    // exits, pair 5 gets no event because it is in both, and pair 8 enters.
    while (i < current_.size() || j < previous_.size()) {
        if (j >= previous_.size() || (i < current_.size() && current_[i].key < previous_[j].key)) {
            enter(current_[i++]);
        } else if (i >= current_.size() || previous_[j].key < current_[i].key) {
            exit(previous_[j++]);
        } else {
            ++i;
            ++j;
        }
    }
    delivering_ = false;
    previous_.swap(current_);
    current_.clear();
    // Records removed by handlers wait for the next flush().
    if (removedPending_) pending_ = true;
}

}  // namespace lap::physics_detail
