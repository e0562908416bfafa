/*
 * Creates game objects, which the scene owns in creation order, and lists the roots that are not
 * waiting for destruction.
 */
#include "platform/scene/Scene.h"

#include "platform/scene/Engine.h"

namespace lap {

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() = default;

GameObject* Scene::CreateGameObject(std::string name, Transform* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject* go = objects_.back().get();
    // False keeps the default local pose, so the new object starts at the parent's origin.
    if (parent != nullptr) go->transform().SetParent(parent, false);
    return go;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    for (const auto& go : objects_)
        if (go->transform().parent() == nullptr && !go->isDestroyPending()) out.push_back(go.get());
    return out;
}

}  // namespace lap
