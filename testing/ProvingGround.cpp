#include "testing/ProvingGround.h"

#include "platform/core/Quaternion.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace lap::proving {

Vector3 ProvingGround::SlopePoint(float along, float across) const {
    return slopeBottom + slopeUphill * along + Vector3::right() * across;
}

ProvingGround BuildProvingGround(Scene& scene, const ProvingGroundOptions& options) {
    ProvingGround pg;
    pg.root = scene.CreateGameObject("ProvingGround");
    Transform* root = &pg.root->transform();

    pg.ground = scene.CreateGameObject("Ground", root);
    pg.ground->tag = "street";
    pg.ground->transform().setPosition({0, -1, 0});
    pg.ground->AddComponent<BoxCollider>()->setSize({400, 2, 6000});

    // The ramp: a slab tilted about X so that it rises toward +Z.
    const float angle = std::clamp(options.slopeDegrees, 0.0f, 60.0f);
    const Quaternion tilt = Quaternion::Euler(-angle, 0, 0);
    pg.slopeUphill = (tilt * Vector3::forward()).normalized();
    pg.slopeNormal = (tilt * Vector3::up()).normalized();
    pg.slopeBottom = {120, 0, -40};
    pg.slopeCenter = pg.slopeBottom + pg.slopeUphill * (pg.slopeLength * 0.5f);
    pg.slope = scene.CreateGameObject("Slope", root);
    pg.slope->tag = "street";
    pg.slope->transform().SetPositionAndRotation(pg.slopeCenter - pg.slopeNormal * 1.0f, tilt);
    pg.slope->AddComponent<BoxCollider>()->setSize({30, 2, pg.slopeLength});

    pg.wallThickness = std::max(options.wallThickness, 0.5f);
    pg.wall = scene.CreateGameObject("Wall", root);
    pg.wall->tag = "Collider";
    pg.wall->transform().setPosition({60, 2, pg.wallNearZ + pg.wallThickness * 0.5f});
    auto* wallBox = pg.wall->AddComponent<BoxCollider>();
    wallBox->setSize({40, 4, pg.wallThickness});
    auto barrier = std::make_shared<PhysicMaterial>("Barrier");
    barrier->dynamicFriction = 0.4f;
    barrier->staticFriction = 0.4f;
    barrier->bounciness = 0.0f;
    barrier->frictionCombine = PhysicMaterialCombine::Minimum;
    barrier->bounceCombine = PhysicMaterialCombine::Minimum;
    wallBox->setMaterial(barrier);

    pg.skidPadRadius = std::max(options.skidPadRadius, 1.0f);
    pg.skidPad = scene.CreateGameObject("SkidPad", root);
    pg.skidPad->transform().setPosition(pg.skidPadCenter);
    return pg;
}

}  // namespace lap::proving
