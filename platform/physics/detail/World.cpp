// Registration of colliders, rigidbodies and wheels, shape building and the pending-work flush.
#include "platform/physics/detail/World.h"

#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <LinearMath/btConvexHull.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lap::physics_detail {

namespace {

// Floor for scaled box sizes and for sphere and capsule radii, so a collider squashed to nothing
// still gets a shape with some volume: a box 2 wide under a scale of 0 ends with a half extent of
// 0.0005.
constexpr float kMinSize = 0.001f;
constexpr float kSleepLinear = 0.1f;   // m/s
constexpr float kSleepAngular = 0.1f;  // rad/s
// Limit handed to the hull builder for convex mesh colliders. When that builder fails or returns
// fewer than four vertices, buildShape adds the raw mesh points instead, and the limit does not
// apply to them.
constexpr int kMaxHullPoints = 24;

// Contact-added hook for every pair: smooths contacts on internal triangle-mesh edges and combines
// the two colliders' materials. Bullet calls it through a global, so it finds the world from the
// objects' user pointers.
bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int partId0, int index0,
                  const btCollisionObjectWrapper* w1, int partId1, int index1) {
    // Bullet's edge adjustment expects the triangle as its first object and returns at once when
    // that object is something else. Either side of the pair may be the mesh, so it runs in both
    // orders, and the order that does not fit changes nothing.
    btAdjustInternalEdgeContacts(cp, w1, w0, partId1, index1);
    btAdjustInternalEdgeContacts(cp, w0, w1, partId0, index0);
    const btCollisionObject* o0 = w0->getCollisionObject();
    const btCollisionObject* o1 = w1->getCollisionObject();
    // Finds the material behind one side of the contact. Null means the side has no live collider
    // or its collider has no material; the code below then uses the default material for that
    // side.
    auto materialOf = [](const btCollisionObject* o, int index) -> const PhysicMaterial* {
        const auto kind = static_cast<ObjectKind>(o->getUserIndex());
        if (kind == ObjectKind::Collider) {
            auto* r = static_cast<ColliderRec*>(o->getUserPointer());
            return (r && !r->removed && r->collider) ? r->collider->material().get() : nullptr;
        }
        if (kind == ObjectKind::Body) {
            auto* b = static_cast<BodyRec*>(o->getUserPointer());
            if (b == nullptr || b->removed) return nullptr;
            // For a body the index is the number of the compound child. rebuildBody keeps the
            // parts in child order, so the same number picks the collider, and two parts of one
            // body can have different materials.
            if (index >= 0 && index < static_cast<int>(b->parts.size()) && !b->parts[static_cast<size_t>(index)]->removed)
                return b->parts[static_cast<size_t>(index)]->collider->material().get();
            // An index outside the parts, such as -1, falls back to the first part.
            return b->parts.empty() || b->parts[0]->removed ? nullptr : b->parts[0]->collider->material().get();
        }
        return nullptr;
    };
    static const PhysicMaterial kDefault;
    const PhysicMaterial* m0 = materialOf(o0, index0);
    const PhysicMaterial* m1 = materialOf(o1, index1);
    if (m0 == nullptr) m0 = &kDefault;
    if (m1 == nullptr) m1 = &kDefault;
    // Overwrites what Bullet combined from the two objects' own values, so the friction of 0.6 and
    // restitution of 0 set on bodies and collider objects do not decide this contact.
    cp.m_combinedFriction = PhysicMaterial::Combine(m0->dynamicFriction, m0->frictionCombine, m1->dynamicFriction,
                                                    m1->frictionCombine);
    cp.m_combinedRestitution =
        PhysicMaterial::Combine(m0->bounciness, m0->bounceCombine, m1->bounciness, m1->bounceCombine);
    return true;
}

// Narrowphase gate. Bullet asks it again for existing overlapping pairs, so a changed layer mask
// or body flag takes effect here without objects being added again.
class LayerDispatcher final : public btCollisionDispatcher {
public:
    LayerDispatcher(btCollisionConfiguration* c, const World& w) : btCollisionDispatcher(c), world_(w) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        // Bullet's own test comes first; it rejects, for instance, pairs in which neither object
        // is active, before the records and layers are looked up.
        return btCollisionDispatcher::needsCollision(a, b) && world_.pairAllowed(a, b);
    }

private:
    const World& world_;
};

// Broadphase gate, asked when two bounding boxes begin to overlap. A pair refused here is not
// stored and does not reach LayerDispatcher, so it may refuse only on grounds that hold for as
// long as both objects stay in the world.
class PairFilter final : public btOverlapFilterCallback {
public:
    explicit PairFilter(const World& w) : world_(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // A collision world stores the collision object itself as the proxy's client object, which
        // is what makes this cast valid.
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        return world_.pairMayEverTouch(a, b);
    }

private:
    const World& world_;
};

// Mirrored transforms have negative scale components, while shape sizes must be positive. The
// signs are dropped here, so shapes, the scale comparison in placeCollider and custom centres of
// mass all use magnitudes.
Vector3 absScale(const Transform& t) {
    const Vector3 s = t.lossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

float maxComponent(const Vector3& v) { return std::max(v.x, std::max(v.y, v.z)); }

// The inertia of a solid box of half extents h and mass m, about its centre.
btVector3 boxInertia(const btVector3& h, float m) {
    // The inputs are half extents, so 4 * h * h is the square of a full side. With mass 12 and
    // half extents of 1 each, x, y and z are 4 and the inertia is 8 about each axis.
    const float x = 4 * h.x() * h.x(), y = 4 * h.y() * h.y(), z = 4 * h.z() * h.z();
    return btVector3(m / 12 * (y + z), m / 12 * (x + z), m / 12 * (x + y));
}

}  // namespace

// A removed body counts as not dynamic, because removeBody clears rb.
bool BodyRec::isDynamic() const { return rb != nullptr && !rb->isKinematic(); }

// --- construction ----------------------------------------------------------------------------------

World::World(PhysicsWorld& owner, const PhysicsSettings& s) : settings(s), owner_(owner) {
    // All 32 bits are set in each mask, so layers collide until setLayersCollide clears their
    // bits.
    layerMasks_.fill(0xffffffffu);
    // Bullet's default pools hold 4096 contact manifolds and 4096 pair algorithms, laid out and
    // touched when the world is made (some 4 MiB); a race has a few dozen of each. Past a pool
    // Bullet allocates the rest one by one, so a bigger scene still works.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 256;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    // From here each object takes raw pointers to the ones built before it, so the order of
    // creation matters, and dynamics_, which uses the others, must be the first to go in the
    // destructor.
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<LayerDispatcher>(config_.get(), *this);
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    filter_ = std::make_unique<PairFilter>(*this);
    // The pair cache keeps only the raw pointer, so the filter has to live as long as the
    // broadphase does.
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    dynamics_->setGravity(toBt(settings.gravity));
    // A step then refreshes the bounding boxes of active objects only. Code that moves a sleeping
    // body itself must call updateSingleAabb, as setBodyPose and updateMassProperties do.
    dynamics_->setForceUpdateAllAabbs(false);
    btContactSolverInfo& info = dynamics_->getSolverInfo();
    info.m_numIterations = std::clamp(settings.solverIterations, 1, 100);
    info.m_splitImpulse = 1;
    // Penetrations deeper than 2 cm are corrected by split impulse, which moves the bodies apart
    // without adding to their velocities. Shallower ones are corrected through the ordinary
    // velocity solve.
    info.m_splitImpulsePenetrationThreshold = -0.02f;
    // The final true registers this as a pre-tick callback, so preTick runs before each internal
    // substep. The world pointer travels as the user info because the callback is a plain function
    // without captures.
    dynamics_->setInternalTickCallback(
        [](btDynamicsWorld* w, btScalar h) { static_cast<World*>(w->getWorldUserInfo())->preTick(h); }, this, true);
    // This pointer is one global for the whole process. Bullet calls it only for pairs in which an
    // object carries CF_CUSTOM_MATERIAL_CALLBACK, so placeCollider and rebuildBody both set that
    // flag.
    gContactAddedCallback = &contactAdded;
    observations_.reserve(256);
    current_.reserve(64);
    previous_.reserve(64);
}

