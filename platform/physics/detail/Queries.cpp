// Scene queries: rays, sphere sweeps and overlaps with layer masks and trigger handling.
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/Casts.h"
#include "platform/physics/detail/World.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace lap::physics_detail {

namespace {

// An infinite distance is accepted by prepareRay and cut to this, which keeps the ray's end point
// and the reported distances finite.
constexpr float kMaxQueryDistance = 1.0e6f;

// Decides in two stages what a query may return. acceptObject sees a whole Bullet object and can
// settle layer and trigger only for a collider with an object of its own. A body passes as soon as
// it has parts, and acceptHit then judges the part that was struck.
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
            // Moves the layer's bit down to bit 0. With mask = 6 (binary 110), layer 2 gives 1 and
            // passes, while layer 3 gives 0 and is refused.
            return ((mask >> r->collider->gameObject().layer) & 1) != 0;
        }
        case ObjectKind::Body: {
            auto* b = static_cast<const BodyRec*>(o->getUserPointer());
            return b != nullptr && !b->removed && !b->parts.empty();
        }
        // Objects of any other kind stay invisible to queries.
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

// The nearest hit on a collider the filter accepts.
struct ClosestSink final : CastSink {
    QueryFilter filter;
    CastHit best;
    ColliderRec* collider = nullptr;
    bool wants(const btCollisionObject* o) const override { return filter.acceptObject(o); }
    void report(const CastHit& h) override {
        // On equal fractions the hit reported first is kept.
        if (h.fraction >= limit) return;
        ColliderRec* c = filter.acceptHit(h.object, h.child);
        // The limit must not drop for a refused hit: a trigger or a part on a masked layer would
        // then hide the accepted collider behind it.
        if (c == nullptr) return;
        best = h;
        collider = c;
        limit = h.fraction;
    }
};

struct RawHit {
    float fraction;
    btVector3 normal;
    btVector3 point;
    ColliderRec* collider;
    int triangle;
};

// Every hit on an accepted collider.
struct AllSink final : CastSink {
    QueryFilter filter;
    std::vector<RawHit>* out = nullptr;
    bool wants(const btCollisionObject* o) const override { return filter.acceptObject(o); }
    void report(const CastHit& h) override {
        // The limit stays as it was, so the cast goes on along its whole length. One collider may
        // be added several times, for instance through several triangles of a mesh; raycastAll
        // thins the list afterwards.
        if (ColliderRec* c = filter.acceptHit(h.object, h.child)) out->push_back({h.fraction, h.normal, h.point, c, h.triangle});
    }
};

struct Overlaps final : btCollisionWorld::ContactResultCallback {
    QueryFilter filter;
    const btCollisionObject* probe = nullptr;
    std::vector<Collider*>* out = nullptr;
    // Replaces Bullet's own group and mask test, so the query's filter alone decides which objects
    // are tested against the probe.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != probe && filter.acceptObject(o);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet can also report points that are still a small gap apart. Those do not count as
        // overlap, while exact touching (distance 0) does.
        if (cp.getDistance() > 0) return 0;
        // The probe can be on either side of the pair, and the child index has to be taken from
        // the same side as the other object.
        const bool firstIsProbe = w0->getCollisionObject() == probe;
        const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
        // Several contact points with one collider add it several times; overlapSphere removes the
        // repeats.
        if (ColliderRec* c = filter.acceptHit(other, firstIsProbe ? index1 : index0)) out->push_back(c->collider);
        return 0;
    }
};

void fillHit(RaycastHit& hit, ColliderRec& c, const btVector3& point, const btVector3& normal, float distance, int triangle) {
    hit.point = toLap(point);
    btVector3 n = normal;
    // A normal of almost no length is passed on unchanged, since normalizing it would divide by
    // nearly zero.
    if (n.length2() > 1e-12f) n.normalize();
    hit.normal = toLap(n);
    hit.distance = distance;
    hit.collider = c.collider;
    hit.rigidbody = c.body ? c.body->rb : nullptr;
    // A hit on a part of a body reports the rigidbody's transform and not that of the collider
    // struck.
    hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &c.collider->transform();
    hit.triangleIndex = triangle;
}

