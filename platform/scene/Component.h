#pragma once
// Component: a piece of a GameObject. Platform objects (Rigidbody, Light, AudioSource, ...) derive
// from it directly; the game's components derive from Behaviour, which adds the per-frame hooks.
//
// Lifecycle (main thread): Awake once when its object first becomes active in the hierarchy,
// OnEnable/OnDisable as it becomes active-and-enabled or stops being so, OnDestroy once before it
// is deleted. A component is owned by its GameObject and dies with it.
#include "platform/scene/Object.h"

#include <string>

namespace lap {

class GameObject;
class Transform;

class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(const std::string& t) const;

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    // Whether OnEnable has run without a matching OnDisable.
    bool isEnabledState() const { return enabledState_; }
    bool isAwake() const { return awake_; }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Components that can be switched off report it here (Behaviour::enabled).
    virtual bool wantsEnabled() const { return true; }

private:
    friend class GameObject;
    friend class Engine;
    friend class Behaviour;
    GameObject* gameObject_ = nullptr;
    bool awake_ = false;
    bool enabledState_ = false;
    bool destroyPending_ = false;
    bool destroyed_ = false;
};

}  // namespace lap