World::~World() {
    // Detach every component first, so none keeps a pointer into freed records.
    for (auto& w : wheels_)
        if (!w->removed && w->wc) w->wc->rec_ = nullptr;
    // Collision objects leave the Bullet world while the records that own them still exist.
    for (auto& c : colliders_) {
        if (!c->removed && c->collider) c->collider->rec_ = nullptr;
        if (c->object && c->inWorld) dynamics_->removeCollisionObject(c->object.get());
    }
    for (auto& b : bodies_) {
        if (!b->removed && b->rb) b->rb->rec_ = nullptr;
        if (b->body && b->inWorld) dynamics_->removeRigidBody(b->body.get());
    }
    // The dynamics world goes before the records, whose objects it points to. Bodies are then
    // freed before colliders, because a body's compound refers to shapes owned by the collider
    // records.
    dynamics_.reset();
    wheels_.clear();
    bodies_.clear();
    colliders_.clear();
}

btTransform ColliderRec::worldTransform() const {
    if (object) return object->getWorldTransform();
    return btTransform::getIdentity();
}

// --- registration --------------------------------------------------------------------------------------

void World::addCollider(Collider& c) {
    // A collider that already has a record is left alone, so a repeated call is harmless. The
    // record is owned by colliders_ and the component holds a raw pointer to it; nothing enters
    // the Bullet world until flush places it.
    if (c.rec_ != nullptr) return;
    auto rec = std::make_unique<ColliderRec>();
    rec->world = this;
    rec->collider = &c;
    // Colliders, bodies and wheels draw from one rising counter. The ids serve as sort keys for a
    // body's parts and wheels, so that their order follows registration and not the order of
    // placement.
    rec->id = nextId_++;
    c.rec_ = rec.get();
    colliders_.push_back(std::move(rec));
    watchStale_ = true;
    pending_ = true;
}

// Takes a collider out of the Bullet world and off its body but keeps the record and its shape.
// flush relies on it before re-placing a dirty collider, and removeCollider before retiring one.
// Calling it on a collider that is not placed changes only the scenery version.
void World::unplaceCollider(ColliderRec& r) {
    // Makes the list cached by movers() stale, since an object may be about to leave the world.
    ++sceneryVersion_;
    if (r.object && r.inWorld) {
        dynamics_->removeCollisionObject(r.object.get());
        r.inWorld = false;
    }
    if (BodyRec* b = r.body) {
        auto drop = [&](std::vector<ColliderRec*>& v) {
            auto it = std::find(v.begin(), v.end(), &r);
            if (it != v.end()) v.erase(it);
        };
        const bool wasPart = r.childIndex >= 0;
        // Both lists are searched because the collider's trigger flag may have changed since it
        // was placed, so the flag cannot tell which list holds it.
        drop(b->parts);
        drop(b->followers);
        if (wasPart) {
            // The compound references this collider's shape: take the body out of the world and off
            // the compound now, before the shape can go.
            if (b->body && b->inWorld) {
                dynamics_->removeRigidBody(b->body.get());
                b->inWorld = false;
            }
            // The fallback sphere belongs to the body record, so the body still has a valid shape
            // after its compound is destroyed. The dirty flag set below makes flush build a new
            // compound from the remaining parts.
            if (b->body) b->body->setCollisionShape(b->fallback.get());
            b->compound.reset();
            b->shapeDirty = true;
        }
        r.childIndex = -1;
        r.body = nullptr;
    }
}

void World::removeCollider(Collider& c) {
    ColliderRec* r = c.rec_;
    if (r == nullptr) return;
    // Has to come before the record is marked and its collider pointer cleared, since it still
    // needs the record's links to the body and the Bullet world.
    unplaceCollider(*r);
    // Wheels standing on it must not report a collider that is going away.
    for (auto& w : wheels_)
        if (w->hit.collider == &c) {
            w->hit.collider = nullptr;
            w->grounded = false;
        }
    // The record is only marked here. Pair lists and observations may still point to it, so
    // freeRemoved deletes it later, once those entries are gone.
    r->removed = true;
    r->collider = nullptr;
    c.rec_ = nullptr;
    watchStale_ = true;  // its Transform may go with it
    removedPending_ = true;
    pending_ = true;
}

void World::colliderChanged(Collider& c, bool shapeChanged) {
    ColliderRec* r = c.rec_;
    if (r == nullptr) return;
    // dirty asks for a new placement, shapeDirty also for a new shape. A change of centre needs
    // only the first, because the centre goes into the pose and not into the shape.
    r->dirty = true;
    if (shapeChanged) r->shapeDirty = true;
    pending_ = true;
}

void World::addBody(Rigidbody& rb) {
    if (rb.rec_ != nullptr) return;
    auto rec = std::make_unique<BodyRec>();
    rec->world = this;
    rec->rb = &rb;
    rec->id = nextId_++;
    rec->fallback = std::make_unique<btSphereShape>(0.25f);
    rb.rec_ = rec.get();
    bodies_.push_back(std::move(rec));
    // Colliders and wheels below this Rigidbody may be attached to a higher one or to none. The
    // next flush runs resolveAttachments, which marks those whose nearest body has changed.
    reattach_ = true;
    pending_ = true;
}

// Detaches whatever hangs on the body and retires its record. Colliders and wheels keep their own
// records and are marked dirty, so the next flush attaches them to a body higher up or, for
// colliders, places them as static.
void World::removeBody(Rigidbody& rb) {
    BodyRec* b = rb.rec_;
    if (b == nullptr) return;
    ++sceneryVersion_;
    // Keep the motion for a later re-enable.
    if (b->body) {
        // rebuildBody starts from these two fields when a new record has no Bullet body yet.
        // Without a Bullet body here they keep the values they already have.
        rb.pendingVelocity_ = toLap(b->body->getLinearVelocity());
        rb.pendingAngularVelocity_ = toLap(b->body->getAngularVelocity());
    }
    if (b->body && b->inWorld) dynamics_->removeRigidBody(b->body.get());
    b->inWorld = false;
    // The compound is dropped at once because the parts are released below and their shapes may be
    // rebuilt or freed while this record still awaits deletion.
    if (b->body) b->body->setCollisionShape(b->fallback.get());
    b->compound.reset();
    for (ColliderRec* p : b->parts) {
        p->body = nullptr;
        p->childIndex = -1;
        p->dirty = true;
    }
    // Triggers have collision objects of their own in the world, unlike solid parts, so these must
    // be taken out one by one.
    for (ColliderRec* p : b->followers) {
        if (p->object && p->inWorld) {
            dynamics_->removeCollisionObject(p->object.get());
            p->inWorld = false;
        }
        p->body = nullptr;
        p->dirty = true;
    }
    for (WheelRec* w : b->wheels) {
        w->body = nullptr;
        w->dirty = true;
    }
    b->parts.clear();
    b->followers.clear();
    b->wheels.clear();
    b->removed = true;
    b->rb = nullptr;
    rb.rec_ = nullptr;
    removedPending_ = true;
    reattach_ = true;
    pending_ = true;
}

void World::bodyMassChanged(Rigidbody& rb) {
    if (BodyRec* b = rb.rec_) {
        // The light path: flush recomputes mass, inertia and centre of mass but keeps the compound
        // and the body's place in the world. If the shape is dirty as well, the full rebuild
        // covers both.
        b->massDirty = true;
        pending_ = true;
    }
}

void World::bodyFlagsChanged(Rigidbody& rb) {
    if (BodyRec* b = rb.rec_) {
        b->shapeDirty = true;  // re-added with the new flags
        pending_ = true;
    }
}

void World::addWheel(WheelCollider& w) {
    if (w.rec_ != nullptr) return;
    auto rec = std::make_unique<WheelRec>();
    rec->world = this;
    rec->wc = &w;
    rec->id = nextId_++;
    // Seeding these with the current inputs stops the first wheelInputChanged from treating values
    // set before registration as a change that should wake the body.
    rec->lastMotor = w.motorTorque();
    rec->lastBrake = w.brakeTorque();
    rec->lastSteer = w.steerAngle();
    // Room for the triangles around a wheel on the densest track meshes: no growth while racing.
    rec->groundCache.triangles.reserve(256);
    rec->groundCache.shapes.reserve(16);
    w.rec_ = rec.get();
    wheels_.push_back(std::move(rec));
    pending_ = true;
}

