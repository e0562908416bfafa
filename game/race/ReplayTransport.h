#pragma once
// ReplayTransport: the play controls of a replay, the same on the command line's `--replay` and
// the results panel's WATCH REPLAY: pause, x0.25 / x1 / x4, the camera key and back, and the
// replay clock they drive.
//
//   ReplayTransport t;
//   t.Reset(lapTime);                       // at 0, playing at x1
//   t.Apply(ReplayCommandForKey(key));      // Space, 1 / 2 / 3, C, Escape (C and Escape are the caller's)
//   float now = t.Advance(realSeconds);     // real frame time x speed; nothing while paused
//
// The clock stops at the end and pauses there; playing again from the end starts over. Seconds
// of replay clock; plain data, no allocation. Main thread only.
#include "platform/input/KeyCode.h"

#include <cstdint>

namespace lap::game {

enum class ReplayCommand : uint8_t { None, PauseToggle, Slow, Normal, Fast, NextCamera, Back };

// The replay keys: Space (a pad's Start) pauses and plays, 1 / 2 / 3 (or the keypad's) play at
// x0.25 / x1 / x4, C changes the view, Escape (a phone's back key, a pad's B) leaves.
ReplayCommand ReplayCommandForKey(KeyCode key);
// The command of the first replay key that went down this frame (Input), None when no such key did.
ReplayCommand ReplayCommandThisFrame();

class ReplayTransport {
public:
    static constexpr float kSlow = 0.25f, kNormal = 1.0f, kFast = 4.0f;

    // At the start of a replay `length` seconds long, playing at x1.
    void Reset(float length);
    // Pause, play and the speeds; the camera and back commands are left to the caller.
    void Apply(ReplayCommand command);
    void TogglePause();
    void SetSpeed(float speed) { speed_ = speed; }
    // Jumps to `time` (limited to the replay), playing or paused as before.
    void Seek(float time);
    // Moves the clock by `realSeconds` x speed (nothing while paused) and returns the new time.
    float Advance(float realSeconds);

    float time() const { return time_; }
    float length() const { return length_; }
    float speed() const { return speed_; }
    bool paused() const { return paused_; }
    bool atEnd() const { return time_ >= length_; }

private:
    float time_ = 0.0f, length_ = 0.0f, speed_ = kNormal;
    bool paused_ = false;
};

}  // namespace lap::game
