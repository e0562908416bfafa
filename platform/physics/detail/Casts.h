#pragma once
// Rays and sphere sweeps against the world's objects. Boxes and spheres (alone or as compound
// children) are intersected exactly; Bullet's iterative convex casts lose hits against long boxes
// (a 6 km ground box, a 100 m barrier), which would drop a wheel or an AI ray at random. Other
// shapes (meshes, hulls, capsules) go through Bullet's own single-object tests.
#include <btBulletCollisionCommon.h>

#include <cstdint>

namespace lap::physics_detail {

struct CastHit {
    float fraction = 1.0f;          // 0..1 along from..to
    btVector3 normal{0, 0, 0};      // unit, facing the cast
    btVector3 point{0, 0, 0};       // contact point on the surface
    const btCollisionObject* object = nullptr;
    int child = -1;                 // compound child index, or -1
    int triangle = -1;              // triangle index of a triangle mesh, or -1
};

// What a cast reports to. `wants` filters objects before any shape test; `report` receives every
// hit on an accepted object and returns the fraction beyond which later hits are of no interest
// (return `limit()` unchanged to keep looking everywhere).
class CastSink {
public:
    virtual ~CastSink() = default;
    virtual bool wants(const btCollisionObject* object) const = 0;
    virtual void report(const CastHit& hit) = 0;
    float limit = 1.0f;
};

// The nearest hit on whatever the cast meets.
struct NearestHit final : CastSink {
    CastHit best;
    bool found = false;
    bool wants(const btCollisionObject*) const override { return true; }
    void report(const CastHit& h) override {
        if (h.fraction >= limit) return;
        best = h;
        found = true;
        limit = h.fraction;
    }
};

// Entry distance t of the ray o + t*d (|d| = 1, 0 <= t <= len) into a sphere; false when it misses
// or starts inside.
bool raySphere(const btVector3& o, const btVector3& d, float len, const btVector3& c, float r, float& t);
// Entry into the capsule of radius r around the segment a-b, with the outward normal there.
bool rayCapsule(const btVector3& o, const btVector3& d, float len, const btVector3& a, const btVector3& b, float r,
                float& t, btVector3& normal);

// Sweeps a sphere of `radius` (0 for a ray) from `from` to `to` through `world`. Starting inside a
// shape does not report that shape.
void castThrough(btCollisionWorld& world, const btVector3& from, const btVector3& to, float radius, CastSink& sink);

// The same against one shape at a pose (used for Collider::Raycast).
void castShape(const btCollisionObject* object, const btCollisionShape* shape, const btTransform& pose,
               const btVector3& from, const btVector3& to, float radius, int child, CastSink& sink);

}  // namespace lap::physics_detail
