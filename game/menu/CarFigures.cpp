#include "game/menu/CarFigures.h"

#include "platform/core/DataPath.h"
#include "platform/core/Log.h"
#include "platform/services/SettingsFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace lap::game {

namespace {

constexpr const char* kSeries[] = {"topSpeed", "eightyTo140", "braking", "lateralG"};

std::array<float, CarFigures::kLevels>& series(CarFigures& c, int k) {
    switch (k) {
        case 0: return c.topSpeed;
        case 1: return c.eightyTo140;
        case 2: return c.braking;
        default: return c.lateralG;
    }
}
const std::array<float, CarFigures::kLevels>& series(const CarFigures& c, int k) {
    return series(const_cast<CarFigures&>(c), k);
}

// Higher is better for top speed and grip, lower for the two times and distances.
bool higherIsBetter(GarageBars::Stat s) { return s == GarageBars::TopSpeed || s == GarageBars::Handling; }

std::string readCar(const std::string& id, const SettingsValue& v, CarFigures& out) {
    if (!v.isObject()) return "field \"cars." + id + "\" must be an object";
    bool seen[4] = {};
    for (const auto& [name, list] : v.members) {
        int k = 0;
        while (k < 4 && name != kSeries[k]) ++k;
        if (k == 4) return "unknown field \"cars." + id + "." + name + "\"";
        const std::string where = "field \"cars." + id + "." + name + "\"";
        if (!list.isArray() || list.items.size() != CarFigures::kLevels)
            return where + " must be an array of " + std::to_string(CarFigures::kLevels) + " numbers (upgrade levels 0 to 5)";
        for (size_t i = 0; i < list.items.size(); ++i) {
            const SettingsValue& x = list.items[i];
            if (!x.isNumber() || !std::isfinite(x.number) || x.number <= 0.0 || x.number > 1000.0)
                return where + " must hold numbers above 0 and at most 1000";
            series(out, k)[i] = static_cast<float>(x.number);
        }
        seen[k] = true;
    }
    for (int k = 0; k < 4; ++k)
        if (!seen[k]) return "field \"cars." + id + "\" has no \"" + kSeries[k] + "\"";
    out.measured = true;
    return {};
}

std::string readTable(const SettingsValue& root, CarFiguresTable& out) {
    if (!root.isObject()) return "the top level must be an object";
    bool haveCars = false;
    for (const auto& [name, value] : root.members) {
        if (name == "carFilesHash") {
            if (!value.isString()) return "field \"carFilesHash\" must be a string";
            out.carFilesHash = value.string;
        } else if (name == "cars") {
            if (!value.isObject()) return "field \"cars\" must be an object";
            for (const auto& [id, car] : value.members) {
                CarFigures f;
                if (std::string e = readCar(id, car, f); !e.empty()) return e;
                out.cars[id] = f;
            }
            haveCars = true;
        } else {
            return "unknown field \"" + name + "\"";
        }
    }
    if (!haveCars) return "no field \"cars\"";
    return {};
}

CarFiguresLoad fromSettings(const SettingsLoad& s, std::string_view file) {
    CarFiguresLoad l;
    if (!s.ok()) {
        l.error = "car figures: " + s.error;
        return l;
    }
    CarFiguresTable read;
    if (std::string e = readTable(s.root, read); !e.empty()) {
        l.error = "car figures '" + std::string(file) + "': " + e;
        return l;
    }
    l.table = std::move(read);
    return l;
}

}  // namespace

int UpgradeLevelIndex(float level) {
    if (!std::isfinite(level)) return 0;
    return std::clamp(static_cast<int>(std::lround(level / 0.2f)), 0, CarFigures::kLevels - 1);
}

CarFiguresLoad LoadCarFigures(const std::filesystem::path& file) { return fromSettings(ReadSettingsFile(file), file.string()); }

CarFiguresLoad ParseCarFigures(std::string_view json, std::string_view fileForMessages) {
    return fromSettings(ParseSettings(json, fileForMessages), fileForMessages);
}

