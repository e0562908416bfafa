#pragma once
// CarLoader: reads the car files and validates them completely before any car is built.
// Every problem is collected (never only the first, never auto-fixed) with the file, a JSON pointer
// to the field and the reason with the value and the limit. A catalog with any error is refused as
// a whole: the lists are indexed by the saved car numbers, so dropping one bad car would shift every
// later car onto another car's purchases and upgrades. The game stops with the message instead.
//
// Files: <dataDir>/cars/index.json lists the two garages in order,
//   {"player": ["sprint", ...], "opponent": ["rival_a", ...]}
// and each id names <dataDir>/cars/<id>.json (layout in CarData.h). Car files not listed are
// reported as errors too (a car someone forgot to list would silently vanish from the garage).
//
// Refused values include every zero divisor of the driving model: maxSteerAngle (steering
// authority divides speed by it), shiftUpRPM - idleRPM (engine pitch), efficiencyTableStep
// (efficiency band); also gears without a negative reverse and a positive first gear, no driven
// axle, non-finite numbers and values outside the ranges below.
// Thread-safe (pure function of the files).
#include "content/cars/CarData.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace lap::content {

struct CarError {
    std::string file;
    std::string pointer;  // JSON pointer, e.g. "/setting/maxSteerAngle"; "" for the whole file
    std::string reason;   // with the value and the limit
    // "data/cars/sprint.json: /setting/maxSteerAngle: 0 is not above 0 (steering divides by it)"
    std::string str() const;
};

// Every error on its own line.
std::string JoinCarErrors(const std::vector<CarError>& errors);

struct CarCatalogResult {
    CarCatalog catalog;  // empty lists when refused
    std::vector<CarError> errors;
    bool ok() const { return errors.empty() && !catalog.player.empty() && !catalog.opponent.empty(); }
    std::string message() const;  // every error on its own line
};

class CarLoader {
public:
    // Parses one car file's JSON text; errors are appended (file label = `file`).
    static CarData Parse(std::string_view jsonText, const std::string& file, std::vector<CarError>& errors);
    static CarData FromJson(const nlohmann::json& j, const std::string& file, std::vector<CarError>& errors);
    // Reads index.json and every car file of <dataDir>/cars.
    static CarCatalogResult LoadCatalog(const std::string& dataDir);
    // The game data folder (platform/core/DataPath.h).
    static std::string DataDir();
};

}  // namespace lap::content
