#pragma once
// GhostLap: the best lap of a level as a ghost: the player's car's poses every 1/20 s of lap
// clock with its speed and the distance driven, and the lap's three sector times. Kept in the
// saved store as text ("GhostLap"+L), written in the same frame as the best time it belongs to,
// so one commit holds both (a crash never leaves one without the other).
//
// Positions are kept to the centimetre and rotations to 1/32767 per quaternion component, a few
// tens of KB a lap. Decode refuses text that is not a ghost (an empty lap, a damaged store).
// Main thread only (plain data).
#include "game/race/RaceRecorder.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lap::game {

struct GhostLap {
    float lapTime = 0.0f;
    std::array<float, 3> sectors{};    // time of each sector (s); 0 when not crossed
    std::vector<PoseSample> samples;   // t from 0 (the start) to lapTime; rival poses unused

    std::string Encode() const;
    static std::optional<GhostLap> Decode(std::string_view text);
};

}  // namespace lap::game
