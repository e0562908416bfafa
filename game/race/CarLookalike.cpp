/*
 * Rebuilds a car's drawn part tree from new objects that carry only mesh renderers. Build first
 * reads the wheel models and sizes from VehicleControl, then poses a root like the car and lets
 * copyChildren walk the tree below it. The walk shares one CopyContext, through which it records
 * the copy of each wheel model it meets. TurnWheels later poses those recorded copies, so it has
 * no effect on slots left empty.
 */
#include "game/race/CarLookalike.h"

#include "game/vehicle/VehicleControl.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace lap::game {

namespace {

struct CopyContext {
    Scene& scene;
    const MaterialPtr& glass;
    const std::array<Transform*, 4>& wheelModels;
    CarLookalike& out;
};

void copyRenderer(const MeshRenderer& from, GameObject& to, const MaterialPtr& glass) {
    auto* r = to.AddComponent<MeshRenderer>();
    r->mesh = from.mesh;
    r->subMeshes = from.subMeshes;
    r->tint = from.tint;
    if (glass) {
        // One glass entry per original material, and at least one: 3 materials give 3 entries, 0
        // still give 1.
        r->materials.assign(std::max<size_t>(1, from.materials.size()), glass);
        r->castShadows = false;
        r->receiveShadows = false;
    } else {
        r->materials = from.materials;
        r->castShadows = from.castShadows;
        r->receiveShadows = from.receiveShadows;
    }
}

// Copies `from`'s children that hold something visible, keeping their local poses, so every part
// sits where it sits on the car and the wheel models can turn in place.
void copyChildren(const Transform& from, Transform& to, CopyContext& c) {
    for (Transform* child : from.children()) {
        GameObject& part = child->gameObject();
        if (part.GetComponentInChildren<MeshRenderer>() == nullptr) continue;  // nothing visible below
        GameObject* copy = c.scene.CreateGameObject(part.name, &to);
        Transform& t = copy->transform();
        t.setLocalPosition(child->localPosition());
        t.setLocalRotation(child->localRotation());
        t.setLocalScale(child->localScale());
        // A part whose own renderer is off still gets its node, because its children's local poses
        // depend on it.
        if (const MeshRenderer* r = part.GetComponent<MeshRenderer>(); r != nullptr && r->isActiveAndEnabled() && r->mesh)
            copyRenderer(*r, *copy, c.glass);
        for (size_t k = 0; k < c.wheelModels.size(); ++k)
            if (c.wheelModels[k] == child) c.out.wheels[k] = &t;
        copyChildren(*child, t, c);
    }
}

}  // namespace

CarLookalike CarLookalike::Build(GameObject& car, std::string name, const MaterialPtr& glass) {
    CarLookalike out;
    std::array<Transform*, 4> wheelModels{};
    if (const VehicleControl* vc = car.GetComponent<VehicleControl>()) {
        for (size_t k = 0; k < wheelModels.size(); ++k) wheelModels[k] = vc->wheels[k].wheel.get();
        const WheelCollider* wc = vc->wheels[0].collider.get();
        out.wheelRadius = wc != nullptr ? wc->radius() : vc->carWheels.setting.Radius;
        // Projecting onto the car's forward axis drops sideways and height offsets: a gap of 2.6
        // forward and 0.1 sideways gives 2.6.
        if (wheelModels[0] != nullptr && wheelModels[2] != nullptr)
            out.wheelBase = std::fabs(Vector3::Dot(wheelModels[0]->position() - wheelModels[2]->position(), car.transform().forward()));
    }
    Scene& scene = car.scene();
    GameObject* root = scene.CreateGameObject(std::move(name));
    const Transform& from = car.transform();
    root->transform().SetPositionAndRotation(from.position(), from.rotation());
    // The root is created without a parent, so the car's world scale becomes its local scale.
    root->transform().setLocalScale(from.lossyScale());
    // copyChildren handles only children, so the car object's own mesh is copied here.
    if (const MeshRenderer* r = car.GetComponent<MeshRenderer>(); r != nullptr && r->isActiveAndEnabled() && r->mesh)
        copyRenderer(*r, *root, glass);
    CopyContext c{scene, glass, wheelModels, out};
    copyChildren(from, root->transform(), c);
    out.root = root;
    return out;
}

void CarLookalike::TurnWheels(float spinDegrees, float steerDegrees) {
    // Sets the whole local rotation, so angles are absolute and don't add up between calls: (90,
    // 20) gives front wheels Euler(90, 20, 0) and back wheels Euler(90, 0, 0).
    for (size_t k = 0; k < wheels.size(); ++k)
        if (Transform* w = wheels[k].get()) w->setLocalRotation(Quaternion::Euler(spinDegrees, k < 2 ? steerDegrees : 0.0f, 0.0f));
}

}  // namespace lap::game
