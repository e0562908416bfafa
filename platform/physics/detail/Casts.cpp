/*
 * Casts a ray, or a sphere of given radius, along a segment through a Bullet world and reports
 * hits to a CastSink. castThrough walks the broadphase, Candidates passes each object the sink
 * wants to castShape, and that solves boxes and spheres directly, recurses into compounds and
 * leaves other shapes to Bullet through the two adapters. A sphere cast against a box or sphere
 * becomes a ray against the shape grown by the radius. Hit distances are fractions of the segment,
 * and sink.limit is the shared bound beyond which hits no longer matter.
 */
#include "platform/physics/detail/Casts.h"

#include <algorithm>
#include <cmath>

namespace lap::physics_detail {

namespace {
// Marks "no hit yet" in the searches for the nearest entry, and stands for the inverse of a zero
// direction component.
constexpr float kHuge = 1e30f;
}  // namespace

// Entry distance of the ray o + t*d (|d| = 1, 0 <= t <= len) into a sphere; false when it misses or
// starts inside.
bool raySphere(const btVector3& o, const btVector3& d, float len, const btVector3& c, float r, float& t) {
    // Solves t*t + 2*b*t + cc = 0, which has this short form only because d has unit length.
    // Starting 5 m from the centre of a 1 m sphere and heading at it gives b = -5, cc = 24, h = 1
    // and t = 4.
    const btVector3 oc = o - c;
    const float b = oc.dot(d);
    const float cc = oc.length2() - r * r;
    if (cc <= 0) return false;  // inside
    const float h = b * b - cc;
    if (h < 0) return false;
    t = -b - std::sqrt(h);
    return t >= 0 && t <= len;
}

// Entry into a capsule around segment a-b.
bool rayCapsule(const btVector3& o, const btVector3& d, float len, const btVector3& a, const btVector3& b, float r,
                float& t, btVector3& normal) {
    // Intersects the infinite cylinder around a-b first, then the two end spheres, and keeps the
    // nearest entry. The terms are scaled by the squared segment length, which avoids normalising
    // the axis.
    const btVector3 ba = b - a, oa = o - a;
    const float baba = ba.dot(ba), bard = ba.dot(d), baoa = ba.dot(oa), rdoa = d.dot(oa), oaoa = oa.dot(oa);
    float best = kHuge;
    // Close to zero when the ray runs along the axis or the segment has no length. The division by
    // A would then fail, and only the end spheres can be hit.
    const float A = baba - bard * bard;
    if (A > 1e-12f) {
        const float B = baba * rdoa - baoa * bard;
        const float C = baba * oaoa - baoa * baoa - r * r * baba;
        const float h = B * B - A * C;
        if (h >= 0) {
            const float tt = (-B - std::sqrt(h)) / A;
            // Position along the axis times the squared segment length, so 0 < y < baba means the
            // hit lies between the ends. For a segment of length 2 hit in its middle, y is 2 and
            // baba is 4.
            const float y = baoa + tt * bard;
            if (y > 0 && y < baba && tt >= 0 && tt <= len) {
                best = tt;
                const btVector3 p = o + d * tt;
                normal = (p - (a + ba * (y / baba))) / r;
            }
        }
    }
    for (const btVector3* cap : {&a, &b}) {
        float tc;
        if (raySphere(o, d, len, *cap, r, tc) && tc < best) {
            best = tc;
            normal = ((o + d * tc) - *cap) / r;
        }
    }
    if (best == kHuge) return false;
    t = best;
    return true;
}

namespace {

// Entry into a box of half extents e (local frame, centred) grown by r; false when missing or
// starting inside.
bool rayBox(const btVector3& o, const btVector3& d, float len, const btVector3& e, float r, float& t, btVector3& normal) {
    // Slab test against the box grown by r on every side. That shape has square corners where the
    // true swept shape is rounded, so entries near an edge get a second test below.
    const btVector3 g = e + btVector3(r, r, r);
    float tmin = -kHuge, tmax = kHuge;
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces either lies outside them and misses, or is not
        // limited by them. Handling it here avoids dividing by almost zero.
        if (std::fabs(d[i]) < 1e-12f) {
            if (std::fabs(o[i]) > g[i]) return false;
            continue;
        }
        const float inv = 1.0f / d[i];
        float t1 = (-g[i] - o[i]) * inv, t2 = (g[i] - o[i]) * inv;
        float s = -1.0f;  // entering through the -g face
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1.0f;
        }
        // The ray is inside the box only once it has entered all the slabs, so the last entry
        // gives the face and its normal. With g = 1, a start at x = -3 heading along +x enters at
        // t = 2 with normal -x.
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
            sign = s;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    if (axis < 0 || tmin < 0 || tmin > len) return false;  // inside, behind, or too far
    const btVector3 p = o + d * tmin;
    // Counts the other axes on which the entry point lies past the real half extents: none means
    // the flat part of a face, one an edge, two a corner. With e = 1 and r = 0.3, an entry at 1.2
    // lies over a rounded edge.
    int outside = 0;
    for (int i = 0; i < 3; ++i)
        if (i != axis && std::fabs(p[i]) > e[i]) ++outside;
    // Without a radius there is no rounding, so the face hit stands even if float error puts the
    // point slightly past e.
    if (r <= 0 || outside == 0) {
        t = tmin;
        normal = btVector3(0, 0, 0);
        normal[axis] = sign;
        return true;
    }
    // An edge or corner of the rounded box: the nearest of the twelve edge capsules.
    float best = kHuge;
    btVector3 bestN(0, 0, 0);
    // Three axes with four sign pairs each give the twelve edges; the round ends of these capsules
    // cover the corners.
    for (int ax = 0; ax < 3; ++ax) {
        const int u = (ax + 1) % 3, v = (ax + 2) % 3;
        for (int su = -1; su <= 1; su += 2)
            for (int sv = -1; sv <= 1; sv += 2) {
                btVector3 a(0, 0, 0), b(0, 0, 0);
                a[ax] = -e[ax];
                b[ax] = e[ax];
                a[u] = b[u] = static_cast<float>(su) * e[u];
                a[v] = b[v] = static_cast<float>(sv) * e[v];
                float tc;
                btVector3 n(0, 0, 0);
                if (rayCapsule(o, d, len, a, b, r, tc, n) && tc < best) {
                    best = tc;
                    bestN = n;
                }
            }
    }
    // The ray clipped only the square corner of the grown box and passed the rounded one.
    if (best == kHuge) return false;
    t = best;
    normal = bestN;
    return true;
}

// Adapters for Bullet's own single-object tests.
struct RayAdapter final : btCollisionWorld::RayResultCallback {
    CastSink* sink = nullptr;
    btVector3 from, to;
    int child = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        CastHit h;
        h.fraction = r.m_hitFraction;
        h.normal = normalInWorldSpace ? r.m_hitNormalLocal
                                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (h.normal.length2() > 1e-12f) h.normal.normalize();
        h.point = from.lerp(to, r.m_hitFraction);
        h.object = r.m_collisionObject;
        h.child = child;
        // The triangle index is kept only for an object's own shape; a hit on a compound's child
        // gets -1.
        if (r.m_localShapeInfo) h.triangle = child >= 0 ? -1 : r.m_localShapeInfo->m_triangleIndex;
        sink->report(h);
        // The sink decides how far the search still goes. Bullet drops hits beyond the returned
        // fraction, so a sink that lowers its limit narrows the rest of the test.
        m_closestHitFraction = sink->limit;
        return m_closestHitFraction;
    }
};

