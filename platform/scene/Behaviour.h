#pragma once
// Behaviour: a component the engine calls every frame. Hooks run in creation order within each
// phase of a frame (see Engine.h); only behaviours that are enabled and whose object is active
// in the hierarchy receive them. Start runs once, before the behaviour's first FixedUpdate/Update.
// Main thread only.
#include "platform/scene/Component.h"
#include "platform/scene/Coroutine.h"

namespace lap {

class Collider;
struct Collision;

class Behaviour : public Component {
public:
    ~Behaviour() override = default;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Starts a delayed task owned by this behaviour. It runs at once up to its first wait, then
    // resumes between Update and LateUpdate. It dies with this behaviour or when the object is
    // deactivated, without resuming again.
    CoroutineId StartCoroutine(Task task);
    void StopCoroutine(CoroutineId id);
    void StopAllCoroutines();

    // Hooks; override what you need.
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationQuit() {}

    bool hasStarted() const { return started_; }

protected:
    bool wantsEnabled() const override { return enabled_; }

private:
    friend class Engine;
    bool enabled_ = true;
    bool started_ = false;
};

}  // namespace lap