void World::removeWheel(WheelCollider& w) {
    WheelRec* r = w.rec_;
    if (r == nullptr) return;
    if (BodyRec* b = r->body) {
        // The wheel must leave the list before the masses are shared out again, so that the
        // remaining wheels carry the whole body between them.
        auto it = std::find(b->wheels.begin(), b->wheels.end(), r);
        if (it != b->wheels.end()) b->wheels.erase(it);
        computeSprungMasses(*b);
    }
    r->body = nullptr;
    r->removed = true;
    r->wc = nullptr;
    w.rec_ = nullptr;
    removedPending_ = true;
    pending_ = true;
}

void World::wheelChanged(WheelCollider& w) {
    if (WheelRec* r = w.rec_) {
        r->dirty = true;
        pending_ = true;
    }
}

void World::wheelInputChanged(WheelCollider& w) {
    WheelRec* r = w.rec_;
    if (r == nullptr) return;
    // Decides whether an input should wake a sleeping body. Motor torque counts when it differs
    // from the last call and is not zero, so letting go of the throttle does not wake the body.
    // Brake and steering count when they move by more than 1 and 0.01 since the last call.
    const bool wake = (w.motorTorque() != 0.0f && w.motorTorque() != r->lastMotor) ||
                      std::fabs(w.brakeTorque() - r->lastBrake) > 1.0f ||
                      std::fabs(w.steerAngle() - r->lastSteer) > 0.01f;
    r->lastMotor = w.motorTorque();
    r->lastBrake = w.brakeTorque();
    r->lastSteer = w.steerAngle();
    // Activation is forced, and only for a body that is asleep; an active one needs no call.
    if (wake && r->body && r->body->body && !r->body->body->isActive()) r->body->body->activate(true);
}

// --- shapes --------------------------------------------------------------------------------------------

bool World::buildShape(ColliderRec& r, bool forBody) {
    // Builds the shape into a local ShapeData and moves it into the record at the end, so a
    // failure leaves the record with an empty shape and not a half-built one. Scale is baked into
    // the sizes and vertices, since Bullet poses carry only rotation and position. forBody turns a
    // concave mesh into its hull.
    Collider& c = *r.collider;
    const Vector3 s = absScale(c.transform());
    ShapeData data;
    // Common exit for unusable colliders. The warning appears once per record, while the shape is
    // cleared on each failure, which is how placeCollider and rebuildBody recognise that there is
    // nothing to collide with.
    auto fail = [&](const char* why) {
        if (!r.warned) {
            Log::Warn("physics: collider on '{}' has no usable shape ({}); it collides with nothing",
                      c.gameObject().name, why);
            r.warned = true;
        }
        r.shape = ShapeData{};
        r.builtScale = s;
        return false;
    };
    switch (c.kind()) {
    case ColliderKind::Box: {
        const auto& box = static_cast<const BoxCollider&>(c);
        const btVector3 half(std::max(box.size().x * s.x, kMinSize) * 0.5f, std::max(box.size().y * s.y, kMinSize) * 0.5f,
                             std::max(box.size().z * s.z, kMinSize) * 0.5f);
        auto shape = std::make_unique<btBoxShape>(half);
        // A thin box keeps its size: the margin never exceeds a quarter of its thinnest half extent.
        shape->setMargin(std::min(0.04f, 0.25f * half[half.minAxis()]));
        data.volume = 8.0f * half.x() * half.y() * half.z();
        data.shape = std::move(shape);
        break;
    }
    case ColliderKind::Sphere: {
        const auto& sph = static_cast<const SphereCollider&>(c);
        // A sphere cannot be stretched, so the largest scale component wins: radius 0.5 under
        // scale (1, 2, 1) becomes 1.
        const float radius = std::max(sph.radius() * maxComponent(s), kMinSize);
        data.shape = std::make_unique<btSphereShape>(radius);
        data.volume = 4.0f / 3.0f * SIMD_PI * radius * radius * radius;
        break;
    }
    case ColliderKind::Capsule: {
        const auto& cap = static_cast<const CapsuleCollider&>(c);
        const int axis = cap.direction();
        const float axisScale = axis == 0 ? s.x : (axis == 1 ? s.y : s.z);
        // The radius follows the larger of the two scales across the capsule's axis, while the
        // height follows the scale along it.
        const float radialScale = axis == 0 ? std::max(s.y, s.z) : (axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
        const float radius = std::max(cap.radius() * radialScale, kMinSize);
        // Bullet measures a capsule by its cylinder without the caps. Height 2 and radius 0.5 give
        // a cylinder of 1; height 0.8 with the same radius would give -0.2 and is clamped to 0,
        // which leaves a sphere.
        const float cylinder = std::max(cap.height() * axisScale - 2.0f * radius, 0.0f);
        if (axis == 0)
            data.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
        else if (axis == 2)
            data.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
        else
            data.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
        data.volume = SIMD_PI * radius * radius * cylinder + 4.0f / 3.0f * SIMD_PI * radius * radius * radius;
        break;
    }
    case ColliderKind::Mesh: {
        const auto& mc = static_cast<const MeshCollider&>(c);
        const MeshPtr& mesh = mc.sharedMesh();
        if (!mesh) return fail("no mesh");
        if (mesh->positions.empty() || mesh->indices.size() < 3) return fail("empty mesh");
        if (!mesh->IsValid() || mesh->indices.size() % 3 != 0) return fail("invalid mesh");
        bool convex = mc.convex();
        // Bullet does not collide two triangle meshes with this shape type and gives it no usable
        // inertia, so a dynamic body gets the hull. Kinematic bodies and triggers arrive with
        // forBody false and keep the triangles.
        if (!convex && forBody) {
            if (!r.warned) {
                Log::Warn("physics: non-convex MeshCollider on '{}' under a moving rigidbody is used as its convex hull",
                          c.gameObject().name);
                r.warned = true;
            }
            convex = true;
        }
        if (convex) {
            // Reduce to at most kMaxHullPoints hull vertices.
            std::vector<btVector3> pts;
            pts.reserve(mesh->positions.size());
            for (const Vector3& p : mesh->positions) pts.emplace_back(p.x * s.x, p.y * s.y, p.z * s.z);
            HullDesc desc(QF_TRIANGLES, static_cast<unsigned>(pts.size()), pts.data());
            desc.mMaxVertices = kMaxHullPoints;
            HullLibrary lib;
            HullResult result;
            auto hull = std::make_unique<btConvexHullShape>();
            // Fewer than four vertices cannot enclose a volume, as with a flat mesh. The fallback
            // then adds each scaled mesh point, including those inside the hull.
            if (lib.CreateConvexHull(desc, result) == QE_OK && result.mNumOutputVertices >= 4) {
                for (unsigned i = 0; i < result.mNumOutputVertices; ++i) hull->addPoint(result.m_OutputVertices[static_cast<int>(i)], false);
            } else {
                for (const btVector3& p : pts) hull->addPoint(p, false);
            }
            lib.ReleaseResult(result);
            // The points were added with the bounds update switched off, which avoids a
            // recalculation per point, so the bounds must be computed once before getAabb is used.
            hull->recalcLocalAabb();
            btVector3 mn, mx;
            hull->getAabb(btTransform::getIdentity(), mn, mx);
            const btVector3 ext = mx - mn;
            if (!(ext.x() > kMinSize || ext.y() > kMinSize || ext.z() > kMinSize)) return fail("degenerate hull");
            // The hull is weighed by its bounding box, and its centroid is the middle of that box.
            // Both are approximations that feed the mass distribution in rebuildBody.
            data.volume = std::max(ext.x(), kMinSize) * std::max(ext.y(), kMinSize) * std::max(ext.z(), kMinSize);
            data.centroid = (mn + mx) * 0.5f;
            data.shape = std::move(hull);
        } else {
            // Bullet's mesh interface refers to vertex and index buffers without copying them, so
            // the scaled copies live in ShapeData next to the shape that reads them.
            data.vertices.reserve(mesh->positions.size() * 3);
            for (const Vector3& p : mesh->positions) {
                data.vertices.push_back(p.x * s.x);
                data.vertices.push_back(p.y * s.y);
                data.vertices.push_back(p.z * s.z);
            }
            data.indices.assign(mesh->indices.begin(), mesh->indices.end());
            btIndexedMesh im;
            im.m_numTriangles = static_cast<int>(data.indices.size() / 3);
            im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(data.indices.data());
            im.m_triangleIndexStride = 3 * sizeof(int);
            im.m_numVertices = static_cast<int>(mesh->positions.size());
            im.m_vertexBase = reinterpret_cast<const unsigned char*>(data.vertices.data());
            im.m_vertexStride = 3 * sizeof(float);
            im.m_indexType = PHY_INTEGER;
            im.m_vertexType = PHY_FLOAT;
            data.meshInterface = std::make_unique<btTriangleIndexVertexArray>();
            data.meshInterface->addIndexedMesh(im, PHY_INTEGER);
            // A thin margin: thicker ones round the triangle edges into bumps under sliding boxes.
            constexpr float kMeshMargin = 0.01f;
            data.edgeInfo = std::make_unique<btTriangleInfoMap>();
            // Big meshes (tracks) are built once per version of their geometry and read back after.
            const std::filesystem::path cacheDir = im.m_numTriangles >= kCachedMeshTriangles ? MeshCacheDir() : std::filesystem::path();
            // The margin takes part in the key along with vertices and indices. Since the vertices
            // are already scaled, the same mesh at two scales yields different geometry and is
            // looked up separately. Without a cache directory the key is not used.
            const uint64_t key = cacheDir.empty() ? 0 : MeshKey(data.vertices, data.indices, kMeshMargin);
            std::unique_ptr<btBvhTriangleMeshShape> bvh;
            if (!cacheDir.empty()) data.storedBvh = LoadMeshCache(cacheDir, key, im.m_numTriangles, *data.edgeInfo);
            if (data.storedBvh) {
                // The last false tells Bullet not to build a tree, and the stored one is set on
                // the next line. The shape does not take ownership of a tree given this way, so
                // storedBvh has to stay in ShapeData as long as the shape.
                bvh = std::make_unique<btBvhTriangleMeshShape>(data.meshInterface.get(), true, false);
                bvh->setOptimizedBvh(data.storedBvh->forShape());
                bvh->setMargin(kMeshMargin);
                bvh->setTriangleInfoMap(data.edgeInfo.get());
            } else {
                bvh = std::make_unique<btBvhTriangleMeshShape>(data.meshInterface.get(), true, true);
                bvh->setMargin(kMeshMargin);
                // Works out the angles between neighbouring triangles that
                // btAdjustInternalEdgeContacts needs and attaches the map to the shape. The branch
                // above reads the same map from the cache and therefore attaches it by hand.
                btGenerateInternalEdgeInfo(bvh.get(), data.edgeInfo.get());
                if (!cacheDir.empty()) SaveMeshCache(cacheDir, key, im.m_numTriangles, *bvh->getOptimizedBvh(), *data.edgeInfo);
            }
            data.volume = 0.0f;
            data.shape = std::move(bvh);
        }
        break;
    }
    }
    // Moving the vectors hands over their heap buffers, so the raw vertex and index pointers
    // inside the mesh interface remain valid.
    r.shape = std::move(data);
    r.builtScale = s;
    r.shapeDirty = false;
    return true;
}

// Pose of the shape in the world. The centre passes through the full transform, scale included,
// while the rotation is normalized because Bullet expects a pure rotation. A mesh has no centre of
// its own; its offset is in its vertices.
btTransform World::colliderWorldTransform(const ColliderRec& r) const {
    const Collider& c = *r.collider;
    const Transform& t = c.transform();
    Vector3 center{};
    switch (c.kind()) {
    case ColliderKind::Box: center = static_cast<const BoxCollider&>(c).center(); break;
    case ColliderKind::Sphere: center = static_cast<const SphereCollider&>(c).center(); break;
    case ColliderKind::Capsule: center = static_cast<const CapsuleCollider&>(c).center(); break;
    case ColliderKind::Mesh: break;
    }
    btTransform tf;
    tf.setOrigin(toBt(t.TransformPoint(center)));
    tf.setRotation(toBt(t.rotation().normalized()));
    return tf;
}

// --- placement ----------------------------------------------------------------------------------------

BodyRec* World::registeredBodyAbove(const Component& c) {
    // The search starts at the component's own object and stops at the nearest Rigidbody. If that
    // one has no record the result is null, even when a registered body sits higher up.
    for (const Transform* t = &c.transform(); t != nullptr; t = t->parent())
        if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>()) return rb->rec_;
    return nullptr;
}

