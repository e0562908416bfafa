// Scene queries: rays, sphere sweeps and overlaps with layer masks and trigger handling.
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/World.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace lap::physics_detail {

namespace {

constexpr float kMaxQueryDistance = 1.0e6f;

struct QueryFilter {
    const World* world = nullptr;
    int mask = ~0;
    bool triggers = true;
    // Object level: cheap rejection before the narrow phase.
    bool acceptObject(const btCollisionObject* o) const {
        switch (static_cast<ObjectKind>(o->getUserIndex())) {
        case ObjectKind::Collider: {
            auto* r = static_cast<const ColliderRec*>(o->getUserPointer());
            if (r == nullptr || r->removed || r->collider == nullptr) return false;
            if (r->collider->isTrigger() && !triggers) return false;
            return ((mask >> r->collider->gameObject().layer) & 1) != 0;
        }
        case ObjectKind::Body: {
            auto* b = static_cast<const BodyRec*>(o->getUserPointer());
            return b != nullptr && !b->removed && !b->parts.empty();
        }
        default: return false;
        }
    }
    // Collider level (a body's parts may sit on different layers).
    ColliderRec* acceptHit(const btCollisionObject* o, int index) const {
        ColliderRec* c = world->colliderOf(o, index);
        if (c == nullptr || c->collider == nullptr) return nullptr;
        if (c->collider->isTrigger() && !triggers) return nullptr;
        if (((mask >> c->collider->gameObject().layer) & 1) == 0) return nullptr;
        return c;
    }
};

struct ClosestRay final : btCollisionWorld::RayResultCallback {
    QueryFilter filter;
    btVector3 normal{0, 0, 0};
    ColliderRec* collider = nullptr;
    int triangle = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.acceptObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* c = filter.acceptHit(r.m_collisionObject, index);
        if (c == nullptr || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        collider = c;
        triangle = (static_cast<ObjectKind>(r.m_collisionObject->getUserIndex()) == ObjectKind::Collider) ? index : -1;
        return r.m_hitFraction;
    }
};

struct RawHit {
    float fraction;
    btVector3 normal;
    ColliderRec* collider;
    int triangle;
};

struct AllRay final : btCollisionWorld::RayResultCallback {
    QueryFilter filter;
    std::vector<RawHit>* out = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.acceptObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* c = filter.acceptHit(r.m_collisionObject, index);
        if (c == nullptr) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        const int tri = (static_cast<ObjectKind>(r.m_collisionObject->getUserIndex()) == ObjectKind::Collider) ? index : -1;
        out->push_back({r.m_hitFraction, n, c, tri});
        return m_closestHitFraction;  // keep looking: every hit matters
    }
};

struct ClosestSweep final : btCollisionWorld::ConvexResultCallback {
    QueryFilter filter;
    btVector3 point{0, 0, 0}, normal{0, 0, 0};
    ColliderRec* collider = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.acceptObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction <= 0.0f) return m_closestHitFraction;  // overlapping at the start: not reported
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* c = filter.acceptHit(r.m_hitCollisionObject, index);
        if (c == nullptr || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        point = r.m_hitPointLocal;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        collider = c;
        return r.m_hitFraction;
    }
};

struct Overlaps final : btCollisionWorld::ContactResultCallback {
    QueryFilter filter;
    const btCollisionObject* probe = nullptr;
    std::vector<Collider*>* out = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != probe && filter.acceptObject(o);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0) return 0;
        const bool firstIsProbe = w0->getCollisionObject() == probe;
        const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
        if (ColliderRec* c = filter.acceptHit(other, firstIsProbe ? index1 : index0)) out->push_back(c->collider);
        return 0;
    }
};

void fillHit(RaycastHit& hit, ColliderRec& c, const btVector3& point, const btVector3& normal, float distance, int triangle) {
    hit.point = toLap(point);
    btVector3 n = normal;
    if (n.length2() > 1e-12f) n.normalize();
    hit.normal = toLap(n);
    hit.distance = distance;
    hit.collider = c.collider;
    hit.rigidbody = c.body ? c.body->rb : nullptr;
    hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &c.collider->transform();
    hit.triangleIndex = triangle;
}

bool prepareRay(const Vector3& origin, const Vector3& dir, float maxDistance, btVector3& from, btVector3& to, float& length) {
    if (!origin.isFinite() || !dir.isFinite() || std::isnan(maxDistance) || maxDistance <= 0) return false;
    const Vector3 d = dir.normalized();
    if (d.sqrMagnitude() == 0) return false;
    length = std::min(maxDistance, kMaxQueryDistance);
    from = toBt(origin);
    to = toBt(origin + d * length);
    return true;
}

}  // namespace

bool World::raycast(const Vector3& origin, const Vector3& dir, float maxDistance, int mask, QueryTriggerInteraction q,
                    RaycastHit* out) {
    flush();
    btVector3 from, to;
    float length;
    if (!prepareRay(origin, dir, maxDistance, from, to, length)) return false;
    ClosestRay cb;
    cb.filter = {this, mask, q == QueryTriggerInteraction::Collide ||
                                 (q == QueryTriggerInteraction::UseGlobal && settings.queriesHitTriggers)};
    dynamics_->rayTest(from, to, cb);
    if (cb.collider == nullptr) return false;
    if (out) fillHit(*out, *cb.collider, from.lerp(to, cb.m_closestHitFraction), cb.normal, cb.m_closestHitFraction * length, cb.triangle);
    return true;
}