struct SweepAdapter final : btCollisionWorld::ConvexResultCallback {
    CastSink* sink = nullptr;
    int child = -1;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // Returning the bound unchanged ignores this contact and lets the sweep go on to find
        // others.
        if (r.m_hitFraction <= 0.0f) return m_closestHitFraction;  // overlapping at the start
        CastHit h;
        h.fraction = r.m_hitFraction;
        h.normal = normalInWorldSpace ? r.m_hitNormalLocal
                                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (h.normal.length2() > 1e-12f) h.normal.normalize();
        h.point = r.m_hitPointLocal;
        h.object = r.m_hitCollisionObject;
        h.child = child;
        if (r.m_localShapeInfo) h.triangle = child >= 0 ? -1 : r.m_localShapeInfo->m_triangleIndex;
        sink->report(h);
        m_closestHitFraction = sink->limit;
        return m_closestHitFraction;
    }
};

// Broadphase visitor that runs the exact shape test on each object whose bounds the cast may
// cross. The constructor fills the fields Bullet's tree walk reads: inverse direction, signs and
// length. It needs a segment of non-zero length to normalise.
struct Candidates final : btBroadphaseRayCallback {
    btCollisionWorld* world = nullptr;
    btVector3 from, to;
    float radius = 0;
    CastSink* sink = nullptr;
    Candidates(const btVector3& f, const btVector3& t) : from(f), to(t) {
        const btVector3 dir = (t - f).normalized();
        // A large finite number replaces infinity, because infinity times a zero distance would
        // give NaN in the bounds test.
        m_rayDirectionInverse[0] = dir[0] == 0.0f ? kHuge : 1.0f / dir[0];
        m_rayDirectionInverse[1] = dir[1] == 0.0f ? kHuge : 1.0f / dir[1];
        m_rayDirectionInverse[2] = dir[2] == 0.0f ? kHuge : 1.0f / dir[2];
        m_signs[0] = m_rayDirectionInverse[0] < 0.0f;
        m_signs[1] = m_rayDirectionInverse[1] < 0.0f;
        m_signs[2] = m_rayDirectionInverse[2] < 0.0f;
        m_lambda_max = dir.dot(t - f);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        // Nothing can be nearer than a hit at the very start, so further shape tests are skipped.
        if (sink->limit <= 0.0f) return false;
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!sink->wants(obj)) return true;
        castShape(obj, obj->getCollisionShape(), obj->getWorldTransform(), from, to, radius, -1, *sink);
        return true;
    }
};

}  // namespace

