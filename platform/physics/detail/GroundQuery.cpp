/*
 * Casts a sphere or a ray against static scenery held in a caller-owned cache, then against a list
 * of moving objects. castGround first makes sure the cache covers the cast's box, refilling it
 * through a broadphase box test that sorts static objects into world-space mesh triangles and
 * whole shapes. Cached shapes, cached triangles and movers are then tried in that order, all
 * sharing the sink's limit, so an early hit shortens the later work. Triangles are solved here by
 * sweepSphereTriangle, whole shapes by castShape. Cached object pointers are used as they stand,
 * so the version passed in has to change whenever scenery is moved or removed.
 */
#include "platform/physics/detail/GroundQuery.h"

#include "platform/physics/detail/World.h"

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

#include <algorithm>
#include <cmath>

namespace lap::physics_detail {

namespace {

// Stands for "no edge met yet" in sweepSphereTriangle and is compared for equality there, so it
// has to stay larger than any real sweep length.
constexpr float kHuge = 1e30f;
constexpr float kReachSlack = 1e-3f;  // m

// Touching counts as overlapping. A triangle lying flat in an axis plane has bounds of zero
// thickness and still passes because of that.
bool overlaps(const btVector3& aLo, const btVector3& aHi, const btVector3& bLo, const btVector3& bHi) {
    return aLo.x() <= bHi.x() && aHi.x() >= bLo.x() && aLo.y() <= bHi.y() && aHi.y() >= bLo.y() && aLo.z() <= bHi.z() &&
           aHi.z() >= bLo.z();
}

// Equality passes here too, so a cast box that just reaches the cache's edge causes no rebuild.
bool contains(const btVector3& outerLo, const btVector3& outerHi, const btVector3& lo, const btVector3& hi) {
    return lo.x() >= outerLo.x() && lo.y() >= outerLo.y() && lo.z() >= outerLo.z() && hi.x() <= outerHi.x() &&
           hi.y() <= outerHi.y() && hi.z() <= outerHi.z();
}

// Squared distance from p to the triangle abc (the closest-point regions of Ericson, 5.1.5).
float distance2ToTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return ap.length2();
    const btVector3 bp = p - b;
    const float d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return bp.length2();
    const float vc = d1 * d4 - d3 * d2;
    // vc is the unscaled weight of corner c; at zero or below, p lies on the outer side of ab. d1
    // - d3 equals the squared length of ab, which makes the quotient the fraction along the edge.
    // With a at x = 0, b at x = 4 and p above x = 1, d1 = 4 and d3 = -12, giving 4 / 16 = 0.25.
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return (p - (a + ab * (d1 / (d1 - d3)))).length2();
    const btVector3 cp = p - c;
    const float d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return cp.length2();
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return (p - (a + ac * (d2 / (d2 - d6)))).length2();
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return (p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))))).length2();
    // What is left is the face region. The weight of a needs no term of its own, because the point
    // is built as an offset from a.
    const float denom = 1.0f / (va + vb + vc);
    return (p - (a + ab * (vb * denom) + ac * (vc * denom))).length2();
}

// Collects one mesh's triangles inside a box, in world space.
struct TriangleGather final : btTriangleCallback {
    GroundCache* cache = nullptr;
    const btCollisionObject* object = nullptr;
    btTransform pose;
    // Corners arrive in the mesh's own frame and are moved to world space once, here, so later
    // sweeps need no transform. That holds while the object stays put; a new pose has to come with
    // a new cache version.
    void processTriangle(btVector3* tri, int /*partId*/, int triangleIndex) override {
        GroundTriangle g;
        g.a = pose(tri[0]);
        g.b = pose(tri[1]);
        g.c = pose(tri[2]);
        g.lo = g.a;
        g.lo.setMin(g.b);
        g.lo.setMin(g.c);
        g.hi = g.a;
        g.hi.setMax(g.b);
        g.hi.setMax(g.c);
        g.object = object;
        g.triangle = triangleIndex;
        cache->triangles.push_back(g);
    }
};