bool prepareRay(const Vector3& origin, const Vector3& dir, float maxDistance, btVector3& from, btVector3& to, float& length) {
    // NaN needs its own test, because NaN <= 0 is false and would let it through.
    if (!origin.isFinite() || !dir.isFinite() || std::isnan(maxDistance) || maxDistance <= 0) return false;
    const Vector3 d = dir.normalized();
    if (d.sqrMagnitude() == 0) return false;
    // Callers turn a hit's fraction into metres with this shortened length and not with
    // maxDistance: at length = 50, a fraction of 0.2 is reported as 10.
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
    ClosestSink sink;
    // Collide includes triggers, UseGlobal leaves it to the world's setting, and any other value
    // excludes them.
    sink.filter = {this, mask, q == QueryTriggerInteraction::Collide ||
                                   (q == QueryTriggerInteraction::UseGlobal && settings.queriesHitTriggers)};
    castThrough(*dynamics_, from, to, 0.0f, sink);
    if (sink.collider == nullptr) return false;
    // The caller may pass null to learn only whether something was hit.
    if (out) fillHit(*out, *sink.collider, sink.best.point, sink.best.normal, sink.best.fraction * length, sink.best.triangle);
    return true;
}

int World::raycastAll(const Vector3& origin, const Vector3& dir, float maxDistance, int mask, QueryTriggerInteraction q,
                      std::span<RaycastHit> out, std::vector<RaycastHit>* all) {
    flush();
    btVector3 from, to;
    float length;
    if (!prepareRay(origin, dir, maxDistance, from, to, length)) return 0;
    // Kept per thread to reuse its storage between calls. Nothing run while the list is in use may
    // start another raycastAll on the same thread, as that would clear it.
    static thread_local std::vector<RawHit> raw;
    raw.clear();
    AllSink sink;
    sink.filter = {this, mask, q == QueryTriggerInteraction::Collide ||
                                   (q == QueryTriggerInteraction::UseGlobal && settings.queriesHitTriggers)};
    sink.out = &raw;
    castThrough(*dynamics_, from, to, 0.0f, sink);
    // One hit per collider (its nearest), nearest first; ties by creation order.
    std::sort(raw.begin(), raw.end(), [](const RawHit& a, const RawHit& b) {
        if (a.collider->id != b.collider->id) return a.collider->id < b.collider->id;
        return a.fraction < b.fraction;
    });
    // unique drops only neighbours, so it relies on the sort by id above, which puts a collider's
    // nearest hit in front. Hits (id 7, 0.5), (id 3, 0.4) and (id 7, 0.2) are cut to (3, 0.4) and
    // (7, 0.2), and the next sort puts collider 7 first.
    raw.erase(std::unique(raw.begin(), raw.end(), [](const RawHit& a, const RawHit& b) { return a.collider == b.collider; }),
              raw.end());
    std::sort(raw.begin(), raw.end(), [](const RawHit& a, const RawHit& b) {
        if (a.fraction != b.fraction) return a.fraction < b.fraction;
        return a.collider->id < b.collider->id;
    });
    int count = 0;
    for (const RawHit& h : raw) {
        RaycastHit hit;
        fillHit(hit, *h.collider, h.point, h.normal, h.fraction * length, h.triangle);
        // Hits are appended; entries already in the caller's list stay.
        if (all) all->push_back(hit);
        if (static_cast<size_t>(count) < out.size()) out[static_cast<size_t>(count)] = hit;
        ++count;
    }
    // The count runs on past the end of out. With 5 hits and room for 3, the result is 3 without a
    // list and 5 with one.
    return all ? count : std::min(count, static_cast<int>(out.size()));
}