void World::resolveAttachments() {
    // Nothing is moved here. Components whose nearest body differs from the recorded one are
    // marked dirty, and the later passes of flush do the actual work.
    for (auto& cr : colliders_) {
        if (cr->removed) continue;
        BodyRec* b = registeredBodyAbove(*cr->collider);
        if (b != cr->body) cr->dirty = true;
    }
    for (auto& wr : wheels_) {
        if (wr->removed) continue;
        BodyRec* b = registeredBodyAbove(*wr->wc);
        if (b != wr->body) wr->dirty = true;
    }
    reattach_ = false;
}

// Puts one collider into the world in one of three forms: a solid part of a body, a trigger that
// follows a body, or a static object. It must already have been unplaced, because it adds to the
// body's lists and to Bullet without checking for an earlier entry.
void World::placeCollider(ColliderRec& r) {
    Collider& c = *r.collider;
    BodyRec* b = registeredBodyAbove(c);
    const bool trigger = c.isTrigger();
    const bool forBody = b != nullptr && !trigger && !b->rb->isKinematic();
    const Vector3 s = absScale(c.transform());
    // The shape is reused unless it is flagged, missing or built for another scale. The last
    // condition catches a triangle mesh whose body has since become dynamic and which must now
    // turn into a hull.
    if (r.shapeDirty || !r.shape.shape || s.x != r.builtScale.x || s.y != r.builtScale.y || s.z != r.builtScale.z ||
        (forBody && r.shape.meshInterface)) {
        if (!buildShape(r, forBody)) {
            r.dirty = false;
            r.body = b;  // remember the attachment so a later re-resolve is quiet
            r.transformVersion = c.transform().version();
            return;
        }
    }
    const btTransform world = colliderWorldTransform(r);
    r.transformVersion = c.transform().version();
    if (b != nullptr) {
        // Pose in the body's transform frame (rotation frame, origin at the Transform's position).
        const Transform& bt = b->rb->transform();
        btTransform bodyFrame;
        bodyFrame.setOrigin(toBt(bt.position()));
        bodyFrame.setRotation(toBt(bt.rotation().normalized()));
        // With the scale already in the shape, this relative pose stays valid while the body
        // moves. It is measured from the Transform's position and not from the centre of mass, so
        // a change of mass does not touch it.
        r.localToBody = bodyFrame.inverse() * world;
        r.body = b;
        if (trigger) {
            b->followers.push_back(&r);
        } else {
            // Sorted insertion by id keeps the compound's child order the same however often
            // single colliders are removed and placed again.
            auto it = std::lower_bound(b->parts.begin(), b->parts.end(), &r,
                                       [](const ColliderRec* x, const ColliderRec* y) { return x->id < y->id; });
            b->parts.insert(it, &r);
            // A solid part gets no collision object here; it becomes a compound child when flush
            // reaches rebuildBody.
            b->shapeDirty = true;
        }
    }
    if (b == nullptr || trigger) {
        if (!r.object) r.object = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *r.object;
        o.setCollisionShape(r.shape.shape.get());
        o.setUserPointer(&r);
        o.setUserIndex(static_cast<int>(ObjectKind::Collider));
        int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        // Without contact response the trigger still produces overlaps but does not push anything.
        if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (b != nullptr)
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        else
            flags |= btCollisionObject::CF_STATIC_OBJECT;
        o.setCollisionFlags(flags);
        o.setFriction(0.6f);
        o.setRestitution(0.0f);
        if (b != nullptr) {
            // A Bullet body's origin is its centre of mass, so the shift by -comOffset leads back
            // to the Transform's frame first. With the body at y = 2, a comOffset of 0.5 and a
            // local y of 0.3, the trigger lands at 1.8. If the body is not built yet, the trigger
            // takes its own world pose and rebuildBody aligns it later.
            const btTransform frame = b->body ? b->body->getWorldTransform() : world;
            btTransform shift = btTransform::getIdentity();
            shift.setOrigin(-b->comOffset);
            o.setWorldTransform(b->body ? frame * shift * r.localToBody : world);
            // A riding trigger stays awake, since Bullet skips pairs in which both sides are
            // inactive. A static collider can sleep and is tested when an active object meets it.
            o.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            o.setWorldTransform(world);
            o.forceActivationState(ISLAND_SLEEPING);
        }
        o.setInterpolationWorldTransform(o.getWorldTransform());
        // Bullet's group masks are left wide open; PairFilter and LayerDispatcher do the real
        // filtering.
        dynamics_->addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        r.inWorld = true;
    }
    r.dirty = false;
}

