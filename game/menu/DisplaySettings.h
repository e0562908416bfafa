#pragma once
// DisplaySettings: the settings panel's display switches, vsync and the frame-rate counter. They
// show the stored settings when the panel is built and store a change the moment it is made;
// the window applies vsync at the end of that frame and the counter appears at once.
// Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

namespace lap::ui {
class Toggle;
}

namespace lap::game {

class DisplaySettings : public Behaviour {
public:
    Ref<ui::Toggle> vsyncToggle;
    Ref<ui::Toggle> fpsToggle;

    void Start() override;
    void VsyncChanged(ui::Toggle& toggle);
    void FpsCounterChanged(ui::Toggle& toggle);
};

}  // namespace lap::game