// Collects the static scenery whose bounds meet a box.
struct SceneryGather final : btBroadphaseAabbCallback {
    GroundCache* cache = nullptr;
    btVector3 lo, hi;
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Returning true keeps the broadphase walking, since the whole content of the box is
        // wanted and not the first match.
        if (!isGroundScenery(o) || !o->hasContactResponse()) return true;
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) {
            cache->shapes.push_back(o);
            return true;
        }
        // The box in the mesh's own frame, for its tree.
        const btTransform& pose = o->getWorldTransform();
        const btTransform inv = pose.inverse();
        const btVector3 centre = inv((lo + hi) * 0.5f);
        // The absolute values of the inverse rotation give the half-size of the axis-aligned box
        // around the turned one. For a 45 degree turn about y, a half-size of (1, 1, 1) becomes
        // about (1.41, 1, 1.41): some extra triangles may be gathered, but none inside the box is
        // lost.
        const btMatrix3x3 basis = inv.getBasis().absolute();
        const btVector3 half = (hi - lo) * 0.5f;
        const btVector3 extent(basis[0].dot(half), basis[1].dot(half), basis[2].dot(half));
        TriangleGather tris;
        tris.cache = cache;
        tris.object = o;
        tris.pose = pose;
        static_cast<const btConcaveShape*>(shape)->processAllTriangles(&tris, centre - extent, centre + extent);
        return true;
    }
};

void rebuild(GroundCache& cache, btCollisionWorld& world, uint64_t version, const btVector3& lo, const btVector3& hi) {
    cache.version = version;
    cache.lo = lo;
    cache.hi = hi;
    // Clearing keeps the vectors' storage, so later refills can mostly do without new allocations.
    cache.triangles.clear();
    cache.shapes.clear();
    ++cache.rebuilds;
    SceneryGather gather;
    gather.cache = &cache;
    gather.lo = lo;
    gather.hi = hi;
    world.getBroadphase()->aabbTest(lo, hi, gather);
}

}  // namespace

bool isGroundScenery(const btCollisionObject* o) {
    // The user index has to be checked before the user pointer is cast, as it tells which record
    // type the pointer leads to.
    if (!o->isStaticObject() || static_cast<ObjectKind>(o->getUserIndex()) != ObjectKind::Collider) return false;
    const auto* r = static_cast<const ColliderRec*>(o->getUserPointer());
    return r != nullptr && r->body == nullptr;
}

bool sweepSphereTriangle(const btVector3& o, const btVector3& d, float len, const btVector3& a, const btVector3& b,
                         const btVector3& c, float r, float& t, btVector3& normal) {
    const btVector3 raw = (b - a).cross(c - a);
    const float area2 = raw.length2();
    // A triangle with almost no area has no dependable normal, so it is swept by its edges alone.
    // A ray passes through it, because rays end at the r <= 0 test below.
    if (area2 > 1e-20f) {
        btVector3 n = raw / std::sqrt(area2);
        float height = n.dot(o - a);
        if (height < 0) {
            n = -n;
            height = -height;
        }
        const float closing = -n.dot(d);
        if (height >= r) {
            // Everything of the swept shape lies within r of the plane: moving away, it is never met;
            // coming closer, the face is met first whenever its touch point lies on the triangle.
            if (closing <= 0) return false;
            // A centre 1.0 above the plane with r = 0.3 and closing = 0.5 touches it after (1.0 -
            // 0.3) / 0.5 = 1.4. When that lies beyond len, the edges are out of reach as well,
            // since they lie in the same plane.
            const float tf = (height - r) / closing;
            if (tf > len) return false;
            const btVector3 q = o + d * tf - n * r;
            // The touch point is on the face when it is on the inner side of all three edges.
            // These tests use raw and not n, because n may have been flipped towards the sphere
            // while the winding of a, b, c stays as it was.
            if ((b - a).cross(q - a).dot(raw) >= 0 && (c - b).cross(q - b).dot(raw) >= 0 &&
                (a - c).cross(q - c).dot(raw) >= 0) {
                t = tf;
                normal = n;
                return true;
            }
        } else if (distance2ToTriangle(o, a, b, c) < r * r) {
            return false;  // already touching
        }
    } else if (r > 0 && distance2ToTriangle(o, a, b, c) < r * r) {
        return false;
    }
    // A ray has no width to catch an edge with, so a miss on the face is final.
    if (r <= 0) return false;
    float best = kHuge;
    btVector3 bestN(0, 0, 0);
    const btVector3* corners[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        float te;
        btVector3 ne(0, 0, 0);
        // The sphere shrinks to its centre and the edge grows into a capsule of radius r. The
        // capsule's round ends stand for the corners, which therefore need no test of their own.
        if (rayCapsule(o, d, len, *corners[i], *corners[(i + 1) % 3], r, te, ne) && te < best) {
            best = te;
            bestN = ne;
        }
    }
    if (best == kHuge) return false;
    t = best;
    normal = bestN.normalized();
    return true;
}

