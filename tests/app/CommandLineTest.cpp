/*
 * Feeds argument lists, without a program name, to ParseCommandLine and checks the ParseResult:
 * ok() first, then either the parsed options or the error text. Accepted lines are compared field
 * by field, refused ones by a fragment of their message. The last test takes its options from the
 * text of Usage(), so the layout of the help is part of its input. The tests share no state and
 * can run in any order.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lap::app;

TEST(CommandLine, ValidOptions) {
    const ParseResult r = ParseCommandLine({"--headless", "--race", "3", "--difficulty", "Hard", "--car", "2",
                                            "--autopilot", "--data-dir", "/tmp/x", "--seed", "42", "--frames", "600",
                                            "--size", "800x600", "--screenshot", "a.png", "--dump-prefs",
                                            "--telemetry", "drive.jsonl", "--frame-times", "f.txt"});
    // ASSERT leaves the test when the line is refused, so the optional values below are not
    // dereferenced after a failed parse.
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
    EXPECT_EQ(o.telemetry, "drive.jsonl");
    EXPECT_EQ(o.frameTimes, "f.txt");
}

TEST(CommandLine, AutopilotDriverProfiles) {
    struct Case {
        std::vector<std::string> args;
        bool casual;
    };
    // The word after --autopilot is optional: without it the result is the same as with expert,
    // and only casual sets the flag.
    const Case cases[] = {
        {{"--autopilot"}, false},
        {{"--autopilot", "expert"}, false},
        {{"--autopilot", "casual"}, true},
        {{"--autopilot", "--headless"}, false},  // the next option is not a profile
        {{"--race", "2", "--autopilot", "casual", "--seed", "4"}, true},
    };
    for (const Case& c : cases) {
        const ParseResult r = ParseCommandLine(c.args);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_TRUE(r.options.autopilot);
        EXPECT_EQ(r.options.casualAutopilot, c.casual) << c.args.size();
    }
}

TEST(CommandLine, BadOptionsSayWhatIsWrong) {
    struct Case { std::vector<std::string> args; const char* mentions; };
    // Each text is a fragment the message must contain, so the wording around it may change. An
    // option name in the place of a value counts as a missing value.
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
        {{"--telemetry", "--headless"}, "--telemetry needs a value"},
        {{"--autopilot", "fast"}, "--autopilot takes casual or expert, not 'fast'"},
        {{"--frame-times"}, "--frame-times needs a value"},
    };
    for (const Case& c : cases) {
        const ParseResult r = ParseCommandLine(c.args);
        EXPECT_FALSE(r.ok()) << c.args[0];
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
    }
}

// Every option the help lists with a value (a capitalised placeholder after it) refuses an empty
// one, so a script with an unset variable never falls back to the player's own save or files.
TEST(CommandLine, EmptyValueOfAnyOptionIsAUsageError) {
    std::vector<std::string> withValue;
    const std::string usage = Usage();
    // Finds options that start a line after two spaces; at is the line break, so the name begins
    // at at + 3. For "\n  --seed N" with at = 0, nameEnd is 9, the name is the 6 characters from
    // 3, and next is the N at 10.
    for (size_t at = usage.find("\n  --"); at != std::string::npos; at = usage.find("\n  --", at + 1)) {
        const size_t nameEnd = usage.find(' ', at + 3);
        const std::string name = usage.substr(at + 3, nameEnd - at - 3);
        const char next = usage[nameEnd + 1];
        if (next >= 'A' && next <= 'Z') withValue.push_back(name);
    }
    // Without this check, a change in the help's layout could leave the list empty and the loop
    // below would pass without testing anything.
    for (const char* known : {"--data-dir", "--screenshot", "--race", "--frames", "--seed"})
        EXPECT_NE(std::find(withValue.begin(), withValue.end(), known), withValue.end()) << known << " in\n" << usage;
    for (const std::string& name : withValue) {
        SCOPED_TRACE(name);
        // With a race so that race-only options are otherwise acceptable.
        const std::vector<std::string> args =
            name == "--race" ? std::vector<std::string>{name, ""} : std::vector<std::string>{"--race", "1", name, ""};
        const ParseResult r = ParseCommandLine(args);
        EXPECT_FALSE(r.ok());
        // The message must name the option itself, so a refusal for some other reason does not
        // pass.
        EXPECT_NE(r.error.find(name + " was given an empty value"), std::string::npos) << r.error;
    }
}