// Rebuilds the compound and mass data of a body and adds it to the world again, keeping velocities
// and sleep state. The btRigidBody itself is created once and then reused, so pointers to it
// survive a rebuild. The order matters: out of the world, shape, mass, pose, flags, and back in.
void World::rebuildBody(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    btVector3 v = toBt(rb.pendingVelocity_), w = toBt(rb.pendingAngularVelocity_);
    bool wasSleeping = false;
    if (b.body) {
        // An existing body knows its current motion better than the pending values, which serve
        // only for its first build.
        v = b.body->getLinearVelocity();
        w = b.body->getAngularVelocity();
        wasSleeping = !b.body->isActive();
        if (b.inWorld) dynamics_->removeRigidBody(b.body.get());
        b.inWorld = false;
        b.body->setCollisionShape(b.fallback.get());
    }
    b.compound.reset();
    // Compound of the parts, laid out in the transform frame for now; updateMassProperties shifts
    // the children by the centre of mass.
    btVector3 mn(0, 0, 0), mx(0, 0, 0);
    bool any = false;
    std::vector<ColliderRec*> usable;
    usable.reserve(b.parts.size());
    for (ColliderRec* p : b.parts)
        if (p->shape.shape) usable.push_back(p);
    if (!usable.empty()) {
        // The bounding-box tree inside the compound is switched on only above eight parts; a
        // smaller compound tests its children one after another.
        b.compound = std::make_unique<btCompoundShape>(usable.size() > 8, static_cast<int>(usable.size()));
        int index = 0;
        for (ColliderRec* p : b.parts) {
            if (!p->shape.shape) {
                p->childIndex = -1;
                continue;
            }
            b.compound->addChildShape(p->localToBody, p->shape.shape.get());
            p->childIndex = index++;
            btVector3 cmn, cmx;
            p->shape.shape->getAabb(p->localToBody, cmn, cmx);
            if (!any) {
                mn = cmn;
                mx = cmx;
                any = true;
            } else {
                mn.setMin(cmn);
                mx.setMax(cmx);
            }
        }
        // Children of the compound are indexed by parts order; keep parts in that order for lookups.
        std::vector<ColliderRec*> ordered;
        ordered.reserve(b.parts.size());
        for (ColliderRec* p : b.parts)
            if (p->childIndex >= 0) ordered.push_back(p);
        for (ColliderRec* p : b.parts)
            if (p->childIndex < 0) ordered.push_back(p);
        // Afterwards parts[i] is compound child i for each usable part, with any others at the
        // end. contactAdded and colliderOf turn Bullet's child index into a collider on this
        // basis.
        b.parts.swap(ordered);
    }
    if (any) {
        // Still measured from the Transform here; updateMassProperties subtracts the centre of
        // mass offset from it.
        b.geomCenter = (mn + mx) * 0.5f;
        const btVector3 half = (mx - mn) * 0.5f;
        b.minHalfExtent = std::max(0.01f, half[half.minAxis()]);
    } else {
        b.geomCenter = btVector3(0, 0, 0);
        b.minHalfExtent = 0.25f;
    }
    // Mass properties from the parts: volume-weighted centroid and diagonal inertia about it, per
    // kilogram of the body's mass (updateMassProperties scales them).
    const float mass = 1.0f;
    float totalVolume = 0;
    btVector3 centroid(0, 0, 0);
    for (ColliderRec* p : b.parts) {
        if (p->childIndex < 0) continue;
        // The small floor gives a part without volume, such as a triangle mesh under a kinematic
        // body, a tiny weight and keeps the divisions below away from zero.
        const float vol = std::max(p->shape.volume, 1e-6f);
        totalVolume += vol;
        centroid += p->localToBody(p->shape.centroid) * vol;
    }
    if (totalVolume > 0) centroid /= totalVolume;
    b.autoCom = centroid;
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (totalVolume > 0) {
        for (ColliderRec* p : b.parts) {
            if (p->childIndex < 0) continue;
            // Each part gets its share by volume: volumes of 3 and 1 become 0.75 and 0.25 of one
            // kilogram.
            const float m = mass * std::max(p->shape.volume, 1e-6f) / totalVolume;
            btVector3 local(0, 0, 0);
            if (p->shape.shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                local = boxInertia(static_cast<btBoxShape*>(p->shape.shape.get())->getHalfExtentsWithMargin(), m);
            } else {
                p->shape.shape->calculateLocalInertia(m, local);
            }
            const btMatrix3x3& rot = p->localToBody.getBasis();
            btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
            // Turns the part's own inertia from its local axes into the body's axes before the
            // parts are added up.
            btMatrix3x3 rotated = rot * diag * rot.transpose();
            const btVector3 d = p->localToBody(p->shape.centroid) - centroid;
            const float d2 = d.length2();
            // Parallel axis theorem, for a part that sits at distance d from the common centroid.
            // With m = 0.25 and d = (2, 0, 0), d2 is 4 and the diagonal gains 0, 1 and 1: no extra
            // resistance about x, one unit about y and z.
            btMatrix3x3 parallel(m * (d2 - d.x() * d.x()), -m * d.x() * d.y(), -m * d.x() * d.z(), -m * d.y() * d.x(),
                                 m * (d2 - d.y() * d.y()), -m * d.y() * d.z(), -m * d.z() * d.x(), -m * d.z() * d.y(),
                                 m * (d2 - d.z() * d.z()));
            for (int i = 0; i < 3; ++i) tensor[i] += rotated[i] + parallel[i];
        }
        b.autoInertia = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
    } else {
        // Solid sphere of radius 0.25, matching the fallback shape: 0.4 * 1 * 0.0625 = 0.025 per
        // kilogram.
        const float i = 0.4f * mass * 0.25f * 0.25f;
        b.autoInertia = btVector3(i, i, i);
    }
    // Bullet reads a zero inertia as an axis that cannot turn, so each axis keeps a small minimum.
    b.autoInertia.setMax(btVector3(1e-4f, 1e-4f, 1e-4f));

    btCollisionShape* shape = b.compound ? static_cast<btCollisionShape*>(b.compound.get()) : b.fallback.get();
    if (!b.body) {
        // Mass and inertia of 1 are placeholders. updateMassProperties sets the real ones for a
        // dynamic body further down, and a kinematic body gets zero mass.
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape, btVector3(1, 1, 1));
        info.m_linearDamping = 0;
        info.m_angularDamping = 0;
        info.m_friction = 0.6f;
        info.m_restitution = 0;
        // Stricter than Bullet's 0.8 m/s and 1 rad/s: a car still rolling at walking pace must not freeze.
        info.m_linearSleepingThreshold = kSleepLinear;
        info.m_angularSleepingThreshold = kSleepAngular;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b);
        b.body->setUserIndex(static_cast<int>(ObjectKind::Body));
        b.body->setRestitution(0.0f);
        // First pose from the transform.
        b.comOffset = btVector3(0, 0, 0);
    }
    b.body->setCollisionShape(shape);
    b.shapeDirty = false;
    b.massDirty = true;
    // Children were laid out in the transform frame: shift them by the centre of mass now.
    b.comOffset = btVector3(0, 0, 0);
    updateMassProperties(b);
    // Pose from the transform (a rebuilt body keeps its place), velocities kept.
    const Transform& t = rb.transform();
    btTransform frame;
    frame.setRotation(toBt(t.rotation().normalized()));
    // The inverse of bodyPosition: a Transform at y = 1 with an offset of 0.5 and no rotation puts
    // the Bullet origin at 1.5.
    frame.setOrigin(toBt(t.position()) + frame.getBasis() * b.comOffset);
    b.body->setWorldTransform(frame);
    b.body->setInterpolationWorldTransform(frame);
    // Records which version of the Transform this pose came from.
    b.writtenVersion = t.version();

    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (rb.isKinematic()) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.body->setCollisionFlags(flags);
    if (rb.isKinematic()) {
        // Zero mass gives a kinematic body infinite resistance in the solver. updateMassProperties
        // skips such bodies, so it has to be set here.
        b.body->setMassProps(0, btVector3(0, 0, 0));
        b.body->setLinearVelocity(btVector3(0, 0, 0));
        b.body->setAngularVelocity(btVector3(0, 0, 0));
        b.body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        b.body->setLinearVelocity(v);
        b.body->setAngularVelocity(w);
        // A body that slept before the rebuild goes back to sleep, so replacing a part does not
        // stir a resting scene.
        b.body->forceActivationState(wasSleeping ? ISLAND_SLEEPING : ACTIVE_TAG);
        b.body->setDeactivationTime(0);
    }
    // Must be settled before addRigidBody, which gives the world's gravity to dynamic bodies that
    // lack this flag.
    int bflags = b.body->getFlags();
    if (rb.useGravity())
        bflags &= ~BT_DISABLE_WORLD_GRAVITY;
    else
        bflags |= BT_DISABLE_WORLD_GRAVITY;
    b.body->setFlags(bflags);
    const uint32_t c = static_cast<uint32_t>(rb.constraints());
    // A set constraint bit becomes a factor of 0 and blocks that axis: bits 2, 4 and 8 for moving
    // along x, y and z, bits 16, 32 and 64 for turning about them. A value of 80 is 16 + 64, so
    // the body turns only about y and moves freely.
    b.body->setLinearFactor(btVector3(c & 2u ? 0 : 1, c & 4u ? 0 : 1, c & 8u ? 0 : 1));
    b.body->setAngularFactor(btVector3(c & 16u ? 0 : 1, c & 32u ? 0 : 1, c & 64u ? 0 : 1));
    dynamics_->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.inWorld = true;
    if (!rb.useGravity()) b.body->setGravity(btVector3(0, 0, 0));
    // Triggers were placed against the old pose or before the body existed, so they are aligned
    // with the new one.
    for (ColliderRec* f : b.followers) {
        btTransform shift = btTransform::getIdentity();
        shift.setOrigin(-b.comOffset);
        if (f->object) f->object->setWorldTransform(frame * shift * f->localToBody);
    }
    // Wheel hardpoints are measured from the centre of mass, which may just have moved.
    for (WheelRec* wr : b.wheels) wr->dirty = true;
}