void castGround(btCollisionWorld& world, uint64_t version, std::span<const btCollisionObject* const> movers,
                GroundCache& cache, const btVector3& from, const btVector3& to, float radius, CastSink& sink) {
    const btVector3 seg = to - from;
    const float len = seg.length();
    if (len <= 0) return;
    const btVector3 dir = seg / len;
    // Meshes keep a thin collision margin: a swept sphere meets them that much earlier.
    constexpr float kMarginReach = 0.05f;
    const btVector3 grow(radius + kMarginReach, radius + kMarginReach, radius + kMarginReach);
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    lo -= grow;
    hi += grow;
    // The rebuilt box reaches kGroundCacheReach past the cast on each side. A cast of unchanged
    // shape moving 0.4 m along one axis per substep is still inside after three moves (1.2 m) and
    // causes a rebuild on the fourth (1.6 m).
    if (cache.version != version || !contains(cache.lo, cache.hi, lo, hi)) {
        const btVector3 reach(kGroundCacheReach, kGroundCacheReach, kGroundCacheReach);
        rebuild(cache, world, version, lo - reach, hi + reach);
    }

    for (const btCollisionObject* o : cache.shapes) {
        if (sink.limit <= 0) return;
        const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        if (proxy == nullptr || !overlaps(proxy->m_aabbMin, proxy->m_aabbMax, lo, hi) || !sink.wants(o)) continue;
        castShape(o, o->getCollisionShape(), o->getWorldTransform(), from, to, radius, -1, sink);
    }
    const btCollisionObject* object = nullptr;
    bool wanted = false;
    float r = 0;
    for (const GroundTriangle& tri : cache.triangles) {
        // The gather step appends one mesh's triangles in a single run, so the sink is asked and
        // the margin read once per mesh.
        if (tri.object != object) {
            object = tri.object;
            wanted = sink.wants(object);
            r = radius > 0 ? radius + object->getCollisionShape()->getMargin() : 0.0f;
        }
        if (!wanted || !overlaps(tri.lo, tri.hi, lo, hi)) continue;
        // Only a nearer hit than the one found counts: the sweep goes no further than that (and a
        // millimetre, so that rounding never turns away a hit the sink would take). A neighbour of
        // the triangle under the wheel then ends at its plane instead of testing its three edges.
        const float reach = std::min(len, sink.limit * len + kReachSlack);
        float t;
        btVector3 n;
        if (!sweepSphereTriangle(from, dir, reach, tri.a, tri.b, tri.c, r, t, n)) continue;
        CastHit h;
        h.fraction = t / len;
        // The added millimetre lets a sweep end slightly past the limit. With len = 2 and a limit
        // of 0.25 it runs to 0.501, so a t of 0.5005 is found, but its fraction 0.25025 is dropped
        // here.
        if (h.fraction >= sink.limit) continue;
        h.normal = n;
        // Stepping back by r, margin included, puts the point on the triangle itself and not on
        // the margin's surface.
        h.point = from + dir * t - n * r;
        h.object = object;
        h.triangle = tri.triangle;
        sink.report(h);
    }
    // The list is taken as given: a moving object missing from it is not met at all, since the
    // cache holds static scenery alone.
    for (const btCollisionObject* o : movers) {
        if (sink.limit <= 0) return;
        // The bounds the broadphase keeps (from the last collision pass, as its own ray test uses).
        const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        if (proxy == nullptr || !overlaps(proxy->m_aabbMin, proxy->m_aabbMax, lo, hi) || !sink.wants(o)) continue;
        castShape(o, o->getCollisionShape(), o->getWorldTransform(), from, to, radius, -1, sink);
    }
}

}  // namespace lap::physics_detail