int World::raycastAll(const Vector3& origin, const Vector3& dir, float maxDistance, int mask, QueryTriggerInteraction q,
                      std::span<RaycastHit> out, std::vector<RaycastHit>* all) {
    flush();
    btVector3 from, to;
    float length;
    if (!prepareRay(origin, dir, maxDistance, from, to, length)) return 0;
    static thread_local std::vector<RawHit> raw;
    raw.clear();
    AllRay cb;
    cb.filter = {this, mask, q == QueryTriggerInteraction::Collide ||
                                 (q == QueryTriggerInteraction::UseGlobal && settings.queriesHitTriggers)};
    cb.out = &raw;
    dynamics_->rayTest(from, to, cb);
    // One hit per collider (its nearest), nearest first; ties by creation order.
    std::sort(raw.begin(), raw.end(), [](const RawHit& a, const RawHit& b) {
        if (a.collider->id != b.collider->id) return a.collider->id < b.collider->id;
        return a.fraction < b.fraction;
    });
    raw.erase(std::unique(raw.begin(), raw.end(), [](const RawHit& a, const RawHit& b) { return a.collider == b.collider; }),
              raw.end());
    std::sort(raw.begin(), raw.end(), [](const RawHit& a, const RawHit& b) {
        if (a.fraction != b.fraction) return a.fraction < b.fraction;
        return a.collider->id < b.collider->id;
    });
    int count = 0;
    for (const RawHit& h : raw) {
        RaycastHit hit;
        fillHit(hit, *h.collider, from.lerp(to, h.fraction), h.normal, h.fraction * length, h.triangle);
        if (all) all->push_back(hit);
        if (static_cast<size_t>(count) < out.size()) out[static_cast<size_t>(count)] = hit;
        ++count;
    }
    return all ? count : std::min(count, static_cast<int>(out.size()));
}

bool World::sphereCast(const Vector3& origin, float radius, const Vector3& dir, float maxDistance, int mask,
                       QueryTriggerInteraction q, RaycastHit* out) {
    flush();
    btVector3 from, to;
    float length;
    if (!prepareRay(origin, dir, maxDistance, from, to, length)) return false;
    if (!(radius > 0) || !std::isfinite(radius)) return false;
    btSphereShape sphere(radius);
    btTransform a = btTransform::getIdentity(), b = btTransform::getIdentity();
    a.setOrigin(from);
    b.setOrigin(to);
    ClosestSweep cb;
    cb.filter = {this, mask, q == QueryTriggerInteraction::Collide ||
                                 (q == QueryTriggerInteraction::UseGlobal && settings.queriesHitTriggers)};
    dynamics_->convexSweepTest(&sphere, a, b, cb, 0.0f);
    if (cb.collider == nullptr) return false;
    if (out) fillHit(*out, *cb.collider, cb.point, cb.normal, cb.m_closestHitFraction * length, -1);
    return true;
}

void World::overlapSphere(const Vector3& center, float radius, int mask, QueryTriggerInteraction q,
                          std::vector<Collider*>& out) {
    flush();
    if (!center.isFinite() || !(radius > 0) || !std::isfinite(radius)) return;
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    btTransform tf = btTransform::getIdentity();
    tf.setOrigin(toBt(center));
    probe.setWorldTransform(tf);
    Overlaps cb;
    cb.filter = {this, mask, q == QueryTriggerInteraction::Collide ||
                                 (q == QueryTriggerInteraction::UseGlobal && settings.queriesHitTriggers)};
    cb.probe = &probe;
    const size_t first = out.size();
    cb.out = &out;
    dynamics_->contactTest(&probe, cb);
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), [](Collider* a, Collider* b) {
        return a->rec_->id < b->rec_->id;
    });
    out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(first), out.end()), out.end());
}

namespace {

// World pose of a collider's shape: its own object, or its place in its body's compound.
bool shapePose(const ColliderRec& r, btTransform& tf, const btCollisionObject*& obj) {
    if (!r.shape.shape) return false;
    if (r.object && r.inWorld) {
        tf = r.object->getWorldTransform();
        obj = r.object.get();
        return true;
    }
    if (r.body && r.body->body && r.childIndex >= 0) {
        btTransform shift = btTransform::getIdentity();
        shift.setOrigin(-r.body->comOffset);
        tf = r.body->body->getWorldTransform() * shift * r.localToBody;
        obj = r.body->body.get();
        return true;
    }
    return false;
}

}  // namespace

bool World::colliderRaycast(const Collider& c, const Vector3& origin, const Vector3& dir, float maxDistance,
                            RaycastHit& out) {
    flush();
    ColliderRec* r = c.rec_;
    if (r == nullptr) return false;
    btVector3 from, to;
    float length;
    if (!prepareRay(origin, dir, maxDistance, from, to, length)) return false;
    btTransform tf;
    const btCollisionObject* obj = nullptr;
    if (!shapePose(*r, tf, obj)) return false;
    btTransform a = btTransform::getIdentity(), b = btTransform::getIdentity();
    a.setOrigin(from);
    b.setOrigin(to);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    btCollisionObjectWrapper wrap(nullptr, r->shape.shape.get(), obj, tf, -1, -1);
    btCollisionWorld::rayTestSingleInternal(a, b, &wrap, cb);
    if (!cb.hasHit()) return false;
    fillHit(out, *r, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * length, -1);
    return true;
}

Bounds World::colliderBounds(const Collider& c) {
    flush();
    ColliderRec* r = c.rec_;
    btTransform tf;
    const btCollisionObject* obj = nullptr;
    if (r == nullptr || !shapePose(*r, tf, obj)) return Bounds(c.transform().position(), Vector3{});
    btVector3 mn, mx;
    r->shape.shape->getAabb(tf, mn, mx);
    return Bounds::FromMinMax(toLap(mn), toLap(mx));
}

}  // namespace lap::physics_detail
