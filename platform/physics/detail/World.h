#pragma once
// The physics world behind PhysicsWorld: Bullet objects, the records of every registered collider,
// rigidbody and wheel, the step, the contact bookkeeping and the queries. Only platform/physics
// sources include this header (it pulls in Bullet).
#include "platform/core/Mesh.h"
#include "platform/core/Quaternion.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/WheelFrictionCurve.h"
#include "platform/physics/WheelHit.h"
#include "platform/physics/detail/GroundQuery.h"
#include "platform/physics/detail/MeshCache.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct btTriangleInfoMap;

namespace lap {
class Collider;
class Rigidbody;
class WheelCollider;
class Transform;
class Component;
}  // namespace lap

namespace lap::physics_detail {

inline btVector3 toBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 toLap(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion toLap(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

struct BodyRec;
struct CarSolve;  // one car's substep in the wheel solve (Wheels.cpp)

// What a Bullet collision object's user pointer leads to.
enum class ObjectKind : int { None = 0, Collider = 1, Body = 2 };

// A built collision shape and the data it references.
struct ShapeData {
    std::unique_ptr<btCollisionShape> shape;
    // Triangle meshes keep their vertex and index copies alive here.
    std::vector<float> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::unique_ptr<btTriangleInfoMap> edgeInfo;
    std::unique_ptr<StoredBvh> storedBvh;  // the BVH when it was read from the mesh cache
    float volume = 0.0f;       // m^3, for mass distribution
    btVector3 centroid{0, 0, 0};  // in the shape's own frame
};

class World;

struct ColliderRec {
    World* world = nullptr;
    Collider* collider = nullptr;
    uint32_t id = 0;  // creation order, for reproducible pair ordering
    bool removed = false;
    bool dirty = true;         // placement (static / part / trigger) must be redone
    bool shapeDirty = true;    // shape parameters changed
    bool warned = false;       // a bad-shape warning was logged
    BodyRec* body = nullptr;   // attached body (solid part of its compound, or a trigger following it)
    ShapeData shape;
    Vector3 builtScale{1, 1, 1};
    // Static colliders and triggers are their own collision object.
    std::unique_ptr<btCollisionObject> object;
    bool inWorld = false;
    int childIndex = -1;       // index in the body's compound when a solid part
    btTransform localToBody = btTransform::getIdentity();  // part or follower pose in the body's COM frame
    uint64_t transformVersion = 0;
    btTransform worldTransform() const;
};

struct WheelRec;

// A collider's Transform and the record's transformVersion when last looked at (the step's check
// for static colliders that moved).
struct ColliderWatch {
    const Transform* transform = nullptr;
    uint64_t version = 0;
    ColliderRec* rec = nullptr;
};

struct BodyRec {
    World* world = nullptr;
    Rigidbody* rb = nullptr;
    uint32_t id = 0;
    bool removed = false;
    bool shapeDirty = true;    // parts changed: compound and mass properties are rebuilt
    bool massDirty = true;     // mass, inertia or centre of mass changed
    bool nanWarned = false;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> fallback;  // used when the body has no solid collider
    bool inWorld = false;
    std::vector<ColliderRec*> parts;      // solid colliders, by id
    std::vector<ColliderRec*> followers;  // triggers riding on the body
    std::vector<WheelRec*> wheels;
    // Body frame: the Transform's rotation, origin at the centre of mass. comOffset is the vector from
    // the Transform's position to the centre of mass, in the rotated (unscaled) frame.
    btVector3 comOffset{0, 0, 0};
    btVector3 autoCom{0, 0, 0};           // volume-weighted centroid of the parts (same frame)
    btVector3 autoInertia{1, 1, 1};       // diagonal, about autoCom
    btVector3 geomCenter{0, 0, 0};        // centre of the parts' bounds, in the body frame
    float minHalfExtent = 0.25f;
    uint64_t writtenVersion = 0;          // Transform::version() after our last write-back
    // Accumulated for the next fixed step.
    btVector3 force{0, 0, 0}, torque{0, 0, 0}, angularAccel{0, 0, 0};
    // Kinematic target for the next step.
    bool hasKinematicTarget = false;
    bool movedThisStep = false;  // a kinematic body moved in the last step
    btTransform kinematicFrom = btTransform::getIdentity();
    btTransform kinematicTo = btTransform::getIdentity();
    // State at the start of the current substep (relative velocities, sweeps, NaN recovery).
    btVector3 preV{0, 0, 0}, preW{0, 0, 0};
    btTransform preTransform = btTransform::getIdentity();
    bool isDynamic() const;
};

struct WheelRec {
    World* world = nullptr;
    WheelCollider* wc = nullptr;
    uint32_t id = 0;
    bool removed = false;
    bool dirty = true;          // body attachment or geometry must be redone
    bool warnedNoBody = false;
    bool nanWarned = false;
    bool tuningWarned = false;
    BodyRec* body = nullptr;
    std::unique_ptr<btSphereShape> sphere;
    float sphereRadius = 0.0f;
    uint64_t transformVersion = 0;
    // Geometry in the body's COM frame.
    btVector3 hardpoint{0, 0, 0}, down{0, -1, 0}, forward{0, 0, 1}, right{1, 0, 0};
    float sprungMass = 0.0f;
    // Spin and suspension state.
    float omega = 0.0f;         // rad/s
    float theta = 0.0f;         // spin angle, rad in [0, 2pi)
    float compression = 0.0f;   // m, last cast
    float visualCompression = 0.0f;
    bool grounded = false;
    WheelHit hit{};
    // Inputs last seen, to wake a sleeping car when they change.
    float lastMotor = 0.0f, lastBrake = 0.0f, lastSteer = 0.0f;
    // Per-substep scratch of the solver.
    btVector3 point{0, 0, 0}, applyAt{0, 0, 0}, f{0, 0, 0}, s{0, 0, 0}, n{0, 1, 0};
    float load = 0.0f, limitX = 0.0f, limitY = 0.0f;
    float lambdaX = 0.0f, lambdaY = 0.0f, lambdaB = 0.0f;
    float kC = 0.0f, kF = 0.0f, kS = 0.0f, inertia = 1.0f;  // chassis, tread (chassis + wheel), sideways
    float lagBeta = 0.0f;       // the sideways slip the curve saw last substep (relaxation)
    float antiLockSlip = -1.0f; // this substep's anti-lock slip; < 0: the brake acts plainly
    float drive = 0.0f;         // rad/s the motor torque added to the spin this substep
    float tractionSlip = 0.0f;  // this substep's traction-control slip, signed like the drive; 0: off
    // The curve's peak slips for the anti-lock and the traction control: they depend only on the
    // wheel's forward curve, ceiling and share, so they are worked out again only when those change.
    struct PeakSlipCache {
        WheelFrictionCurve curve{};
        float ceiling = -1.0f, fraction = -1.0f, slip = 0.0f;
    };
    PeakSlipCache antiLockPeak, tractionPeak;
    btRigidBody* ground = nullptr;
    btVector3 groundVelocity{0, 0, 0};
    GroundCache groundCache;    // the static scenery around the wheel's cast
    btVector3 linearImpulse{0, 0, 0}, angularImpulse{0, 0, 0};  // applied to the chassis this substep
};

// One observed contact between two colliders during a step (a before b by id).
struct PairObservation {
    uint64_t key = 0;
    ColliderRec* a = nullptr;
    ColliderRec* b = nullptr;
    bool trigger = false;
    btVector3 point{0, 0, 0};      // on a
    btVector3 normalOnA{0, 0, 0};  // from b toward a
    float distance = 0.0f;
    float impulse = 0.0f;
    btVector3 relVelBA{0, 0, 0};   // v_b - v_a at the point before the substep
};

// One touching (or overlapping) collider pair of a step, with what a Collision reports.
struct PairState {
    uint64_t key = 0;
    ColliderRec* a = nullptr;
    ColliderRec* b = nullptr;
    bool trigger = false;
    btVector3 relVelBA{0, 0, 0};
    btVector3 impulseOnA{0, 0, 0};
    int contactCount = 0;
    std::array<btVector3, Collision::kMaxContacts> points{};
    std::array<btVector3, Collision::kMaxContacts> normals{};
    std::array<float, Collision::kMaxContacts> distances{};
};

class World {
public:
    World(PhysicsWorld& owner, const PhysicsSettings& settings);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    PhysicsSettings settings;

    // --- registration (components) ------------------------------------------------------------
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void colliderChanged(Collider& c, bool shapeChanged);
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    void bodyMassChanged(Rigidbody& rb);
    void bodyFlagsChanged(Rigidbody& rb);
    void addWheel(WheelCollider& w);
    void removeWheel(WheelCollider& w);
    void wheelChanged(WheelCollider& w);
    void wheelInputChanged(WheelCollider& w);
    // Builds whatever is pending (shapes, bodies, wheels); cheap when nothing is.
    void flush();

    // --- body access (Rigidbody) --------------------------------------------------------------
    btRigidBody* bulletBody(Rigidbody& rb);  // flushes; null when not in a world
    void setBodyPose(BodyRec& b, const Vector3& position, const Quaternion& rotation);
    Vector3 bodyPosition(const BodyRec& b) const;
    Quaternion bodyRotation(const BodyRec& b) const;

    // --- step ----------------------------------------------------------------------------------
    void step(float dt);
    void deliver();
    void preTick(float h);

    // --- queries -------------------------------------------------------------------------------
    bool raycast(const Vector3& origin, const Vector3& dir, float maxDistance, int mask, QueryTriggerInteraction q,
                 RaycastHit* out);
    int raycastAll(const Vector3& origin, const Vector3& dir, float maxDistance, int mask, QueryTriggerInteraction q,
                   std::span<RaycastHit> out, std::vector<RaycastHit>* all);
    bool sphereCast(const Vector3& origin, float radius, const Vector3& dir, float maxDistance, int mask,
                    QueryTriggerInteraction q, RaycastHit* out);
    void overlapSphere(const Vector3& center, float radius, int mask, QueryTriggerInteraction q,
                       std::vector<Collider*>& out);
    bool colliderRaycast(const Collider& c, const Vector3& origin, const Vector3& dir, float maxDistance,
                         RaycastHit& out);
    Bounds colliderBounds(const Collider& c);

    // --- filtering -------------------------------------------------------------------------------
    bool layersCollide(int a, int b) const {
        if (a < 0 || a > 31 || b < 0 || b > 31) return true;
        return (layerMasks_[a] >> b) & 1u;
    }
    void setLayersCollide(int a, int b, bool collide);
    // Whether two collision objects may touch (layer matrix, same body, static pairs, kinematic rules).
    bool pairAllowed(const btCollisionObject* a, const btCollisionObject* b) const;
    // The part of pairAllowed that never changes for two objects (broadphase filter).
    bool pairMayEverTouch(const btCollisionObject* a, const btCollisionObject* b) const;
    // The collider a collision object and a shape index (compound child) stand for.
    ColliderRec* colliderOf(const btCollisionObject* obj, int childIndex) const;
    int layerOf(const btCollisionObject* obj) const;

    uint64_t stateHash() const;
    PhysicsStats stats() const;
    void setGravity(const Vector3& g);

    btDiscreteDynamicsWorld& dynamics() { return *dynamics_; }
    // Version of the static scenery: changes whenever an object is placed, rebuilt, moved while
    // static, or removed, so that the wheels' ground caches (which point at scenery objects) are
    // never used past a change.
    uint64_t sceneryVersion() const { return sceneryVersion_; }

private:
    // The registered rigidbody nearest above a component (its own object first), or null.
    static BodyRec* registeredBodyAbove(const Component& c);
    void placeCollider(ColliderRec& r);
    void unplaceCollider(ColliderRec& r);
    bool buildShape(ColliderRec& r, bool forBody);
    void rebuildBody(BodyRec& b);
    void updateMassProperties(BodyRec& b);
    void refreshWheel(WheelRec& w);
    void computeSprungMasses(BodyRec& b);
    void resolveAttachments();
    void syncFromTransforms(float dt);
    void followStatic(ColliderRec& r);  // a static collider whose Transform changed
    void writeBack();
    void applyAccumulated(BodyRec& b);
    void sweepContinuous(BodyRec& b);
    void guardBody(BodyRec& b);
    void collectContacts();
    // The wheel solve of one substep (Wheels.cpp): every wheel of a car is cast first; cars on
    // static ground are then solved up to kSolveBatch at a time, their rows in step.
    static constexpr int kSolveBatch = 4;
    void castWheels(BodyRec& b, float h);
    void castWheel(WheelRec& w, const btTransform& bodyTf, float h);
    void solveCars(CarSolve* cars, int count, float h);
    void prepareCar(CarSolve& car, float h);
    void finishCar(CarSolve& car, float h);
    // Every solid object that is not static scenery, for the wheels (rebuilt once per version).
    std::span<const btCollisionObject* const> movers();
    void publishWheel(WheelRec& w, float h);
    void purgePairs(const ColliderRec* r);
    void freeRemoved();
    btTransform colliderWorldTransform(const ColliderRec& r) const;
    btVector3 velocityAt(const btCollisionObject* obj, const btVector3& p, bool pre) const;

    [[maybe_unused]] PhysicsWorld& owner_;  // the system this world belongs to
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;

    std::vector<std::unique_ptr<ColliderRec>> colliders_;
    std::vector<ColliderWatch> watch_;  // every collider not removed, in colliders_ order
    bool watchStale_ = true;            // colliders came or went
    std::vector<std::unique_ptr<BodyRec>> bodies_;
    std::vector<std::unique_ptr<WheelRec>> wheels_;
    uint32_t nextId_ = 1;
    bool pending_ = true;          // something is dirty
    bool reattach_ = true;         // bodies came or went: colliders and wheels re-resolve their body
    bool removedPending_ = false;  // removed records await freeing
    std::array<uint32_t, 32> layerMasks_{};

    std::vector<PairObservation> observations_;
    std::vector<PairState> current_, previous_;
    bool delivering_ = false;
    uint64_t fixedSteps_ = 0;
    int nanEvents_ = 0;
    float substepH_ = 0.01f;
    uint64_t sceneryVersion_ = 1;
    uint64_t moversVersion_ = 0;
    std::vector<const btCollisionObject*> movers_;
};

}  // namespace lap::physics_detail
