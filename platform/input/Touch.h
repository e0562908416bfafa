#pragma once
// Touch: one finger on the screen as the game sees it in a frame.
// Positions are pixels of the drawable, origin at the bottom-left corner, y up.
// A value filled on the main thread each frame; copies may go anywhere.
#include "platform/core/Vector2.h"

namespace lap {

enum class TouchPhase {
    Began,       // the finger touched the screen this frame
    Moved,       // it moved since the last frame
    Stationary,  // it is down and did not move
    Ended,       // it was lifted this frame (the last frame it is reported)
    Canceled,    // the system took it away (a call, a gesture); also the last frame it is reported
};

struct Touch {
    int fingerId = 0;         // stable while the finger is down; reused after it is lifted
    Vector2 position;         // pixels, bottom-left origin
    Vector2 rawPosition;      // where the finger first touched
    Vector2 deltaPosition;    // movement since the last frame, pixels
    float deltaTime = 0.0f;   // seconds since the last change of this touch
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

}  // namespace lap
