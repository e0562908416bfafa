/*
 * Checks the order in which the data folder is chosen: an override, then XDG_DATA_HOME, then HOME.
 * The environment is passed in as a function, so the cases neither read nor change the real one.
 */
#include "platform/storage/DataFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace lap {
namespace {

TEST(DataFolder, ResolvesOverrideThenXdgThenHome) {
    struct Case {
        const char* name;
        const char* overrideDir;
        std::map<std::string, std::string> env;
        const char* expected;
    };
    const Case cases[] = {
        {"override wins", "/tmp/d", {{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/tmp/d"},
        {"relative override kept", "saves", {{"HOME", "/h"}}, "saves"},
        {"xdg", "", {{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/h"}}, "/x/data/lapline"},
        {"relative xdg ignored", "", {{"XDG_DATA_HOME", "rel"}, {"HOME", "/h"}}, "/h/.local/share/lapline"},
        {"empty xdg ignored", "", {{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "/h/.local/share/lapline"},
        {"home", "", {{"HOME", "/home/p"}}, "/home/p/.local/share/lapline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tells an unset variable (nullopt) from one set to an empty text, which the "empty xdg
        // ignored" case needs.
        const auto env = [&](const char* n) -> std::optional<std::string> {
            auto it = c.env.find(n);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        // The override is used exactly as given, while the two environment paths get "lapline"
        // added at the end.
        EXPECT_EQ(ResolveDataFolder(c.overrideDir, env), std::filesystem::path(c.expected));
    }
    // Without HOME the user database (or a local folder) still gives a usable path.
    const auto none = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    // Only checked for being non-empty, since the result depends on the machine.
    EXPECT_FALSE(ResolveDataFolder("", none).empty());
}

}  // namespace
}  // namespace lap
