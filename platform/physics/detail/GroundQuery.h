#pragma once
// The wheels' ground query: a sphere (or a ray) swept along the suspension against what a wheel
// can stand on, the same contact as a sweep through the whole world, at a fraction of the cost.
//   - Static scenery near the wheel is kept per wheel between substeps: the triangles of triangle
//     meshes, taken straight from each mesh's own tree, and other static shapes as objects. The
//     cache holds for a box around the cast and for one version of the world's scenery (anything
//     placed, moved or removed makes a new version), so a substep tests a handful of triangles.
//   - Each triangle is met exactly: the swept sphere against its face, its three edges and its
//     corners, so wheels roll onto kerbs and over edges as a sphere does (Bullet's iterative convex
//     cast found the same contact one triangle at a time, walking the world's broadphase first).
//   - Bodies that move (cars, props, kinematic colliders) are tested every substep by their bounds.
// Main thread, inside the physics step.
#include "platform/physics/detail/Casts.h"

#include <cstdint>
#include <span>
#include <vector>

namespace lap::physics_detail {

struct GroundTriangle {
    btVector3 a, b, c;   // world space
    btVector3 lo, hi;    // bounds of the three corners
    const btCollisionObject* object = nullptr;
    int triangle = -1;   // index in its mesh
};

// One wheel's static candidates, valid at `version` for casts inside lo..hi.
struct GroundCache {
    uint64_t version = ~uint64_t{0};
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};
    std::vector<GroundTriangle> triangles;
    std::vector<const btCollisionObject*> shapes;  // static objects that are not triangle meshes
    int rebuilds = 0;                              // for benches and tests
};

// How far beyond a cast's bounds a cache reaches: a wheel at 60 m/s keeps its cache for about four
// substeps, and the box stays small enough to hold a few dozen track triangles.
inline constexpr float kGroundCacheReach = 1.5f;

// Sweeps a sphere of `radius` (0 for a ray) from `from` to `to`: the static scenery through
// `cache` (rebuilt from `world` when `version` differs or the cast leaves its box), `movers`
// (every non-static object) by their bounds. Reports to `sink` as castThrough does.
void castGround(btCollisionWorld& world, uint64_t version, std::span<const btCollisionObject* const> movers,
                GroundCache& cache, const btVector3& from, const btVector3& to, float radius, CastSink& sink);

// Static scenery: a collider of its own, not riding on any body. Everything else in the world moves
// (or may) and is tested anew every substep.
bool isGroundScenery(const btCollisionObject* object);

// First contact of a sphere of radius r (0: a ray) moving from o along the unit vector d for up to
// len with the triangle abc, from either side: the distance travelled and the contact normal
// (facing the sphere). False when it misses, or when the sphere starts touching the triangle.
bool sweepSphereTriangle(const btVector3& o, const btVector3& d, float len, const btVector3& a, const btVector3& b,
                         const btVector3& c, float r, float& t, btVector3& normal);

}  // namespace lap::physics_detail
