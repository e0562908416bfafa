#pragma once
// CarFigures: what the garage's stat bars show for a car: figures measured on the proving ground
// for the car as upgraded, at each of the six levels (0 to 5 purchases) of the upgrade kind that
// moves them. The table is data/config/car_figures.json, written by the car_figures tool
// (bench/vehicle) from the car files; a test keeps it in step with them.
//
// data/config/car_figures.json:
//   { "carFilesHash": "0123456789abcdef",
//     "cars": { "sprint": { "topSpeed": [6 readouts], "eightyTo140": [6 s], "braking": [6 m],
//                           "lateralG": [6 g] }, ... } }
// topSpeed and eightyTo140 follow the engine level, braking the brake level, lateralG the handling
// level. Members starting with '_' are comments.
//
// GarageBars maps the figures to bar lengths over the whole garage (every car at every level),
// so the slowest car at level 0 shows a short bar, the best at level 5 a full one, and each
// purchase moves the bar by what it measurably changes.
// Main thread only (SharedCarFigures); the rest is plain data.
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lap::game {

struct CarFigures {
    static constexpr int kLevels = 6;
    std::array<float, kLevels> topSpeed{};   // speed readout after 60 s at full throttle
    std::array<float, kLevels> eightyTo140{};  // s from a readout of 80 to 140 at full throttle (in gear:
                                               // where the engine, not the tyres, sets the pace)
    std::array<float, kLevels> braking{};    // m from a readout of 100 to standstill
    std::array<float, kLevels> lateralG{};   // g held on the skid pad
    bool measured = false;                   // false: no figures for this car (bars empty)
};

// A stored upgrade level (0, 0.2, ... 1.0) as a purchase count 0..5.
int UpgradeLevelIndex(float level);

struct CarFiguresTable {
    std::string carFilesHash;                   // of the car files the figures were measured from
    std::map<std::string, CarFigures> cars;     // by car id
};
struct CarFiguresLoad {
    CarFiguresTable table;
    std::string error;  // empty when read; else names the file and the field
    bool ok() const { return error.empty(); }
};
CarFiguresLoad LoadCarFigures(const std::filesystem::path& file);
CarFiguresLoad ParseCarFigures(std::string_view json, std::string_view fileForMessages);
// The table as the file holds it (the tool writes it; ParseCarFigures reads it back unchanged).
std::string CarFiguresJson(const CarFiguresTable& table);
std::filesystem::path CarFiguresFile();
// CarFiguresFile() read on first use (a fault is logged once and gives an empty table).
const CarFiguresTable& SharedCarFigures();

class GarageBars {
public:
    enum Stat { TopSpeed = 0, Acceleration, Braking, Handling, kStats };
    static constexpr float kShortest = 0.12f;  // the worst figure of the garage still shows a bar

    // Ranges over every measured car and level of `cars`.
    static GarageBars Over(const std::vector<const CarFigures*>& cars);
    // Bar length 0..1 of `stat` for `car` at upgrade level `level` (0..5); 0 without figures.
    float Fill(Stat stat, const CarFigures& car, int level) const;
    // The figure as text beside the bar: "212", "80-140 4.42 s", "41 m", "1.45 g"; "--" without.
    static std::string Text(Stat stat, const CarFigures& car, int level);
    static float Figure(Stat stat, const CarFigures& car, int level);

private:
    std::array<float, kStats> worst_{}, best_{};
};

}  // namespace lap::game