// Applies mass, inertia and centre of mass without rebuilding the compound. It works with the
// difference between the new and the current offset, so it serves both a fresh compound with
// offset 0 and a later change on a live body.
void World::updateMassProperties(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    const btVector3 s = toBt(absScale(rb.transform()));
    const btVector3 newOffset = rb.customCom_ ? toBt(rb.com_) * s : b.autoCom;
    const btVector3 delta = newOffset - b.comOffset;
    if (b.compound && delta != btVector3(0, 0, 0)) {
        for (ColliderRec* p : b.parts) {
            if (p->childIndex < 0) continue;
            btTransform child = p->localToBody;
            // Computed from localToBody and the full new offset, not by adding the difference to
            // the child's present pose, so repeated changes do not accumulate rounding errors.
            child.setOrigin(child.getOrigin() - newOffset);
            b.compound->updateChildTransform(p->childIndex, child, false);
        }
        b.compound->recalculateLocalAabb();
    }
    if (b.body && delta != btVector3(0, 0, 0)) {
        // Keep the Transform where it is: the centre of mass moves within the body instead.
        btTransform tf = b.body->getWorldTransform();
        // With an offset going from 0 to (0, -0.3, 0), the Bullet origin drops by 0.3 along the
        // body's own y axis, and origin minus rotated offset still gives the same Transform
        // position.
        tf.setOrigin(tf.getOrigin() + tf.getBasis() * delta);
        b.body->setWorldTransform(tf);
        b.body->setInterpolationWorldTransform(tf);
        b.body->setCenterOfMassTransform(tf);
        if (b.inWorld) dynamics_->updateSingleAabb(b.body.get());
    }
    b.comOffset = newOffset;
    b.geomCenter -= delta;
    if (b.body && !rb.isKinematic()) {
        // autoInertia is stored per kilogram, so 0.5 on a body of 1200 kg becomes 600. A custom
        // inertia is used as given and does not grow with the mass.
        const btVector3 inertia = rb.customInertia_ ? toBt(rb.inertia_) : b.autoInertia * rb.mass();
        b.body->setMassProps(rb.mass(), inertia);
        // The world-space tensor depends on both inertia and orientation, so it is refreshed as
        // soon as either has changed.
        b.body->updateInertiaTensor();
        if (!rb.useGravity()) b.body->setGravity(btVector3(0, 0, 0));
        else b.body->setGravity(dynamics_->getGravity());
    }
    b.massDirty = false;
    for (WheelRec* w : b.wheels) w->dirty = true;
}

// Shares the body's mass among its wheels so that the moments of the front and rear groups balance
// about the centre of mass. It reads the hardpoints, and refreshWheel runs it after each wheel, so
// the last refresh of a pass settles the shares.
void World::computeSprungMasses(BodyRec& b) {
    const size_t n = b.wheels.size();
    if (n == 0 || b.rb == nullptr) return;
    const float mass = b.rb->mass();
    float zmin = 1e30f, zmax = -1e30f;
    for (WheelRec* w : b.wheels) {
        zmin = std::min(zmin, w->hardpoint.z());
        zmax = std::max(zmax, w->hardpoint.z());
    }
    // Wheels within 5 cm of each other along z have no usable lever arm, and the division by zf -
    // zr would blow up; each then carries an equal share.
    if (zmax - zmin < 0.05f) {
        for (WheelRec* w : b.wheels) w->sprungMass = mass / static_cast<float>(n);
        return;
    }
    const float mid = 0.5f * (zmin + zmax);
    float zf = 0, zr = 0;
    int nf = 0, nr = 0;
    for (WheelRec* w : b.wheels) {
        // The foremost wheel lies above the midpoint and the rearmost below it, so both groups
        // have at least one member and the averages below do not divide by zero.
        if (w->hardpoint.z() > mid) {
            zf += w->hardpoint.z();
            ++nf;
        } else {
            zr += w->hardpoint.z();
            ++nr;
        }
    }
    zf /= static_cast<float>(nf);
    zr /= static_cast<float>(nr);
    // Moments about the centre of mass (z = 0 in the body frame) balance.
    const float front = std::clamp((0.0f - zr) / (zf - zr), 0.05f, 0.95f);
    for (WheelRec* w : b.wheels)
        w->sprungMass = w->hardpoint.z() > mid ? mass * front / static_cast<float>(nf) : mass * (1 - front) / static_cast<float>(nr);
}

