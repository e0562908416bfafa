#pragma once
// The renderer's own test track for benchmarks and for looking at the look: a 1.6 km oval-ish
// loop with a textured road and kerbs on rolling terrain, trees, rocks and a few buildings merged
// into sector meshes, a start gantry, and two car-like bodies with paint, glass, wheels and
// brake lights. The cars drive the loop on rails; the camera chases the first one.
#include "platform/core/Mesh.h"
#include "platform/render/Material.h"
#include "platform/scene/Scene.h"

#include <vector>

namespace lap {
class ParticleSystem;
class Transform;
}  // namespace lap

namespace lap::bench {

struct BenchSceneInfo {
    int renderers = 0;
    size_t triangles = 0;
    float lapLength = 0.0f;
};

class BenchScene {
public:
    // Builds every object into `scene` (call inside the scene's build).
    BenchSceneInfo Build(Scene& scene);
    // Moves the cars and the camera to lap time t (seconds); deterministic.
    void Pose(float t);

    // Centre line point at arc length s (m, wraps) and its direction.
    Vector3 PointAt(float s) const;
    Vector3 DirectionAt(float s) const;

private:
    std::vector<Vector3> centre_;  // every 2 m
    std::vector<float> arc_;
    float length_ = 0.0f;
    Transform* cars_[2] = {nullptr, nullptr};
    Transform* camera_ = nullptr;
    ParticleSystem* smoke_ = nullptr;
};

}  // namespace lap::bench
