// Track files are validated completely before anything is built: every problem is reported with
// the file, a JSON pointer, a code and a reason, and a refused track is never prepared.
#include "content/tracks/TrackBuilder.h"
#include "content/tracks/TrackLoader.h"
#include "tests/content/tracks/TrackFixtures.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace lap;
using namespace lap::content;
using namespace lap::content::test;
using nlohmann::json;

namespace {

// Dumps the JSON to text and parses that text again, so the tests go through the loader's real
// entry point. The second argument is the name that errors must carry in their file field.
TrackLoadResult ParseJson(const json& j) { return TrackLoader::Parse(j.dump(), "tracks/test.json"); }

// Matches the code exactly but the pointer by its start: rfind with position 0 can match nowhere
// but at the beginning. An empty prefix therefore accepts any pointer, and "/points/" accepts an
// error at whichever point the check happens to name.
bool Has(const TrackLoadResult& r, const std::string& code, const std::string& pointerPrefix) {
    for (const TrackError& e : r.errors)
        if (e.code == code && e.pointer.rfind(pointerPrefix, 0) == 0) return true;
    return false;
}

TEST(TrackValidation, BothInputFormsPass) {
    // The braced list deduces a single element type, so another fixture added here must return the
    // same type as its neighbours.
    for (const auto& [name, j] : {std::pair{"points", OvalTrack()}, std::pair{"segments", SegmentTrack()},
                                  std::pair{"hairpin", HairpinTrack()}}) {
        // Puts the fixture's name into a failure message, which would otherwise look the same for
        // all three forms.
        SCOPED_TRACE(name);
        const TrackLoadResult r = ParseJson(j);
        EXPECT_TRUE(r.ok()) << r.message();
    }
}

// Table-driven: each case spoils a good oval in one way, and the shared loop below checks the
// refusal. To add a rule, add a row with the edit, the code and the start of the pointer.
TEST(TrackValidation, BrokenFilesAreRefusedWithFilePointerAndReason) {
    struct Case {
        const char* name;
        // A std::function rather than a plain function pointer, because the edits that call scale
        // capture it by reference.
        std::function<void(json&)> edit;
        const char* code;
        const char* pointer;  // prefix of the expected error's pointer
    };
    // Scales the plan positions about the origin, so the lap length grows by the same factor while
    // widths and heights stay. Bend radii change too, so a scaled track may break further rules;
    // the check below tolerates extra errors.
    auto scale = [](json& t, float f) {
        // Both numbers are read into the new array before it replaces the old one, so the
        // assignment does not disturb its own source.
        for (json& p : t["points"]) p["p"] = {p["p"][0].get<float>() * f, p["p"][1].get<float>() * f};
    };
    const Case cases[] = {
        {"not an object", [](json& t) { t = json::array({1, 2}); }, "E_SCHEMA", ""},
        {"missing id", [](json& t) { t.erase("id"); }, "E_SCHEMA", "/id"},
        {"missing theme", [](json& t) { t.erase("theme"); }, "E_SCHEMA", "/theme"},
        {"missing seed", [](json& t) { t.erase("seed"); }, "E_SCHEMA", "/seed"},
        {"seed of the wrong type", [](json& t) { t["seed"] = "seven"; }, "E_SCHEMA", "/seed"},
        {"unknown key", [](json& t) { t["colour"] = "red"; }, "E_SCHEMA", "/colour"},
        {"unknown key in a point", [](json& t) { t["points"][2]["height"] = 3; }, "E_SCHEMA", "/points/2/height"},
        {"points and segments", [](json& t) { t["segments"] = SegmentTrack()["segments"]; }, "E_SCHEMA", ""},
        {"three points", [](json& t) { t["points"] = {Point(0, 0), Point(100, 0), Point(50, 80)}; }, "E_POINTS", "/points"},
        {"duplicate point", [](json& t) { t["points"].insert(t["points"].begin() + 5, t["points"][5]); }, "E_POINTS", "/points/6"},
        {"width 5 m", [](json& t) { t["points"][6]["w"] = 5; }, "E_WIDTH", "/points/6/w"},
        {"width 40 m", [](json& t) { t["points"][6]["w"] = 40; }, "E_WIDTH", "/points/6/w"},
        {"bank 30 degrees", [](json& t) { t["points"][6]["bank"] = 30; }, "E_BANK", "/points/6/bank"},
        {"tight radius",
         [](json& t) { t["points"].insert(t["points"].begin() + 7, {Point(175, 320), Point(190, 250)}); }, "E_RADIUS",
         "/points/"},
        {"too short", [&](json& t) { scale(t, 0.5f); }, "E_LENGTH", "/points"},
        {"too long", [&](json& t) { scale(t, 4.0f); }, "E_LENGTH", "/points"},
        // Far-away values are refused before the centre line is sampled every 2 m (a point 1e9 m
        // away asked for tens of gigabytes).
        {"a point 1e9 m away", [](json& t) { t["points"][6]["p"] = {1e9, 250}; }, "E_POINTS", "/points/6/p"},
        {"a point 20 km up", [](json& t) { t["points"][6]["y"] = 20000; }, "E_POINTS", "/points/6/y"},
        {"points a lap hundreds of km long", [&](json& t) { scale(t, 300.0f); }, "E_LENGTH", "/points"},
        {"segments hundreds of km long",
         [](json& t) {
             // Swaps the whole document for the segment form. Adding segments to the oval would be
             // refused as "points and segments" instead.
             t = SegmentTrack();
             // A full turn of radius 5000 is about 31.4 km, so twenty add roughly 628 km. A full
             // circle ends where it began, so these arcs do not open the lap and length is the
             // fault under test.
             for (int i = 0; i < 20; ++i) t["segments"].push_back({{"arc", {{"radius", 5000}, {"angle", 360}, {"dir", "left"}}}});
         },
         "E_LENGTH", "/segments"},
        {"segment start 1e9 m away",
         [](json& t) {
             t = SegmentTrack();
             // Moving the start shifts the whole lap without changing its shape or length, so the
             // position itself has to be checked.
             t["start"]["p"] = {0, 1e9};
         },
         "E_POINTS", "/start/p"},
        {"30 % climb", [](json& t) { t["points"][6]["y"] = 30; }, "E_GRADE", "/points/"},
        {"grid on a bend", [](json& t) { t["finishS"] = 280; }, "E_GRID", "/finishS"},
        {"finish beyond the lap", [](json& t) { t["finishS"] = 5000; }, "E_GRID", "/finishS"},
        {"crossing without a bridge",
         [](json& t) {
             // A flat figure of eight: the diagonals meet at the origin.
             t["points"] = {Point(-120, -120), Point(-60, -60), Point(0, 0),    Point(60, 60),   Point(120, 120),
                            Point(210, 130),   Point(260, 0),   Point(210, -130), Point(120, -120), Point(60, -60),
                            Point(-60, 60),    Point(-120, 120), Point(-210, 130), Point(-260, 0),  Point(-210, -130)};
             // The oval's finish distance means nothing on this new shape, so the line is placed
             // near the start of the first diagonal.
             t["finishS"] = 10;
         },
         "E_OVERLAP", "/points/"},
        {"bridge with 4 m clearance",
         [](json& t) {
             // Point's third argument is the height. The second diagonal climbs 3, 4, 3 over the
             // first, which stays at 0, so the gap at the origin is 4 m.
             t["points"] = {Point(-120, -120), Point(-60, -60), Point(0, 0),      Point(60, 60),    Point(120, 120),
                            Point(210, 130),   Point(260, 0),   Point(210, -130), Point(120, -120), Point(60, -60, 3),
                            Point(0, 0, 4),    Point(-60, 60, 3), Point(-120, 120), Point(-210, 130), Point(-260, 0),
                            Point(-210, -130)};
             // The flag goes on both roads at the crossing, the lower (1, 2, 3) and the upper (9,
             // 10, 11). These indexes count the full list, so this has to run before the erase
             // below; afterwards index 9 would be the top of the bridge and (60, -60) would be
             // missed.
             for (int i : {1, 2, 3, 9, 10, 11}) t["points"][static_cast<size_t>(i)]["bridge"] = true;
             t["points"].erase(t["points"].begin() + 2);  // the lower road passes the crossing without a point on it
             t["finishS"] = 10;
         },
         "E_OVERLAP", "/points/"},
        {"segments miss their start by 5 m",
         [](json& t) {
             t = SegmentTrack();
             // No other segment changes to make up for the new length, so the lap ends away from
             // where it began.
             t["segments"][0]["straight"]["len"] = 205;
         },
         "E_CLOSURE", "/segments"},
        {"segment that is two kinds", [](json& t) {
             t = SegmentTrack();
             // The new key joins the kind the segment already has, which leaves the loader no
             // single reading of it.
             t["segments"][1]["straight"] = {{"len", 10}};
         }, "E_SCHEMA", "/segments/1"},
        {"last marker links to marker 3", [](json& t) { t["waypoints"]["closeTo"] = 3; }, "E_CHAIN", "/waypoints/closeTo"},
        {"last marker links nowhere", [](json& t) { t["waypoints"]["closeTo"] = 0; }, "E_CHAIN", "/waypoints/closeTo"},
        {"start is not the first marker",
         [](json& t) {
             t["waypoints"]["start"] = 2;
             // Moved together with start, so the last marker still links to the declared start and
             // the fault left is the start itself.
             t["waypoints"]["closeTo"] = 2;
         },
         "E_CHAIN", "/waypoints/start"},
        {"markers out of order",
         [](json& t) { t["waypoints"]["markers"] = {{{"s", 30}}, {{"s", 20}}, {{"s", 300}}, {{"s", 600}}}; }, "E_CHAIN",
         "/waypoints/markers/1/s"},
        {"too few markers", [](json& t) { t["waypoints"]["markers"] = {{{"s", 30}}, {{"s", 400}}}; }, "E_CHAIN",
         "/waypoints/markers"},
        {"marker beyond the lap",
         [](json& t) { t["waypoints"]["markers"] = {{{"s", 30}}, {{"s", 300}}, {{"s", 600}}, {{"s", 4000}}}; }, "E_CHAIN",
         "/waypoints/markers/3/s"},
        {"bad colour", [](json& t) { t["theme"]["sky"] = {{"top", "#12"}}; }, "E_THEME", "/theme/sky/top"},
        {"colour channel above 1", [](json& t) { t["theme"]["fog"] = {{"color", {0.5, 1.5, 0.5}}}; }, "E_THEME",
         "/theme/fog/color/1"},
        {"unknown scenery", [](json& t) { t["theme"]["scenery"]["unicorn"] = 3; }, "E_THEME", "/theme/scenery/unicorn"},
        {"sun shining upward", [](json& t) { t["theme"]["sun"] = {{"direction", {0, 1, 0}}}; }, "E_THEME",
         "/theme/sun/direction"},
        {"unknown surface", [](json& t) { t["theme"]["surface"] = "ice"; }, "E_THEME", "/theme/surface"},
        {"bad barrier", [](json& t) { t["barrier"] = {{"left", "hedge"}}; }, "E_SCHEMA", "/barrier/left"},
        // The computer driver's cornering figures: a crawl or more than a tyre holds, and corners
        // that end before they start or lack their figure.
        {"cornering too low", [](json& t) { t["waypoints"]["cornering"] = 1.0; }, "E_SCHEMA", "/waypoints/cornering"},
        {"cornering too high", [](json& t) { t["waypoints"]["cornering"] = 40; }, "E_SCHEMA", "/waypoints/cornering"},
        {"cornering as text", [](json& t) { t["waypoints"]["cornering"] = "fast"; }, "E_SCHEMA", "/waypoints/cornering"},
        {"corner ending before it starts",
         [](json& t) { t["waypoints"]["corners"] = {{{"from", 300}, {"to", 250}, {"cornering", 5}}}; }, "E_SCHEMA",
         "/waypoints/corners/0"},
        {"corner before the line",
         [](json& t) { t["waypoints"]["corners"] = {{{"from", -20}, {"to", 50}, {"cornering", 5}}}; }, "E_SCHEMA",
         "/waypoints/corners/0"},
        {"corner without its figure", [](json& t) { t["waypoints"]["corners"] = {{{"from", 10}, {"to", 50}}}; },
         "E_SCHEMA", "/waypoints/corners/0/cornering"},
        {"corner figure out of range",
         [](json& t) {
             // The first corner is valid and the second is not, so the pointer must carry index 1:
             // it names the offending entry, not just the list.
             t["waypoints"]["corners"] = {{{"from", 10}, {"to", 50}, {"cornering", 5}}, {{"from", 60}, {"to", 90}, {"cornering", 0.5}}};
         },
         "E_SCHEMA", "/waypoints/corners/1/cornering"},
        {"unknown key in a corner",
         [](json& t) { t["waypoints"]["corners"] = {{{"from", 10}, {"to", 50}, {"cornering", 5}, {"speed", 3}}}; },
         "E_SCHEMA", "/waypoints/corners/0/speed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh oval for each case, so one edit cannot leak into the next.
        json j = OvalTrack();
        c.edit(j);
        const TrackLoadResult r = ParseJson(j);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.track, nullptr);
        // Asks that the expected error is among those reported, not that it is alone, since one
        // edit can break several rules. On failure the full list is printed.
        EXPECT_TRUE(Has(r, c.code, c.pointer)) << "expected " << c.code << " at " << c.pointer << ", got:\n" << r.message();
        // Covers side errors as well as the expected one: each must name the file, give a reason
        // and show the file in its printed form.
        for (const TrackError& e : r.errors) {
            EXPECT_EQ(e.file, "tracks/test.json");
            EXPECT_FALSE(e.reason.empty());
            EXPECT_NE(e.str().find("tracks/test.json"), std::string::npos);
        }
    }
}

// A cornering of 0 and an empty corner list mean that the file gave no figures, so code using them
// has to treat 0 as absent, not as a speed limit.
TEST(TrackValidation, CorneringFiguresAreReadWhereGivenAndZeroWhereNot) {
    const TrackLoadResult plain = ParseJson(OvalTrack());
    // ASSERT rather than EXPECT: a refused track is a null pointer, and the lines below
    // dereference it.
    ASSERT_TRUE(plain.ok()) << plain.message();
    EXPECT_EQ(plain.track->waypoints.cornering, 0.0f);
    EXPECT_TRUE(plain.track->waypoints.corners.empty());
    json j = OvalTrack();
    j["waypoints"]["cornering"] = 8.5;
    // Mixes whole and fractional JSON numbers to show that both are read as floats.
    j["waypoints"]["corners"] = {{{"from", 120}, {"to", 180.5}, {"cornering", 5}}};
    const TrackLoadResult given = ParseJson(j);
    ASSERT_TRUE(given.ok()) << given.message();
    EXPECT_FLOAT_EQ(given.track->waypoints.cornering, 8.5f);
    // Stops the test before corners[0] is read from a list that may be empty.
    ASSERT_EQ(given.track->waypoints.corners.size(), 1u);
    EXPECT_FLOAT_EQ(given.track->waypoints.corners[0].from, 120.0f);
    EXPECT_FLOAT_EQ(given.track->waypoints.corners[0].to, 180.5f);
    EXPECT_FLOAT_EQ(given.track->waypoints.corners[0].cornering, 5.0f);
}

TEST(TrackValidation, ABridgeWithEnoughClearancePasses) {
    json t = OvalTrack();
    // The same figure of eight as the refused bridge, but with heights 6, 8.5 and 6, so the gap at
    // the origin is 8.5 m instead of 4. The ramp rises 6 m over about 85 m, a climb near 7 %.
    t["points"] = {Point(-120, -120), Point(-60, -60), Point(60, 60),    Point(120, 120), Point(210, 130),
                   Point(260, 0),     Point(210, -130), Point(120, -120), Point(60, -60, 6), Point(0, 0, 8.5),
                   Point(-60, 60, 6), Point(-120, 120), Point(-210, 130), Point(-260, 0),  Point(-210, -130)};
    // The same five places as in the refused case once its lower crossing point is erased, so
    // height is what separates the two outcomes.
    for (int i : {1, 2, 8, 9, 10}) t["points"][static_cast<size_t>(i)]["bridge"] = true;
    t["finishS"] = 90;  // on the straight diagonal
    const TrackLoadResult r = ParseJson(t);
    EXPECT_TRUE(r.ok()) << r.message();
}

// Plants four unrelated faults to show that validation carries on after the first one it finds.
TEST(TrackValidation, EveryProblemOfAFileIsReportedAtOnce) {
    json j = OvalTrack();
    j["points"][6]["w"] = 5;
    j["colour"] = "red";
    j["waypoints"]["closeTo"] = 3;
    j["theme"]["sky"] = {{"top", "blue"}};
    const TrackLoadResult r = ParseJson(j);
    EXPECT_TRUE(Has(r, "E_WIDTH", "/points/6/w"));
    EXPECT_TRUE(Has(r, "E_SCHEMA", "/colour"));
    EXPECT_TRUE(Has(r, "E_CHAIN", "/waypoints/closeTo"));
    EXPECT_TRUE(Has(r, "E_THEME", "/theme/sky/top"));
    // An exact count: no fault may hide another or set off a follow-up error.
    EXPECT_EQ(r.errors.size(), 4u) << r.message();
    // One line per problem.
    const std::string text = r.message();
    // Newlines separate the problems and none follows the last, so 4 problems give 3.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST(TrackValidation, UnreadableFilesAndLevelsAreRefusedWithTheirName) {
    // A file that cannot be opened gives the same E_JSON code as text that cannot be parsed, with
    // the path as the file name.
    const TrackLoadResult missing = TrackLoader::LoadFile("/nonexistent/tracks/x.json");
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_EQ(missing.errors[0].code, "E_JSON");
    EXPECT_EQ(missing.errors[0].file, "/nonexistent/tracks/x.json");

    // The text stops after a comma, inside an object that is never closed.
    const TrackLoadResult notJson = TrackLoader::Parse("{\"id\": \"x\", ", "broken.json");
    ASSERT_EQ(notJson.errors.size(), 1u);
    EXPECT_EQ(notJson.errors[0].code, "E_JSON");

    // A level number outside the known range gives an empty path, and loading such a level is a
    // refusal rather than a crash.
    EXPECT_TRUE(TrackLoader::LevelFile(9).empty());
    EXPECT_TRUE(TrackLoader::LevelFile(-1).empty());
    EXPECT_FALSE(TrackLoader::LoadLevel(9).ok());

    // A file in the place of level 0 that says it is level 3 is refused.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lapline-track-test";
    // Needed first, because std::ofstream does not create missing directories.
    std::filesystem::create_directories(dir / "tracks");
    json j = OvalTrack();
    j["level"] = 3;
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before LoadLevel reads it.
    std::ofstream(TrackLoader::LevelFile(0, dir.string())) << j.dump();
    const TrackLoadResult wrongLevel = TrackLoader::LoadLevel(0, dir.string());
    EXPECT_FALSE(wrongLevel.ok());
    EXPECT_TRUE(Has(wrongLevel, "E_SCHEMA", "/level"));
    // A refused track is never prepared.
    EXPECT_FALSE(TrackBuilder::PrepareLevel(0, dir.string()).ok());
    std::filesystem::remove_all(dir);
}

// The menu's level list and the race load the same level: a refused file's problems are listed
// once in a run, however often it is loaded; another file (or other problems) gets its own list.
TEST(TrackValidation, RefusedLevelIsListedOnceARun) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lapline-track-once-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "tracks");
    json j = OvalTrack();
    j["points"][4]["p"] = {1e9, 0};
    std::ofstream(TrackLoader::LevelFile(0, dir.string())) << j.dump();
    // Brings point 4 back near the others before j is reused, so the second file is refused for
    // its width and not for this point as well.
    j["points"][4]["p"] = {0, 150};
    // Must agree with the slot the file is written to, or a "/level" error would join the list.
    j["level"] = 1;
    j["points"][6]["w"] = 3;
    std::ofstream(TrackLoader::LevelFile(1, dir.string())) << j.dump();
    // Has to exist before the first load: the list is written once in a run, and a later capture
    // would miss it.
    LogCapture log;
    // Nine refused calls in all, six for level 0 and three for level 1, yet the log may hold two
    // lists, one for each file.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(TrackLoader::LoadLevel(0, dir.string()).ok());
        EXPECT_FALSE(TrackBuilder::PrepareLevel(0, dir.string()).ok());
        EXPECT_FALSE(TrackLoader::LoadLevel(1, dir.string()).ok());
    }
    EXPECT_EQ(log.count("track refused"), 2) << log.text();
    // Checks the content of the lists too: each file's own problem appears once, not once per
    // load.
    EXPECT_EQ(log.count("/points/4/p: E_POINTS"), 1) << log.text();
    EXPECT_EQ(log.count("/points/6/w: E_WIDTH"), 1) << log.text();
    std::filesystem::remove_all(dir);
}

}  // namespace