// Brings a wheel's link to its body and its geometry up to date. flush calls it after the bodies
// are done, because hardpoint and sprung mass depend on the final centre of mass and mass.
void World::refreshWheel(WheelRec& w) {
    WheelCollider& wc = *w.wc;
    BodyRec* b = registeredBodyAbove(wc);
    if (b != w.body) {
        if (w.body) {
            auto it = std::find(w.body->wheels.begin(), w.body->wheels.end(), &w);
            if (it != w.body->wheels.end()) w.body->wheels.erase(it);
            // The body left behind redistributes its mass over the wheels it still has.
            computeSprungMasses(*w.body);
        }
        w.body = b;
        if (b) {
            auto it = std::lower_bound(b->wheels.begin(), b->wheels.end(), &w,
                                       [](const WheelRec* x, const WheelRec* y) { return x->id < y->id; });
            b->wheels.insert(it, &w);
        }
    }
    w.transformVersion = wc.transform().version();
    if (b == nullptr) {
        if (!w.warnedNoBody) {
            Log::Warn("physics: WheelCollider on '{}' has no Rigidbody above it; it does nothing", wc.gameObject().name);
            w.warnedNoBody = true;
        }
        // Without a body there is no frame to measure in, so the rest is skipped. The dirty flag
        // is cleared all the same, and resolveAttachments sets it again once a registered body
        // appears above.
        w.grounded = false;
        w.dirty = false;
        return;
    }
    const Transform& bt = b->rb->transform();
    const Transform& wt = wc.transform();
    const Quaternion inv = Quaternion::Inverse(bt.rotation().normalized());
    // World position of the centre of mass. Subtracting it makes the hardpoint relative to
    // Bullet's body origin, which computeSprungMasses relies on when it takes z = 0 as the balance
    // point.
    const Vector3 bodyOrigin = bt.position() + bt.rotation() * toLap(b->comOffset);
    w.hardpoint = toBt(inv * (wt.TransformPoint(wc.center()) - bodyOrigin));
    const Quaternion rel = inv * wt.rotation();
    w.down = toBt(rel * Vector3::down()).normalized();
    w.forward = toBt(rel * Vector3::forward()).normalized();
    w.right = toBt(rel * Vector3::right()).normalized();
    // The sphere is kept while the radius is unchanged, so a steering or mass update does not
    // allocate.
    if (!w.sphere || w.sphereRadius != wc.radius()) {
        w.sphere = std::make_unique<btSphereShape>(wc.radius());
        w.sphereRadius = wc.radius();
    }
    computeSprungMasses(*b);
    // Stability of the spring at the substep length: log once when outside the comfortable range.
    const float h = 0.02f / static_cast<float>(std::max(1, settings.substeps));
    const JointSpring& sp = wc.suspensionSpring();
    if (w.sprungMass > 0 && !w.tuningWarned) {
        // For a spring of 35000 on 300 kg with 4 substeps, h is 0.005, the natural frequency about
        // 10.8 and omegaH about 0.054. A damper of 4500 gives a ratio of about 0.69, so nothing is
        // logged. A spring of 0 gets a ratio of 0 and is logged.
        const float omegaH = std::sqrt(sp.spring / w.sprungMass) * h;
        const float zeta = sp.spring > 0 ? sp.damper / (2.0f * std::sqrt(sp.spring * w.sprungMass)) : 0.0f;
        if (omegaH >= 0.5f || zeta < 0.05f || zeta > 2.0f) {
            Log::Warn("physics: wheel '{}' spring {} N/m, damper {} N*s/m on {:.0f} kg is outside the stable range "
                      "(omega*h {:.2f}, damping ratio {:.2f})",
                      wc.gameObject().name, sp.spring, sp.damper, w.sprungMass, omegaH, zeta);
            w.tuningWarned = true;
        }
    }
    w.dirty = false;
}

// Deletes the records that the remove calls only marked. It does nothing while delivering_ is set,
// and removedPending_ then stays true so that a later call can finish the job.
void World::freeRemoved() {
    if (!removedPending_ || delivering_) return;
    auto isRemovedPair = [](const PairState& p) { return p.a->removed || p.b->removed; };
    // The pair lists are cleaned first because their tests read the records through raw pointers;
    // deleting the records earlier would leave those pointers dangling.
    std::erase_if(previous_, isRemovedPair);
    std::erase_if(current_, isRemovedPair);
    std::erase_if(observations_, [](const PairObservation& o) { return o.a->removed || o.b->removed; });
    std::erase_if(colliders_, [](const std::unique_ptr<ColliderRec>& r) { return r->removed; });
    std::erase_if(bodies_, [](const std::unique_ptr<BodyRec>& r) { return r->removed; });
    std::erase_if(wheels_, [](const std::unique_ptr<WheelRec>& r) { return r->removed; });
    removedPending_ = false;
}

// Carries out the changes collected since the last call; without any it returns at once. The
// passes build on each other: retire records, find attachments, unplace, place colliders, build
// bodies, then refresh wheels.
void World::flush() {
    if (!pending_) return;
    ++sceneryVersion_;
    freeRemoved();
    if (reattach_) resolveAttachments();
    // Bodies whose compound changes leave the world before any shape they reference is rebuilt.
    for (auto& cr : colliders_) {
        if (cr->removed || !cr->dirty) continue;
        unplaceCollider(*cr);
    }
    for (auto& br : bodies_) {
        // Covers bodies flagged by other means than a departing part, for example by
        // bodyFlagsChanged or by a rebuild that is still due.
        if (br->removed || !br->shapeDirty) continue;
        if (br->body && br->inWorld) {
            dynamics_->removeRigidBody(br->body.get());
            br->inWorld = false;
        }
        if (br->body) br->body->setCollisionShape(br->fallback.get());
        br->compound.reset();
    }
    for (auto& cr : colliders_) {
        if (cr->removed || !cr->dirty) continue;
        placeCollider(*cr);
    }
    for (auto& br : bodies_) {
        if (br->removed) continue;
        // A full rebuild also updates the mass, so the lighter call is needed only when the shape
        // is intact.
        if (br->shapeDirty || !br->body)
            rebuildBody(*br);
        else if (br->massDirty)
            updateMassProperties(*br);
    }
    for (auto& wr : wheels_) {
        if (wr->removed || !wr->dirty) continue;
        refreshWheel(*wr);
    }
    pending_ = false;
    // Re-placing may have flagged more work (a part's body); one more pass settles it.
    bool again = false;
    for (auto& br : bodies_)
        if (!br->removed && (br->shapeDirty || br->massDirty)) again = true;
    for (auto& wr : wheels_)
        if (!wr->removed && wr->dirty) again = true;
    if (again) {
        pending_ = true;
        for (auto& br : bodies_) {
            if (br->removed) continue;
            if (br->shapeDirty) rebuildBody(*br);
            else if (br->massDirty) updateMassProperties(*br);
        }
        for (auto& wr : wheels_)
            if (!wr->removed && wr->dirty) refreshWheel(*wr);
        pending_ = false;
    }
}

// Lists the objects that are not ground scenery and that do push back, leaving triggers out. The
// list is rebuilt only after sceneryVersion_ has moved, and the returned span is valid until that
// next rebuild.
std::span<const btCollisionObject* const> World::movers() {
    if (moversVersion_ == sceneryVersion_) return movers_;
    moversVersion_ = sceneryVersion_;
    movers_.clear();
    const btCollisionObjectArray& all = dynamics_->getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i)
        if (!isGroundScenery(all[i]) && all[i]->hasContactResponse()) movers_.push_back(all[i]);
    return movers_;
}

// --- filtering ----------------------------------------------------------------------------------------

void World::setLayersCollide(int a, int b, bool collide) {
    // Both masks are changed together so that the answer does not depend on the order of a pair.
    // For layers 3 and 8, bit 8 changes in mask 3 and bit 3 in mask 8. Layers must lie in 0 to 31,
    // the width of a mask.
    const uint32_t bitB = 1u << b, bitA = 1u << a;
    if (collide) {
        layerMasks_[static_cast<size_t>(a)] |= bitB;
        layerMasks_[static_cast<size_t>(b)] |= bitA;
    } else {
        layerMasks_[static_cast<size_t>(a)] &= ~bitB;
        layerMasks_[static_cast<size_t>(b)] &= ~bitA;
    }
}

