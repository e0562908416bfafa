/*
 * Passes every call straight to the store that PrefStore::Current() returns at that moment, so
 * nothing is cached here, and a SetCurrent between two calls sends the second one to the other
 * store.
 */
#include "platform/storage/PlayerPrefs.h"

#include "platform/storage/PrefStore.h"

namespace lap {

int32_t PlayerPrefs::GetInt(std::string_view key, int32_t absent) { return PrefStore::Current().GetInt(key, absent); }
float PlayerPrefs::GetFloat(std::string_view key, float absent) { return PrefStore::Current().GetFloat(key, absent); }
// The result is an owned copy, so it stays valid after the key is written or deleted.
std::string PlayerPrefs::GetString(std::string_view key, std::string_view absent) {
    return PrefStore::Current().GetString(key, absent);
}
void PlayerPrefs::SetInt(std::string_view key, int32_t value) { PrefStore::Current().SetInt(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { PrefStore::Current().SetFloat(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { PrefStore::Current().SetString(key, value); }
bool PlayerPrefs::HasKey(std::string_view key) { return PrefStore::Current().HasKey(key); }
void PlayerPrefs::DeleteKey(std::string_view key) { PrefStore::Current().DeleteKey(key); }
void PlayerPrefs::DeleteAll() { PrefStore::Current().DeleteAll(); }

}  // namespace lap
