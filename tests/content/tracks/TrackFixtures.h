#pragma once
// Small track files for tests, as JSON built in code so each case states only what it changes.
#include "content/tracks/TrackGeometry.h"
#include "content/tracks/TrackLoader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <vector>
#include <string>

namespace lap::content::test {

inline nlohmann::json Point(float x, float z, float y = 0.0f) { return {{"p", {x, z}}, {"y", y}}; }

// A valid ~1 km loop: a straight through points 0..4 (the finish line sits on it), round
// ends, two long sides.
inline nlohmann::json OvalTrack() {
    nlohmann::json pts = nlohmann::json::array();
    for (const auto& p : std::initializer_list<std::pair<float, float>>{
             {0, -50}, {0, 0}, {0, 50}, {0, 100}, {0, 150}, {30, 220}, {90, 250}, {160, 250}, {230, 210}, {260, 120},
             {260, 0}, {240, -80}, {180, -130}, {100, -140}, {30, -110}})
        pts.push_back(Point(p.first, p.second));
    return {{"comment", "test oval"},
            {"id", "oval"},
            {"name", "Test Oval"},
            {"level", 0},
            {"seed", 5},
            {"bestTime", 0},
            {"theme", {{"name", "test"}, {"surface", "grass"}, {"scenery", {{"pine", 4.0}, {"rock", 1.0}}}}},
            {"shoulder", 2.5},
            {"finishS", 100},
            {"points", pts},
            {"waypoints", {{"start", 1}, {"closeTo", 1}}}};
}

// The same idea given as segments: a rectangle with round corners (about 850 m).
inline nlohmann::json SegmentTrack() {
    nlohmann::json t = OvalTrack();
    t.erase("points");
    t["finishS"] = 10;
    t["start"] = {{"p", {0, 0}}, {"heading", 0}, {"y", 0}, {"w", 12}};
    auto S = [](float len) { return nlohmann::json{{"straight", {{"len", len}}}}; };
    auto A = [](float r, float ang) { return nlohmann::json{{"arc", {{"radius", r}, {"angle", ang}, {"dir", "right"}}}}; };
    t["segments"] = {S(200), A(40, 90), S(100), A(40, 90), S(200), A(40, 90), S(100), A(40, 90)};
    return t;
}

// A straight run of 300 m into a 180 degree hairpin (radius 20) and back, closed by a wide end.
inline nlohmann::json HairpinTrack() {
    nlohmann::json t = OvalTrack();
    t.erase("points");
    t["finishS"] = 10;
    t["start"] = {{"p", {0, 0}}, {"heading", 0}, {"y", 0}, {"w", 12}};
    auto S = [](float len) { return nlohmann::json{{"straight", {{"len", len}}}}; };
    auto A = [](float r, float ang) { return nlohmann::json{{"arc", {{"radius", r}, {"angle", ang}, {"dir", "right"}}}}; };
    t["segments"] = {S(320), A(20, 180), S(320), A(20, 180)};
    return t;
}

// A fixture file parsed (the test fails when it does not load).
inline std::shared_ptr<const TrackData> Load(const nlohmann::json& j) {
    TrackLoadResult r = TrackLoader::Parse(j.dump(), "fixture.json");
    EXPECT_TRUE(r.ok()) << r.message();
    return r.track;
}

// Its centre line.
inline Centreline Line(const TrackData& t) {
    Centreline c;
    std::vector<TrackError> errors;
    EXPECT_TRUE(BuildCentreline(t, c, errors));
    return c;
}

// Arc length s measured from the finish line.
inline float Rel(const TrackData& t, float length, float s) {
    float r = std::fmod(s - t.finishS, length);
    return r < 0.0f ? r + length : r;
}

}  // namespace lap::content::test
