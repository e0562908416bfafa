/*
 * Checks the command line parser with literal argument lists: one test reads a long valid line
 * back option by option, the other feeds in broken lines one at a time and looks for the telling
 * part of each error message.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

using namespace lap::app;

TEST(CommandLine, ValidOptions) {
    const ParseResult r = ParseCommandLine({"--headless", "--race", "3", "--difficulty", "Hard", "--car", "2",
                                            "--autopilot", "--data-dir", "/tmp/x", "--seed", "42", "--frames", "600",
                                            "--size", "800x600", "--screenshot", "a.png", "--dump-prefs"});
    ASSERT_TRUE(r.ok()) << r.error;
    const Options& o = r.options;
    EXPECT_TRUE(o.headless && o.autopilot && o.dumpPrefs);
    EXPECT_EQ(*o.race, 3);
    EXPECT_EQ(o.difficulty, "Hard");
    EXPECT_EQ(*o.car, 2);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(*o.seed, 42u);
    EXPECT_EQ(o.frames, 600);
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.screenshot, "a.png");
}

TEST(CommandLine, BadOptionsSayWhatIsWrong) {
    struct Case { std::vector<std::string> args; const char* mentions; };
    // "12abc" shows that a number must fill the whole argument, "--data-dir --headless" that an
    // option name is not taken as a value, and "--car 1" that a well-formed option is still
    // refused without --race.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-3"}, "--frames wants"},
        {{"--frames", "12abc"}, "not '12abc'"},
        {{"--race", "9"}, "--race wants a level from 0 to 8"},
        {{"--race", "1", "--difficulty", "Insane"}, "Easy, Medium or Hard"},
        {{"--car", "1"}, "go with --race"},
        {{"--size", "100"}, "WIDTHxHEIGHT"},
        {{"--seed", "x"}, "--seed wants"},
        {{"--data-dir", "--headless"}, "--data-dir needs a value"},
        {{"--quality", "4"}, "0, 1, 2 or 3"},
    };
    for (const Case& c : cases) {
        const ParseResult r = ParseCommandLine(c.args);
        EXPECT_FALSE(r.ok()) << c.args[0];
        // Only a substring is compared, so the wording around it may change.
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
    }
}