std::string CarFiguresJson(const CarFiguresTable& table) {
    // One car per line block, figures rounded as the garage shows them (one more digit).
    constexpr const char* kFormat[] = {"{:.1f}", "{:.2f}", "{:.1f}", "{:.3f}"};
    std::string out = "{\n  \"_about\": \"Proving-ground figures of the garage's cars by upgrade level 0-5 (topSpeed and "
                      "eightyTo140 by engine level, braking by brake level, lateralG by handling level). Written by "
                      "bench/vehicle car_figures from the car files whose hash it keeps; do not edit by hand.\",\n";
    out += fmt::format("  \"carFilesHash\": \"{}\",\n  \"cars\": {{", table.carFilesHash);
    bool firstCar = true;
    for (const auto& [id, car] : table.cars) {
        out += firstCar ? "\n" : ",\n";
        firstCar = false;
        out += fmt::format("    \"{}\": {{", id);
        for (int k = 0; k < 4; ++k) {
            out += fmt::format("{}\n      \"{}\": [", k == 0 ? "" : ",", kSeries[k]);
            for (int i = 0; i < CarFigures::kLevels; ++i)
                out += (i == 0 ? "" : ", ") + fmt::format(fmt::runtime(kFormat[k]), series(car, k)[static_cast<size_t>(i)]);
            out += "]";
        }
        out += "\n    }";
    }
    out += "\n  }\n}\n";
    return out;
}

std::filesystem::path CarFiguresFile() { return GameDataDir() / "config" / "car_figures.json"; }

const CarFiguresTable& SharedCarFigures() {
    static const CarFiguresTable table = [] {
        CarFiguresLoad l = LoadCarFigures(CarFiguresFile());
        if (!l.ok()) Log::Warn("{}; the garage's stat bars stay empty", l.error);
        return l.table;
    }();
    return table;
}

float GarageBars::Figure(Stat stat, const CarFigures& car, int level) {
    // A purchase only adds power, brake torque or steering lock, so it never makes the car worse:
    // a level measured a shade worse than one below it (the proving ground's noise, a few
    // hundredths) shows the better figure instead of a bar that shrinks after buying.
    const int top = std::clamp(level, 0, CarFigures::kLevels - 1);
    const bool higher = higherIsBetter(stat);
    float best = 0.0f;
    for (int l = 0; l <= top; ++l) {
        const size_t i = static_cast<size_t>(l);
        const float f = stat == TopSpeed ? car.topSpeed[i] : stat == Acceleration ? car.eightyTo140[i]
                      : stat == Braking  ? car.braking[i]  : car.lateralG[i];
        if (l == 0 || (higher ? f > best : f < best)) best = f;
    }
    return best;
}

GarageBars GarageBars::Over(const std::vector<const CarFigures*>& cars) {
    GarageBars b;
    bool any = false;
    for (const CarFigures* c : cars) {
        if (c == nullptr || !c->measured) continue;
        for (int s = 0; s < kStats; ++s) {
            const bool higher = higherIsBetter(static_cast<Stat>(s));
            for (int level = 0; level < CarFigures::kLevels; ++level) {
                const float f = Figure(static_cast<Stat>(s), *c, level);
                if (!any && level == 0) b.worst_[s] = b.best_[s] = f;
                b.worst_[s] = higher ? std::min(b.worst_[s], f) : std::max(b.worst_[s], f);
                b.best_[s] = higher ? std::max(b.best_[s], f) : std::min(b.best_[s], f);
            }
        }
        any = true;
    }
    return b;
}

float GarageBars::Fill(Stat stat, const CarFigures& car, int level) const {
    if (!car.measured) return 0.0f;
    const float worst = worst_[stat], best = best_[stat];
    if (worst == best) return 1.0f;
    const float t = std::clamp((Figure(stat, car, level) - worst) / (best - worst), 0.0f, 1.0f);
    return kShortest + (1.0f - kShortest) * t;
}

std::string GarageBars::Text(Stat stat, const CarFigures& car, int level) {
    if (!car.measured) return "--";
    const float f = Figure(stat, car, level);
    switch (stat) {
        case TopSpeed: return fmt::format("{:.0f}", f);
        case Acceleration: return fmt::format("80\u2013140 {:.2f} s", f);
        case Braking: return fmt::format("{:.0f} m", f);
        default: return fmt::format("{:.2f} g", f);
    }
}

}  // namespace lap::game
