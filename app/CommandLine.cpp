/*
 * Turns the argument list into Options in one pass from left to right, and supplies the usage and
 * version texts. Options that need a value take the next argument through a local helper, which
 * moves the loop index past it. The first error ends parsing and comes back as text beside the
 * options filled so far, so callers check the error before using them. Rules about combinations
 * run after the loop, which lets the options come in any order.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <fmt/format.h>

namespace lap::app {

namespace {

// The whole string has to be one number: "12x" stops at the x and fails, and so do a leading
// space, a plus sign or a value too large for T. For "12x" out already holds 12 when false is
// returned, so it must not be used after a failure.
template <typename T>
bool parseNumber(const std::string& s, T& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// Splits at the first x, so "1280x720" gives 1280 and 720, while "1280x720x2" fails because
// "720x2" is not a number. Width must be 160 to 16384 and height 120 to 16384; w and h may be
// changed even when the result is false.
bool parseSize(const std::string& s, int& w, int& h) {
    const size_t x = s.find('x');
    if (x == std::string::npos) return false;
    return parseNumber(s.substr(0, x), w) && parseNumber(s.substr(x + 1), h) && w >= 160 && h >= 120 && w <= 16384 &&
           h <= 16384;
}

}  // namespace

std::string VersionText() { return "lapline 0.1.0"; }

// Plain text with no link to the parser's chain of comparisons, so a new option has to be added in
// both places.
std::string Usage() {
    return "usage: lapline [options]\n"
           "  --headless             no window and no sound; simulated frame time (1/60 s), never sleeps\n"
           "  --frames N             stop after N frames\n"
           "  --race LEVEL           start straight in a race: 0-7, or 8 for the free-style arena\n"
           "  --difficulty D         with --race: Easy, Medium or Hard\n"
           "  --car N                with --race: the player's car (index in the garage list)\n"
           "  --controls C           with --race: Buttons, WheelSteer or Accel\n"
           "  --autopilot [casual]   the player's car drives itself through the player's controls; casual:\n"
           "                         like a casual player (steering buttons as taps, 0.2 s late, one per seed)\n"
           "  --screenshot FILE      write a PNG of the last frame before exit\n"
           "  --data-dir DIR         keep saved progress in DIR (default: ~/.local/share/lapline)\n"
           "  --seed N               seed of the game's random numbers (same seed, same race)\n"
           "  --size WxH             window size (default: as the window was left, else 1280x720)\n"
           "  --fullscreen           full-screen window (F11 or Alt+Return switches while playing)\n"
           "  --quality Q            rendering quality 0-3 for this run\n"
           "  --dump-prefs           print the saved store as JSON after the run\n"
           "  --record FILE          with --race: write the race's replay to FILE when it ends\n"
           "  --replay FILE          play a replay: the same race again (headless: its result line)\n"
           "  --telemetry FILE       write the player's car at every physics step to FILE, one JSON object a line\n"
           "  --frame-times FILE     write every frame's duration to FILE (milliseconds, one per line)\n"
           "  --help                 this text\n"
           "  --version              the game's version\n";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) -> bool {
            // rfind with position 0 tests only the start of the string. In "--frames --headless"
            // the value counts as missing, while the -5 of "--frames -5" is passed on and refused
            // by the range check instead.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                r.error = fmt::format("option {} needs a value", a);
                return false;
            }
            // An empty value is never meant: it comes from an unset variable in a script, and read
            // as "the default" it would let `--data-dir "$DIR"` play in (or erase) the player's save.
            if (args[i + 1].empty()) {
                r.error = fmt::format("option {} was given an empty value", a);
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--dump-prefs") o.dumpPrefs = true;
        else if (a == "--autopilot") {
            // The driver: "casual" (a person-like one) or "expert" (the default) when given.
            o.autopilot = true;
            // The profile is optional, so this does not use value(). Whatever follows without a
            // leading "--" is taken as the profile, and an empty string is refused because it
            // matches neither name.
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
                const std::string& profile = args[++i];
                if (profile == "casual") o.casualAutopilot = true;
                else if (profile != "expert")
                    r.error = fmt::format("--autopilot takes casual or expert, not '{}'", profile);
            }
        }
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--frames") {
            if (!value(v)) return r;
            // Negative counts are refused because -1 in Options stands for running until quit.
            // Zero is valid and runs no frames.
            if (!parseNumber(v, o.frames) || o.frames < 0) r.error = fmt::format("--frames wants a whole number >= 0, not '{}'", v);
        } else if (a == "--seed") {
            if (!value(v)) return r;
            // Unsigned, so a minus sign fails to parse. The seed is optional in Options, which
            // keeps a given 0 distinct from no seed.
            uint64_t s = 0;
            if (!parseNumber(v, s)) r.error = fmt::format("--seed wants a whole number >= 0, not '{}'", v);
            else o.seed = s;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return r;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return r;
        } else if (a == "--race") {
            if (!value(v)) return r;
            int l = 0;
            if (!parseNumber(v, l) || l < 0 || l > 8) r.error = fmt::format("--race wants a level from 0 to 8, not '{}'", v);
            else o.race = l;
        } else if (a == "--difficulty") {
            if (!value(v)) return r;
            if (v != "Easy" && v != "Medium" && v != "Hard")
                r.error = fmt::format("--difficulty wants Easy, Medium or Hard, not '{}'", v);
            else o.difficulty = v;
        } else if (a == "--car") {
            if (!value(v)) return r;
            int c = 0;
            // Only the lower bound is checked, since the parser does not know how many cars there
            // are.
            if (!parseNumber(v, c) || c < 0) r.error = fmt::format("--car wants a car index >= 0, not '{}'", v);
            else o.car = c;
        } else if (a == "--controls") {
            if (!value(v)) return r;
            if (v != "Buttons" && v != "WheelSteer" && v != "Accel")
                r.error = fmt::format("--controls wants Buttons, WheelSteer or Accel, not '{}'", v);
            else o.controls = v;
        } else if (a == "--quality") {
            if (!value(v)) return r;
            int q = 0;
            if (!parseNumber(v, q) || q < 0 || q > 3) r.error = fmt::format("--quality wants 0, 1, 2 or 3, not '{}'", v);
            else o.quality = q;
        } else if (a == "--record") {
            if (!value(o.record)) return r;
        } else if (a == "--replay") {
            if (!value(o.replay)) return r;
        } else if (a == "--telemetry") {
            if (!value(o.telemetry)) return r;
        } else if (a == "--size") {
            if (!value(v)) return r;
            if (!parseSize(v, o.width, o.height)) r.error = fmt::format("--size wants WIDTHxHEIGHT such as 1280x720, not '{}'", v);
            // Width and height have defaults, so their values cannot show whether the player chose
            // them: "--size 1280x720" equals the default and must still win over the stored size.
            o.sizeGiven = true;
        } else if (a == "--frame-times") {
            if (!value(o.frameTimes)) return r;
        } else {
            // Bare words and the joined form "--race=3" end up here too, as names are compared
            // whole.
            r.error = fmt::format("unknown option '{}'", a);
        }
        if (!r.error.empty()) return r;
    }
    // The optionals are tested for presence, so "--car 0" without --race is an error as well. A
    // replay refuses --seed because the launcher takes the seed from the replay itself.
    if (!o.race && (!o.difficulty.empty() || o.car || !o.controls.empty()))
        r.error = "--difficulty, --car and --controls go with --race";
    else if (!o.record.empty() && !o.race)
        r.error = "--record goes with --race (a race started from the command line)";
    else if (!o.replay.empty() && (o.race || o.autopilot || !o.record.empty() || o.seed))
        r.error = "--replay plays a recorded race: it takes no --race, --autopilot, --record or --seed";
    return r;
}

}  // namespace lap::app
