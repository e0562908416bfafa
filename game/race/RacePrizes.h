#pragma once
// The prize money of a finished race, by difficulty ("GameMode"), level L and finishing rank
// (integer division):
//   "Easy"    level bonus L x 200, rank prize 100 / rank, race prize 200
//   "Medium"  level bonus L x 250, rank prize 150 / rank, race prize 300
//   "Hard"    level bonus L x 300, rank prize 200 / rank, race prize 400
// Any other difficulty is not a prize table (known = false): the race controller then leaves its
// prize fields as they were. A rank below 1 (which a race cannot give) pays no rank prize.
// The race controller pays these; the garage's economy table (game/menu/Economy.h) plans with them.
#include <cstdint>
#include <string_view>

namespace lap::game {

struct RacePrizes {
    bool known = false;  // the difficulty has a prize table
    int32_t levelBounds = 0;
    int32_t rankPrize = 0;
    int32_t racePrize = 0;
    int32_t total() const { return levelBounds + rankPrize + racePrize; }
};

RacePrizes PrizesFor(std::string_view gameMode, int level, int rank);

}  // namespace lap::game