bool World::sphereCast(const Vector3& origin, float radius, const Vector3& dir, float maxDistance, int mask,
                       QueryTriggerInteraction q, RaycastHit* out) {
    flush();
    btVector3 from, to;
    float length;
    if (!prepareRay(origin, dir, maxDistance, from, to, length)) return false;
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones.
    if (!(radius > 0) || !std::isfinite(radius)) return false;
    ClosestSink sink;
    sink.filter = {this, mask, q == QueryTriggerInteraction::Collide ||
                                   (q == QueryTriggerInteraction::UseGlobal && settings.queriesHitTriggers)};
    castThrough(*dynamics_, from, to, radius, sink);
    if (sink.collider == nullptr) return false;
    // Sphere casts pass -1 and so report no triangle, even when the sink recorded one.
    if (out) fillHit(*out, *sink.collider, sink.best.point, sink.best.normal, sink.best.fraction * length, -1);
    return true;
}

void World::overlapSphere(const Vector3& center, float radius, int mask, QueryTriggerInteraction q,
                          std::vector<Collider*>& out) {
    flush();
    if (!center.isFinite() || !(radius > 0) || !std::isfinite(radius)) return;
    btSphereShape sphere(radius);
    // The probe is a temporary on the stack that is handed straight to contactTest and not added
    // to the world.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    btTransform tf = btTransform::getIdentity();
    tf.setOrigin(toBt(center));
    probe.setWorldTransform(tf);
    Overlaps cb;
    cb.filter = {this, mask, q == QueryTriggerInteraction::Collide ||
                                 (q == QueryTriggerInteraction::UseGlobal && settings.queriesHitTriggers)};
    cb.probe = &probe;
    // The list may already hold entries. Sorting and thinning start at this index, so those stay
    // untouched, and a collider among them can be listed a second time.
    const size_t first = out.size();
    cb.out = &out;
    dynamics_->contactTest(&probe, cb);
    // Ordering by id brings repeats together for unique and makes the result independent of the
    // order in which contacts were reported.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), [](Collider* a, Collider* b) {
        return a->rec_->id < b->rec_->id;
    });
    out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(first), out.end()), out.end());
}

namespace {

// World pose of a collider's shape: its own object, or its place in its body's compound.
bool shapePose(const ColliderRec& r, btTransform& tf, const btCollisionObject*& obj) {
    if (!r.shape.shape) return false;
    // An object that is not in the world at the moment is passed over, leaving the body's compound
    // as the other source of a pose.
    if (r.object && r.inWorld) {
        tf = r.object->getWorldTransform();
        obj = r.object.get();
        return true;
    }
    if (r.body && r.body->body && r.childIndex >= 0) {
        btTransform shift = btTransform::getIdentity();
        shift.setOrigin(-r.body->comOffset);
        // The body's transform sits at its centre of mass, so the pose first steps back by
        // comOffset to the body's origin and then out to the collider. Without rotation, a body at
        // x = 10 with an offset of 1 and a collider at 3 gives 10 - 1 + 3 = 12.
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
    NearestHit sink;
    // The one shape is tested directly, with no layer or trigger filter, so other objects cannot
    // block the ray and a trigger is hit like any other collider.
    castShape(obj, r->shape.shape.get(), tf, from, to, 0.0f, r->childIndex, sink);
    if (!sink.found) return false;
    fillHit(out, *r, sink.best.point, sink.best.normal, sink.best.fraction * length, sink.best.triangle);
    return true;
}

Bounds World::colliderBounds(const Collider& c) {
    flush();
    ColliderRec* r = c.rec_;
    btTransform tf;
    const btCollisionObject* obj = nullptr;
    // A collider without a placed shape still gets an answer, built from its transform's position
    // and a default vector. Callers cannot tell this case from the result's type.
    if (r == nullptr || !shapePose(*r, tf, obj)) return Bounds(c.transform().position(), Vector3{});
    btVector3 mn, mx;
    // Bullet's box may include the shape's collision margin, so the bounds can be slightly larger
    // than the bare geometry.
    r->shape.shape->getAabb(tf, mn, mx);
    return Bounds::FromMinMax(toLap(mn), toLap(mx));
}

}  // namespace lap::physics_detail
