#pragma once
// RunButton: lets the back key (Escape: the keyboard's, the phone's back key and the pad's Back)
// press the Button on the same object, exactly as a tap would, every frame while the object is
// active. Only an interactable button fires (Button::Press): a disabled button, or one under a
// non-interactable group such as a panel behind an open dialog, stays silent. While an ad or an
// ads form covers the screen the key belongs to that view: only buttons marked `onCover` (its own
// close and answer buttons) fire then, so one press closes one layer.
// Main thread only.
#include "platform/scene/Behaviour.h"

namespace lap::game {

class RunButton : public Behaviour {
public:
    bool onCover = false;  // the button sits on a view that covers the screen

    void Update() override;
    // Whether the back key went down this frame.
    static bool BackKeyDown();
};

}  // namespace lap::game
