#pragma once
// RaceActions: the player's race actions that change how a race runs (tap to start, pause,
// resume, car reset), announced where they happen so a recorder can note them.
//
//   RaceActions::Listen([](RaceAction a) { ... });   // one listener (the recorder), or nullptr
//   RaceActions::Emit(RaceAction::Pause);
//
// Main thread only.
#include <cstdint>
#include <functional>

namespace lap::game {

enum class RaceAction : uint8_t { TapToStart = 1, Pause = 2, Resume = 3, ResetCar = 4 };

class RaceActions {
public:
    using Fn = std::function<void(RaceAction)>;
    static void Listen(Fn fn);
    static void Emit(RaceAction action);
};

}  // namespace lap::game
