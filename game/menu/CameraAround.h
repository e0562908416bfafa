#pragma once
// CameraAround: turns the menu camera slowly around the car on display, and faster while the
// player drags a finger (or the mouse) across the turning area.
//
// Every frame, with dt the frame time and clamp01 limiting to [0, 1]:
//   one touch on the screen and areaTouch set:
//     a touch that did not move keeps the turn `x` and the field of view as they are; otherwise
//     d = its horizontal movement in pixels limited to [-2, 2], x += (speed * d - x) * clamp01(5 dt),
//     and the field of view, limited to [50, 60], eases toward 50: fov += (50 - fov) * clamp01(3 dt);
//   otherwise (no touch, several, or a touch that began elsewhere):
//     x += (speed * dt - x) * clamp01(5 dt) and fov += (60 - fov) * clamp01(3 dt);
//   then the camera object turns about the world's vertical axis through `target` by x degrees.
// Left alone it settles at `speed` degrees per second; while dragging up to 10 degrees per frame.
// The camera is the main camera (Camera::main()); without one the field of view is left alone.
// Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

namespace lap {
class GameObject;
}

namespace lap::game {

class CameraAround : public Behaviour {
public:
    bool areaTouch = false;   // a drag that started on the turning area is in progress
    Ref<GameObject> target;   // the point circled (the car on display)
    float speed = 5.0f;       // turning speed
    float x = 0.0f;           // current turn per frame, degrees

    // Bound to the turning area's press (true) and release (false).
    void SetAreaTouchValue(bool temp) { areaTouch = temp; }

    void Update() override;
};

}  // namespace lap::game
