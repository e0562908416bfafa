#pragma once
// FpsCounter: the optional frame-rate counter in a corner of the screen ("ShowFps" setting). It
// averages real frame time over half a second, so the figure can be read while it changes, and
// writes its label only when the figure does (no text churn per frame). Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

namespace lap::ui {
class Text;
}

namespace lap::game {

class FpsCounter : public Behaviour {
public:
    Ref<ui::Text> label;      // shown while the setting is on
    float window = 0.5f;      // seconds of frames averaged per figure

    void Update() override;
    // Frames per second for `frames` frames that took `seconds` of real time (0 for none).
    static int Figure(int frames, float seconds);

private:
    int frames_ = 0;
    float seconds_ = 0.0f;
    int shown_ = -1;
};

}  // namespace lap::game
