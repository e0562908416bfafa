#include "game/state/RaceResult.h"

#include "game/state/Keys.h"
#include "platform/storage/FundsStore.h"

namespace lap::game {

RaceRecords WriteRaceResult(const RaceResult& r) {
    RaceRecords out;

    // 1. Stars are never lowered.
    const auto starKey = Keys::LevelStar(r.level);
    if (starKey.get() <= r.stars) starKey.set(r.stars);
    out.storedStars = starKey.get();

    // 2. Best time, only for a known difficulty.
    if (Keys::GameModes::IsKnown(Keys::GameMode.get())) {
        out.bestTimeConsidered = true;
        const auto timeKey = Keys::BestTime(r.level);
        const float stored = timeKey.get();
        if (r.bestTime < stored || stored == 0.0f) {
            timeKey.set(r.bestTime);
            out.bestTimeRecorded = true;
            out.shownBestTime = r.bestTime;
        } else {
            out.shownBestTime = stored;
        }
    }

    // 3. Money.
    out.balance = FundsStore::Current().increaseBalance(Keys::MoneyBalance, r.totalPrize);

    // 4. Best rank only improves.
    const auto rankKey = Keys::PlayerRank(r.level);
    const int storedRank = rankKey.get();
    if (r.rank < storedRank || storedRank == 0) {
        rankKey.set(r.rank);
        out.shownBestRank = r.rank;
    } else {
        out.shownBestRank = storedRank;
    }

    // 5. Unlock the next level on two stars or more; never lowered.
    if (out.storedStars >= 2 && Keys::CurrentLevelUnlocked.get() <= r.level) {
        Keys::CurrentLevelUnlocked.set(r.level + 1);
        out.unlocked = true;
    }
    return out;
}

}  // namespace lap::game