// Tests one shape at the given pose, where from and to trace the probe's centre and a radius of 0
// means a plain ray. The object is carried along only to label the hits, while child names the
// part of a compound, or -1 for the whole.
void castShape(const btCollisionObject* object, const btCollisionShape* shape, const btTransform& pose,
               const btVector3& from, const btVector3& to, float radius, int child, CastSink& sink) {
    if (shape == nullptr) return;
    const btVector3 seg = to - from;
    const float len = seg.length();
    if (len <= 0) return;
    const btVector3 dirW = seg / len;
    switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
        const auto* box = static_cast<const btBoxShape*>(shape);
        // The box is solved in its own axes, where it is centred and aligned. A rigid pose keeps
        // lengths, so t holds in world space too: t = 2 on an 8 m segment is fraction 0.25.
        const btTransform inv = pose.inverse();
        const btVector3 o = inv(from);
        const btVector3 d = inv.getBasis() * dirW;
        float t;
        btVector3 n(0, 0, 0);
        if (!rayBox(o, d, len, box->getHalfExtentsWithMargin(), radius, t, n)) return;
        CastHit h;
        h.fraction = t / len;
        if (h.fraction >= sink.limit) return;
        h.normal = (pose.getBasis() * n).normalized();
        // At impact the probe's centre is one radius off the surface, so stepping back along the
        // normal gives the contact point.
        h.point = from + dirW * t - h.normal * radius;
        h.object = object;
        h.child = child;
        sink.report(h);
        return;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
        const auto* sphere = static_cast<const btSphereShape*>(shape);
        float t;
        // Two spheres touch when their centres are a radius sum apart, so a 0.3 m probe against a
        // 1 m sphere is a ray against 1.3 m.
        if (!raySphere(from, dirW, len, pose.getOrigin(), sphere->getRadius() + radius, t)) return;
        CastHit h;
        h.fraction = t / len;
        if (h.fraction >= sink.limit) return;
        const btVector3 c = from + dirW * t;
        h.normal = (c - pose.getOrigin()).normalized();
        h.point = c - h.normal * radius;
        h.object = object;
        h.child = child;
        sink.report(h);
        return;
    }
    case COMPOUND_SHAPE_PROXYTYPE: {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        // Each child is tested at its own world pose and reported under its index. In nested
        // compounds the innermost index is the one that reaches the sink.
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            castShape(object, compound->getChildShape(i), pose * compound->getChildTransform(i), from, to, radius, i, sink);
        return;
    }
    default: break;
    }
    // The wrapper carries the shape and pose separately from the object, so Bullet tests a child
    // where it really is while the hit still names the owner.
    btCollisionObjectWrapper wrap(nullptr, shape, object, pose, -1, child < 0 ? -1 : child);
    btTransform a = btTransform::getIdentity(), b = btTransform::getIdentity();
    a.setOrigin(from);
    b.setOrigin(to);
    if (radius <= 0) {
        RayAdapter cb;
        cb.sink = &sink;
        cb.from = from;
        cb.to = to;
        cb.child = child;
        cb.m_closestHitFraction = sink.limit;
        btCollisionWorld::rayTestSingleInternal(a, b, &wrap, cb);
    } else {
        btSphereShape probe(radius);
        SweepAdapter cb;
        cb.sink = &sink;
        cb.child = child;
        // Starting from the sink's present limit spares Bullet from working on hits already beaten
        // by an earlier object.
        cb.m_closestHitFraction = sink.limit;
        btCollisionWorld::objectQuerySingleInternal(&probe, a, b, &wrap, cb, 0.0f);
    }
}

void castThrough(btCollisionWorld& world, const btVector3& from, const btVector3& to, float radius, CastSink& sink) {
    // A segment without length has no direction for Candidates to normalise.
    if ((to - from).length2() <= 0) return;
    Candidates cb(from, to);
    cb.world = &world;
    cb.radius = radius;
    cb.sink = &sink;
    const btVector3 grow(radius, radius, radius);
    // The bounds are widened by the radius; otherwise an object that the sphere brushes but its
    // centre line misses would never reach the shape test.
    world.getBroadphase()->rayTest(from, to, cb, -grow, grow);
}

}  // namespace lap::physics_detail