namespace {

// What the two filters need to know about one object of a pair. It stays invalid for removed or
// unknown objects, and the filters then refuse the pair.
struct Side {
    const ColliderRec* collider = nullptr;  // for collider objects
    const BodyRec* body = nullptr;          // the body involved (own, or the one a trigger rides on)
    bool trigger = false;
    int layer = 0;
    bool valid = false;
};

Side sideOf(const btCollisionObject* o) {
    Side s;
    switch (static_cast<ObjectKind>(o->getUserIndex())) {
    case ObjectKind::Collider: {
        auto* r = static_cast<const ColliderRec*>(o->getUserPointer());
        if (r == nullptr || r->removed || r->collider == nullptr) return s;
        s.collider = r;
        // For a trigger on a body this is the body it rides on, which lets the filters exclude the
        // trigger from that body's own parts. For a static collider it is null.
        s.body = r->body;
        s.trigger = r->collider->isTrigger();
        s.layer = r->collider->gameObject().layer;
        s.valid = true;
        break;
    }
    case ObjectKind::Body: {
        auto* b = static_cast<const BodyRec*>(o->getUserPointer());
        // A body without a solid collider touches nothing (its placeholder shape only carries inertia).
        if (b == nullptr || b->removed || b->rb == nullptr || b->parts.empty()) return s;
        s.body = b;
        s.layer = b->rb->gameObject().layer;
        s.valid = true;
        break;
    }
    default: break;
    }
    return s;
}

}  // namespace

// Tests only what stays fixed while both objects remain in the world. Layers, detectCollisions and
// the kinematic state are left to pairAllowed, because a pair refused here would not be offered
// again when one of them changes.
bool World::pairMayEverTouch(const btCollisionObject* a, const btCollisionObject* b) const {
    const Side sa = sideOf(a), sb = sideOf(b);
    if (!sa.valid || !sb.valid) return false;
    if (sa.body == nullptr && sb.body == nullptr) return false;  // two static colliders
    if (sa.body != nullptr && sa.body == sb.body) return false;  // parts of one body
    return true;
}

// The full test, made before contacts are computed. It repeats the broadphase rules and then adds
// the settings that can change at run time.
bool World::pairAllowed(const btCollisionObject* a, const btCollisionObject* b) const {
    const Side sa = sideOf(a), sb = sideOf(b);
    if (!sa.valid || !sb.valid) return false;
    if (sa.body == nullptr && sb.body == nullptr) return false;
    if (sa.body != nullptr && sa.body == sb.body) return false;
    if (sa.body && !sa.body->rb->detectCollisions()) return false;
    if (sb.body && !sb.body->rb->detectCollisions()) return false;
    if (!layersCollide(sa.layer, sb.layer)) return false;
    // A trigger reports overlaps with kinematic bodies too, so it is accepted before the test
    // below, which demands at least one dynamic body.
    if (sa.trigger || sb.trigger) return true;
    return (sa.body && sa.body->isDynamic()) || (sb.body && sb.body->isDynamic());
}

// Maps a Bullet hit back to a collider record. A plain collider object ignores the child index;
// for a body it selects the part.
ColliderRec* World::colliderOf(const btCollisionObject* obj, int childIndex) const {
    switch (static_cast<ObjectKind>(obj->getUserIndex())) {
    case ObjectKind::Collider: {
        auto* r = static_cast<ColliderRec*>(obj->getUserPointer());
        return (r && !r->removed) ? r : nullptr;
    }
    case ObjectKind::Body: {
        auto* b = static_cast<BodyRec*>(obj->getUserPointer());
        if (b == nullptr || b->removed || b->parts.empty()) return nullptr;
        if (childIndex >= 0 && childIndex < static_cast<int>(b->parts.size())) {
            ColliderRec* p = b->parts[static_cast<size_t>(childIndex)];
            // The part must confirm the index itself, since parts can change before the compound
            // is rebuilt. If it does not match, or the index is -1, the first usable part answers
            // for the body.
            if (p->childIndex == childIndex && !p->removed) return p;
        }
        ColliderRec* first = b->parts.front();
        return first->removed || first->childIndex < 0 ? nullptr : first;
    }
    default: return nullptr;
    }
}

int World::layerOf(const btCollisionObject* obj) const { return sideOf(obj).layer; }

void World::setGravity(const Vector3& g) {
    settings.gravity = g;
    dynamics_->setGravity(toBt(g));
    // Repeats the exemption for bodies that do not use gravity, so their acceleration stays zero
    // whatever the world's value.
    for (auto& b : bodies_)
        if (!b->removed && b->body && b->rb && !b->rb->useGravity()) b->body->setGravity(btVector3(0, 0, 0));
}

// --- pose ---------------------------------------------------------------------------------------------------

void World::setBodyPose(BodyRec& b, const Vector3& position, const Quaternion& rotation) {
    // Converts a Transform pose to Bullet's pose about the centre of mass. It leaves velocity and
    // sleep state alone, and does nothing before the first flush has built the body.
    if (!b.body) return;
    btTransform tf;
    tf.setRotation(toBt(rotation.normalized()));
    tf.setOrigin(toBt(position) + tf.getBasis() * b.comOffset);
    b.body->setWorldTransform(tf);
    // The interpolation pose is set as well, so the jump is not taken for motion between two
    // steps.
    b.body->setInterpolationWorldTransform(tf);
    if (b.inWorld) dynamics_->updateSingleAabb(b.body.get());
}

Vector3 World::bodyPosition(const BodyRec& b) const {
    if (!b.body) return b.rb ? b.rb->transform().position() : Vector3{};
    const btTransform& tf = b.body->getWorldTransform();
    // Undoes the shift of setBodyPose: an origin at y = 1.5 with an offset of 0.5 gives 1 for an
    // upright body. The rotation needs no such correction.
    return toLap(tf.getOrigin() - tf.getBasis() * b.comOffset);
}

Quaternion World::bodyRotation(const BodyRec& b) const {
    if (!b.body) return b.rb ? b.rb->transform().rotation() : Quaternion{};
    return toLap(b.body->getWorldTransform().getRotation());
}

btRigidBody* World::bulletBody(Rigidbody& rb) {
    if (rb.rec_ == nullptr) return nullptr;
    // The Bullet body is created lazily, so outstanding work is done first; a freshly added
    // Rigidbody would otherwise yield null.
    flush();
    return rb.rec_ ? rb.rec_->body.get() : nullptr;
}

// --- inspection -------------------------------------------------------------------------------------------

uint64_t World::stateHash() const {
    // Folds the motion of bodies and wheels into one number for comparing two runs. Each byte is
    // mixed in by xor and multiply, so order matters: both runs must register their components in
    // the same sequence.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float f) {
        uint32_t bits;
        // Hashes the exact bit pattern, so the slightest rounding difference shows, and 0.0 and
        // -0.0 count as different.
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            h ^= (bits >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    auto mixV = [&](const btVector3& v) {
        mix(v.x());
        mix(v.y());
        mix(v.z());
    };
    for (const auto& b : bodies_) {
        // Bodies that no flush has built yet contribute nothing.
        if (b->removed || !b->body) continue;
        const btTransform& tf = b->body->getWorldTransform();
        mixV(tf.getOrigin());
        const btQuaternion q = tf.getRotation();
        mix(q.x());
        mix(q.y());
        mix(q.z());
        mix(q.w());
        mixV(b->body->getLinearVelocity());
        mixV(b->body->getAngularVelocity());
    }
    for (const auto& w : wheels_) {
        if (w->removed) continue;
        mix(w->omega);
        mix(w->compression);
    }
    return h;
}

PhysicsStats World::stats() const {
    PhysicsStats s;
    for (const auto& b : bodies_) {
        if (b->removed) continue;
        ++s.bodies;
        // Kinematic bodies are kept out of the sleeping count.
        if (b->body && !b->body->isActive() && !b->rb->isKinematic()) ++s.sleepingBodies;
    }
    for (const auto& c : colliders_)
        if (!c->removed && c->body == nullptr) ++s.staticColliders;
    for (const auto& w : wheels_)
        if (!w->removed) ++s.wheels;
    s.fixedSteps = fixedSteps_;
    s.nanEvents = nanEvents_;
    return s;
}

}  // namespace lap::physics_detail
