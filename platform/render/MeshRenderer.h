#pragma once
// MeshRenderer: draws a Mesh with its materials at its object's transform.
//
//   auto* r = go->AddComponent<MeshRenderer>();
//   r->mesh = chunkMesh;                        // MeshPtr, immutable once shared
//   r->materials = {roadMaterial};
//
// Materials: without subMeshes the whole mesh is drawn once with materials[0] (further entries
// are ignored). With subMeshes, range i is drawn with materials[min(i, count - 1)]. A renderer
// without a mesh or material draws nothing. Ranges outside the mesh are clipped (logged once).
//
// Culling: the renderer tests worldBounds() against the camera frustum and the quality level's
// draw distance; `isScenery` marks optional props that low quality levels thin out
// (deterministically by object, a fixed share per level); `isStatic` marks geometry that never
// moves (track, scenery): its shadows are baked into vertex colours, so on medium and below it
// is left out of the sun's shadow map. Main thread only.
#include "platform/core/Bounds.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Color.h"
#include "platform/core/Mesh.h"
#include "platform/render/Material.h"
#include "platform/render/RenderComponent.h"
#include "platform/scene/Object.h"

#include <cstdint>
#include <vector>

namespace lap {

class Light;

class MeshRenderer : public RenderComponent {
public:
    struct SubMesh {
        uint32_t firstIndex = 0;  // into mesh->indices, a multiple of 3
        uint32_t indexCount = 0;  // a multiple of 3
    };

    MeshPtr mesh;
    std::vector<MaterialPtr> materials;
    std::vector<SubMesh> subMeshes;   // empty: the whole mesh with materials[0]
    bool castShadows = true;
    bool receiveShadows = true;
    bool isStatic = false;            // never moves: baked shadows, left out of the map below high
    bool isScenery = false;           // optional prop, thinned on low quality levels
    Color tint = Color::white();      // per-renderer multiplier on the material colour

    // Emission driven by a light (brake and reverse lights): while `emissionFromLight` is alive,
    // the drawn emission is the material's times (light enabled ? light.intensity : 0) x
    // emissionPerIntensity, so the lamp mesh glows exactly when the game lights the light.
    Ref<Light> emissionFromLight;
    float emissionPerIntensity = 0.25f;

    MaterialPtr material() const { return materials.empty() ? nullptr : materials[0]; }
    void setMaterial(MaterialPtr m);  // replaces materials[0] (adds it when empty)

    // The mesh bounds where the object is drawn (Transform::renderMatrix(), an enclosing box);
    // the second form for a matrix the caller already has.
    Bounds worldBounds() const;
    Bounds worldBounds(const Matrix4x4& localToWorld) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

public:
    ~MeshRenderer() override;
    int registryIndex_ = -1;  // internal: slot in the render registry
};

}  // namespace lap
