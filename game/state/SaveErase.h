#pragma once
// The two ways the game erases saved progress, as far as they touch the stores.
namespace lap::game {

// The settings panel's "erase" (the menu's EraseSave): deletes every key of the preference store
// (the stored balance included) and discards the running funds store, so the next use starts from
// the configured starting balance. The caller then resets its selection and reloads the boot scene.
void EraseSavedProgress();

// The rewards' "DeleteALL": deletes every key of the preference store but keeps the running money
// balance, and writes it back so that it survives a quit before the next money change.
void DeleteAllKeepBalance();

}  // namespace lap::game
