/*
 * Builds the static test field as box colliders under one root and returns their handles with the
 * points, directions and lanes needed to place a car. Positions of the wall, the glancing barriers
 * and the skid pad come from the struct's defaults, while the slope's geometry is computed here
 * from the requested angle. Options are limited to workable ranges first, and the wall thickness
 * and pad radius actually used are written back to the result.
 */
#include "testing/ProvingGround.h"

#include "content/tracks/BarrierMaterial.h"
#include "platform/core/Quaternion.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

namespace lap::proving {

// Distances run along the tilted surface, not the horizontal: with the 80 m slope, SlopePoint(40)
// equals slopeCenter. Needs a built ground, since slopeBottom and slopeUphill start at zero.
Vector3 ProvingGround::SlopePoint(float along, float across) const {
    return slopeBottom + slopeUphill * along + Vector3::right() * across;
}

ProvingGround BuildProvingGround(Scene& scene, const ProvingGroundOptions& options) {
    ProvingGround pg;
    pg.root = scene.CreateGameObject("ProvingGround");
    Transform* root = &pg.root->transform();

    pg.ground = scene.CreateGameObject("Ground", root);
    pg.ground->tag = "street";
    // Half of the 2 m thickness below zero, which puts the driving surface at y = 0.
    pg.ground->transform().setPosition({0, -1, 0});
    pg.ground->AddComponent<BoxCollider>()->setSize({400, 2, 6000});

    // The ramp: a slab tilted about X so that it rises toward +Z.
    const float angle = std::clamp(options.slopeDegrees, 0.0f, 60.0f);
    // The angle is negated because a positive turn about X would tip +Z downward. At 10 degrees
    // slopeUphill becomes about (0, 0.17, 0.98).
    const Quaternion tilt = Quaternion::Euler(-angle, 0, 0);
    pg.slopeUphill = (tilt * Vector3::forward()).normalized();
    pg.slopeNormal = (tilt * Vector3::up()).normalized();
    pg.slopeBottom = {120, 0, -40};
    pg.slopeCenter = pg.slopeBottom + pg.slopeUphill * (pg.slopeLength * 0.5f);
    pg.slope = scene.CreateGameObject("Slope", root);
    pg.slope->tag = "street";
    // The box is centred 1 m under the surface along the normal, half its thickness, so its top
    // face passes through slopeCenter and the ramp starts at ground level.
    pg.slope->transform().SetPositionAndRotation(pg.slopeCenter - pg.slopeNormal * 1.0f, tilt);
    pg.slope->AddComponent<BoxCollider>()->setSize({30, 2, pg.slopeLength});

    pg.wallThickness = std::max(options.wallThickness, 0.5f);
    pg.wall = scene.CreateGameObject("Wall", root);
    pg.wall->tag = "Collider";
    // Extra thickness moves only the far face: 0.5 m centres the box at z = 500.25, 2 m at z =
    // 501, and the near face stays at 500.
    pg.wall->transform().setPosition({60, 2, pg.wallNearZ + pg.wallThickness * 0.5f});
    auto* wallBox = pg.wall->AddComponent<BoxCollider>();
    wallBox->setSize({40, 4, pg.wallThickness});
    wallBox->setMaterial(content::BarrierMaterial());

    // The glancing barriers: 0.5 m thick, 1.2 m tall, long enough to slide along for a few seconds.
    for (auto [g, length, name] : {std::tuple{&pg.glancing10, 100.0f, "Glancing10"}, std::tuple{&pg.glancing45, 60.0f, "Glancing45"}}) {
        // g points into pg, so the handle ends up in the returned struct.
        g->wall = scene.CreateGameObject(name, root);
        g->wall->tag = "Collider";
        // The face the car meets (the box's +X face) passes through the crossing point; the box
        // centre sits half its thickness behind it.
        const Quaternion along = Quaternion::Euler(0.0f, g->degrees, 0.0f);
        // At 45 degrees this is about (-0.18, 0, 0.18), away from the oncoming car.
        const Vector3 back = along * Vector3::left() * 0.25f;
        // A height of 0.6 is half the 1.2 m box, so the barrier stands on the ground.
        g->wall->transform().SetPositionAndRotation(Vector3{g->laneX, 0.6f, g->crossZ} + back, along);
        auto* box = g->wall->AddComponent<BoxCollider>();
        box->setSize({0.5f, 1.2f, length});
        box->setMaterial(content::BarrierMaterial());
    }

    pg.skidPadRadius = std::max(options.skidPadRadius, 1.0f);
    pg.skidPad = scene.CreateGameObject("SkidPad", root);
    pg.skidPad->transform().setPosition(pg.skidPadCenter);
    return pg;
}

}  // namespace lap::proving
