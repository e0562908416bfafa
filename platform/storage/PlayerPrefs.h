#pragma once
// PlayerPrefs: the preference store as the game's components use it, a set of statics over
// PrefStore::Current() (see PrefStore.h for the type rules and how values are saved).
// Game code names its keys through game/state/Keys.h rather than writing literals here.
// Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

namespace lap {

class PlayerPrefs {
public:
    // Stored value, or `absent` when the key is absent or holds another type.
    static int32_t GetInt(std::string_view key, int32_t absent = 0);
    static float GetFloat(std::string_view key, float absent = 0.0f);
    static std::string GetString(std::string_view key, std::string_view absent = {});
    static void SetInt(std::string_view key, int32_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    // True when a value of any type is stored under the key.
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    // Removes every key, the funds store's stored balances included (see FundsStore.h).
    static void DeleteAll();
};

}  // namespace lap
