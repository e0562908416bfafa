#pragma once
// DisplaySettings: the settings panel's display switches, vsync, the frame-rate counter and the
// ghost of the best lap. They show the stored settings when the panel is built and store a
// change the moment it is made; the window applies vsync at the end of that frame, the counter
// appears at once and the ghost follows from the next race (or at once, in a race).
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
    Ref<ui::Toggle> ghostToggle;

    void Start() override;
    void VsyncChanged(ui::Toggle& toggle);
    void FpsCounterChanged(ui::Toggle& toggle);
    void GhostChanged(ui::Toggle& toggle);
};

}  // namespace lap::game
