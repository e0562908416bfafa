#pragma once
// The saved records of a finished race, written in this order:
//   1. stars: "LevelStar"+L becomes `stars` when the stored count (default 0) is at most `stars`,
//      so it is never lowered;
//   2. best time, only when "GameMode" is Easy, Medium or Hard: "BestTime"+L becomes `bestTime`
//      when bestTime < stored or stored == 0;
//   3. money: the balance "mymoney" grows by `totalPrize` (never below 0);
//   4. best rank: "PlayerRank"+L becomes `rank` when rank < stored or stored == 0;
//   5. unlock: "CurrentLevelUnlocked" becomes L + 1 when "LevelStar"+L (after step 1) is at least 2
//      and the stored value (default 0) is at most L. It is never lowered.
// The race controller shows the returned values on its results panel.
#include <cstdint>

namespace lap::game {

struct RaceResult {
    int level = 0;           // L: 0-7 race levels, 8 free style
    int stars = 0;           // 0-3 earned in this race
    float bestTime = 0.0f;   // the player's best time of this race (s)
    int32_t totalPrize = 0;  // level bonus + rank prize + race prize
    int rank = 1;            // finishing position, 1 = first
};

struct RaceRecords {
    int storedStars = 0;         // "LevelStar"+L after the write-back
    bool bestTimeRecorded = false;
    bool bestTimeConsidered = false;  // GameMode was a known difficulty
    float shownBestTime = 0.0f;  // the new best when recorded, else the stored one (0 if not considered)
    int shownBestRank = 0;       // the new rank when recorded, else the stored one
    bool unlocked = false;       // "CurrentLevelUnlocked" was raised to L + 1
    int32_t balance = 0;         // "mymoney" after the prize
};

// Writes the records of `result` to the current preference and funds stores (steps above).
RaceRecords WriteRaceResult(const RaceResult& result);

}  // namespace lap::game
