#pragma once
// TrackLoader: reads a track file and validates it completely before anything is built.
// Validation collects ALL errors (it never stops at the first and never auto-fixes), each with
// the file, a JSON pointer to the offending value, a code and a reason with the value and the
// limit. A track with any error is refused: the race scene shows no track and never starts a
// race on it (the refusal is logged once with every reason).
//
// Codes:
//   E_JSON     the file cannot be read or is not JSON
//   E_SCHEMA   unknown key, wrong type, missing id / theme / seed, bad enum text
//   E_POINTS   fewer than 4 points, neighbours closer than 4 m, or a position or height more
//              than 10 km from the origin
//   E_WIDTH    road width outside 7..30 m
//   E_BANK     |bank| > 25 degrees (45 in the arena)
//   E_GRADE    more than 20 % climb or fall over any 20 m
//   E_RADIUS   a corner tighter than w/2 + shoulder + 2 m (the inner edge would fold)
//   E_LENGTH   lap outside 700..3500 m (points or segments far beyond it are refused before
//              the centre line is built)
//   E_GRID     less than 40 m of straight road after finishS
//   E_OVERLAP  two parts of the road overlap without a bridge of >= 6 m clearance
//   E_CLOSURE  segments miss their start by more than 2 m or 2 degrees
//   E_CHAIN    the waypoint chain would not bring a follower back to its start
//   E_THEME    a theme value out of range (colour channel, fog density, scenery type)
// Thread-safe (pure function of its input): scene loads may run it on a worker thread.
#include "content/tracks/TrackData.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lap::content {

struct TrackError {
    std::string file;
    std::string pointer;  // JSON pointer, e.g. "/points/3/w"; "" for the whole file
    std::string code;     // E_*
    std::string reason;   // with the value and the limit, e.g. "width 5 m is below 7 m"
    // "data/tracks/coast.json: /points/3/w: E_WIDTH: width 5 m is below 7 m"
    std::string str() const;
};

struct TrackLoadResult {
    std::shared_ptr<const TrackData> track;  // null when refused
    std::vector<TrackError> errors;
    bool ok() const { return track != nullptr && errors.empty(); }
    // Every error on its own line (empty when ok).
    std::string message() const;
};

class TrackLoader {
public:
    // Reads and validates a file. `fileLabel` names it in messages (default: the path).
    static TrackLoadResult LoadFile(const std::string& path);
    // Parses and validates JSON text; `fileLabel` names the source in messages.
    static TrackLoadResult Parse(std::string_view jsonText, const std::string& fileLabel);

    // The data folder: LAPLINE_DATA_DIR from the environment when set, else the source tree's
    // data/ folder (built-in). Track files are <dataDir>/tracks/<id>.json.
    static std::string DataDir();
    // Path of the track file of a level: 0..7 race levels, 8 the free-style arena; empty for
    // other numbers. Each file also states its level, and the loader checks it matches.
    static std::string LevelFile(int level, const std::string& dataDir = DataDir());
    // Every shipped track file (levels 0..8), in level order.
    static std::vector<std::string> ShippedFiles(const std::string& dataDir = DataDir());

    // Loads the level's track and logs a refusal (file and every reason) as an error.
    static TrackLoadResult LoadLevel(int level, const std::string& dataDir = DataDir());
};

}  // namespace lap::content
