#pragma once
// loadMainScene: the boot scene's loader. Before its first frame it starts WaitAndPrint(0.5),
// which waits 0.5 seconds of game time, loads the menu (build index 1) and ends; it runs once.
// It also makes sure the running funds store exists (after an erase discarded it, the new one
// reads the emptied preference store and starts from its configured balance).
// Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Coroutine.h"

namespace lap::game {

class loadMainScene : public Behaviour {
public:
    static constexpr float kWaitSeconds = 0.5f;
    static constexpr int kMenuScene = 1;

    void Awake() override;
    void Start() override;
    Task WaitAndPrint(float waitTime);

    // The task has loaded the menu (tests).
    bool done() const { return done_; }

private:
    bool done_ = false;
};

}  // namespace lap::game
