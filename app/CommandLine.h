#pragma once
// The launcher's command line. These are the launcher's options; the game itself reads none.
// Parse() never exits: it returns the options or an error message for the caller to print with
// the usage (exit code 2).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lap::app {

struct Options {
    bool headless = false;
    bool help = false;
    bool version = false;
    bool dumpPrefs = false;
    bool autopilot = false;
    bool casualAutopilot = false;  // --autopilot casual: the person-like driver
    bool fullscreen = false;
    int frames = -1;                    // -1: run until quit
    std::optional<uint64_t> seed;       // none: a seed from the clock
    std::string dataDir;                // empty: the user's data folder
    std::string screenshot;             // PNG of the last frame
    std::optional<int> race;            // level 0-7, 8 = free style
    std::string difficulty;             // "Easy", "Medium", "Hard"; empty = as stored
    std::optional<int> car;             // player car index
    std::string controls;               // "Buttons", "WheelSteer", "Accel"; empty = as stored
    std::optional<int> quality;         // 0-3
    std::string telemetry;              // JSON lines of the player's car per physics step; empty: none
    std::string record;                 // with --race: write the race's replay here
    std::string replay;                 // play this replay instead of a new race
    int width = 1280, height = 720;
    bool sizeGiven = false;             // --size was given (it wins over the stored window size)
    std::string frameTimes;             // file of every frame's duration, ms, one per line
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is valid
    bool ok() const { return error.empty(); }
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
std::string Usage();
std::string VersionText();

}  // namespace lap::app
