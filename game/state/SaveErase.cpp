#include "game/state/SaveErase.h"

#include "game/state/Keys.h"
#include "platform/storage/FundsStore.h"
#include "platform/storage/PlayerPrefs.h"

namespace lap::game {

void EraseSavedProgress() {
    PlayerPrefs::DeleteAll();
    FundsStore::Discard();
}

void DeleteAllKeepBalance() {
    // Take the running store (and with it every stored balance) before the keys go.
    FundsStore& funds = FundsStore::Current();
    funds.balance(Keys::MoneyBalance);
    PlayerPrefs::DeleteAll();
    funds.Persist();
}

}  // namespace lap::game
