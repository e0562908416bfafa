/*
 * Builds a game object around its Transform, takes ownership of its components and keeps the
 * cached hierarchy activity current. Attached components and activity changes are reported to the
 * current Engine when there is one, and activity flows down the transform tree. The name and tag
 * lookups forward to the current Engine.
 */
#include "platform/scene/GameObject.h"

#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"

namespace lap {

GameObject::GameObject(Scene& scene, std::string n) : name(std::move(n)), scene_(&scene) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    attach(std::move(t));
}

GameObject::~GameObject() = default;

Behaviour* GameObject::asBehaviour(Component* c) { return dynamic_cast<Behaviour*>(c); }

void GameObject::attach(std::unique_ptr<Component> c) {
    c->gameObject_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    // Comes last, so that the engine sees a component that already knows its object and can be
    // found through it.
    if (Engine* e = Engine::currentOrNull()) e->onComponentAttached(raw);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    const Transform* p = transform_->parent();
    refreshActive(p == nullptr || p->gameObject().activeInHierarchy());
}

void GameObject::onParentChanged() {
    const Transform* p = transform_->parent();
    refreshActive(p == nullptr || p->gameObject().activeInHierarchy());
}

void GameObject::refreshActive(bool parentActive) {
    const bool now = activeSelf_ && parentActive;
    const bool changed = now != activeInHierarchy_;
    activeInHierarchy_ = now;
    if (changed) {
        // Indexing stays valid if a call into the engine makes components_ grow, where an iterator
        // would not.
        if (Engine* e = Engine::currentOrNull())
            for (size_t i = 0; i < components_.size(); ++i) e->refreshEnabled(components_[i].get());
    }
    // Children follow even when this object did not change (their own flags may differ).
    for (Transform* c : transform_->children()) c->gameObject().refreshActive(now);
}

GameObject* GameObject::Find(std::string_view n) { return Engine::current().Find(n); }
GameObject* GameObject::FindWithTag(std::string_view t) { return Engine::current().FindWithTag(t); }
std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view t) {
    return Engine::current().FindGameObjectsWithTag(t);
}

}  // namespace lap
