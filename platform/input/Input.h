#pragma once
// Input: the statics game code reads, over the current InputSystem (see InputSystem.h).
// Without an InputSystem every query reads as "nothing pressed": keys up, axes 0, no touches,
// the tilt of a phone lying flat, and Vibrate does nothing.
//
//   float steer = Input::GetAxis("Horizontal");        // smoothed, -1..1
//   bool boost  = Input::GetKey(KeyCode::LeftShift);
//   if (Input::GetKeyDown("page up")) ShiftUp();       // pressed this frame
//
// Main thread only. The queries are cheap (a table lookup); call them every frame freely.
#include "platform/core/Vector3.h"
#include "platform/input/KeyCode.h"
#include "platform/input/Touch.h"

#include <string_view>

namespace lap {

class Input {
public:
    // Named axes ("Horizontal", "Vertical", "Mouse X", ...): smoothed value and the unsmoothed one.
    // An unknown name reads 0 (logged once).
    static float GetAxis(std::string_view axisName);
    static float GetAxisRaw(std::string_view axisName);
    // Named buttons ("Jump", "Fire1", "Submit", "Cancel"...): held, pressed this frame, released this frame.
    static bool GetButton(std::string_view buttonName);
    static bool GetButtonDown(std::string_view buttonName);
    static bool GetButtonUp(std::string_view buttonName);

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    // By name ("page up", "left shift", "space", "a"); an unknown name reads false (logged once).
    static bool GetKey(std::string_view keyName);
    static bool GetKeyDown(std::string_view keyName);
    static bool GetKeyUp(std::string_view keyName);
    static bool anyKey();
    static bool anyKeyDown();
    // A keyboard key or gamepad button (not the mouse) went down this frame.
    static bool anyKeyOrPadButtonDown();

    static bool GetMouseButton(int button);      // 0 left, 1 right, 2 middle
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();              // pixels, bottom-left origin; z = 0
    static bool mousePresent();

    static int touchCount();
    // index in [0, touchCount()); anything else is a caller's bug (asserted).
    static Touch GetTouch(int index);
    static bool touchSupported();
    // The device has a real touch screen (the mouse standing in for a finger does not count).
    static bool touchScreen();

    // Device tilt in g (+x right, +y up the screen, +z out of it); flat face-up is (0, 0, -1).
    static Vector3 acceleration();
    // One short buzz of the phone or the gamepad.
    static void Vibrate();
};

}  // namespace lap
