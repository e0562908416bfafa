#pragma once
// Prefab: a named factory for an object tree (a car template, a particle object, ...).
// Instantiate builds the tree and runs its Awake/OnEnable before returning.
// Main thread only.
#include "platform/core/Quaternion.h"

#include <functional>
#include <memory>
#include <string>

namespace lap {

class GameObject;
class Transform;

class Prefab {
public:
    using Builder = std::function<void(GameObject& root)>;
    Prefab(std::string name, Builder build) : name_(std::move(name)), build_(std::move(build)) {}

    const std::string& name() const { return name_; }
    // Builds into `root`, which already exists with the prefab's name; used by Instantiate.
    void BuildInto(GameObject& root) const {
        if (build_) build_(root);
    }

private:
    std::string name_;
    Builder build_;
};

using PrefabRef = std::shared_ptr<const Prefab>;

// A copy of `prefab` in the active scene at a world pose (or under `parent`, pose then local).
GameObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(const Prefab& prefab);

}  // namespace lap
