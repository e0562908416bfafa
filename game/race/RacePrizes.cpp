/*
 * Finds the difficulty's row in a fixed table and works the prizes out from it.
 */
#include "game/race/RacePrizes.h"

#include "game/state/Keys.h"

namespace lap::game {

RacePrizes PrizesFor(std::string_view gameMode, int level, int rank) {
    struct Row {
        std::string_view mode;
        int32_t perLevel, rankPrize, racePrize;
    };
    static constexpr Row kTable[] = {
        {Keys::GameModes::Easy, 200, 100, 200},
        {Keys::GameModes::Medium, 250, 150, 300},
        {Keys::GameModes::Hard, 300, 200, 400},
    };
    RacePrizes p;
    for (const Row& r : kTable) {
        if (r.mode != gameMode) continue;
        p.known = true;
        p.levelBounds = level * r.perLevel;
        // Division rounds down: rank 3 on Hard pays 200 / 3 = 66. The test also keeps a rank of 0
        // out of the divisor.
        p.rankPrize = rank >= 1 ? r.rankPrize / rank : 0;
        p.racePrize = r.racePrize;
    }
    return p;
}

}  // namespace lap::game
