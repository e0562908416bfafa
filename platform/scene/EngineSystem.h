#pragma once
// EngineSystem: a platform backend that takes part in the frame (physics, audio, render,
// storage, input). Systems run in the order they were added. See Engine.h for the frame order.
// Main thread only.

namespace lap {

class Scene;

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void OnInputPoll() {}                 // 1. before anything else in a frame
    virtual void OnFixedStep(float /*dt*/) {}     // 2. after every behaviour's FixedUpdate
    virtual void OnAfterFixedStep(float /*dt*/) {} // 2. after all systems stepped (contact delivery)
    virtual void OnRender() {}                    // 6. after LateUpdate
    virtual void OnEndOfFrame() {}                // 7. before destroyed objects are removed
    virtual void OnSceneUnloading(Scene&) {}      // before the objects of a scene are destroyed
    virtual void OnSceneLoaded(Scene&) {}         // after a scene was built and awakened
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnQuit() {}
};

}  // namespace lap
