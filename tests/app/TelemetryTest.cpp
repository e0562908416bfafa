// `lapline --telemetry FILE`: the file read back as a player's plotting script would read it.
#include "app/Launcher.h"
#include "app/TelemetryWriter.h"
#include "game/race/GameUI.h"
#include "testing/RaceHarness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace lap::test {
namespace {

using Json = nlohmann::ordered_json;

const std::vector<std::string> kFields = {"t",     "x",     "y",    "z",     "speed", "kmh",     "rpm",      "gear",
                                          "steer", "accel", "brake", "slip", "yawRate", "grounded", "lap", "paused"};

std::filesystem::path scratch(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("lapline-telemetry-" + std::to_string(::getpid()) + "-" + name);
}

// Every line of the file, each checked to be one JSON object with exactly the fields, in order.
std::vector<Json> readLines(const std::filesystem::path& file) {
    std::vector<Json> out;
    std::ifstream in(file);
    std::string text;
    while (std::getline(in, text)) {
        Json j = Json::parse(text, nullptr, false);
        EXPECT_TRUE(j.is_object()) << text;
        if (!j.is_object()) continue;
        std::vector<std::string> keys;
        for (auto it = j.begin(); it != j.end(); ++it) {
            keys.push_back(it.key());
            EXPECT_TRUE(it.value().is_number()) << it.key() << " in " << text;
        }
        EXPECT_EQ(keys, kFields) << text;
        out.push_back(std::move(j));
    }
    return out;
}

TEST(Telemetry, AHeadlessRaceWritesEveryPhysicsStepOfThePlayersCar) {
    const auto dir = scratch("race");
    const auto file = dir / "drive.jsonl";
    std::filesystem::create_directories(dir);
    app::Options o;
    o.headless = true;
    o.race = 0;
    o.autopilot = true;
    o.frames = 900;  // 15 s: the 7.5 s intro and countdown, then 7.5 s of driving
    o.seed = 1;
    o.dataDir = (dir / "save").string();
    o.telemetry = file.string();
    ASSERT_EQ(app::RunGame(o), 0);
    const std::vector<Json> lines = readLines(file);

    // One line per 0.02 s step of 15 s of 1/60 s frames, but for the first frame's (frozen, stepless).
    EXPECT_GE(lines.size(), 740u);
    EXPECT_LE(lines.size(), 750u);
    ASSERT_GT(lines.size(), 100u);
    const Json& first = lines.front();
    int held = 0, racing = 0, inGear2 = 0;
    double maxKmh = 0.0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Json& l = lines[i];
        SCOPED_TRACE(l.dump());
        EXPECT_EQ(l["paused"], 0);
        EXPECT_EQ(l["lap"], 0);
        for (const char* flag : {"brake", "grounded"}) EXPECT_TRUE(l[flag] == 0 || l[flag] == 1) << flag;
        const double t = l["t"];
        if (t == 0.0) {
            // Before the start: held on the grid by the brakes (the engine may rev).
            ++held;
            EXPECT_EQ(l["brake"], 1);
            EXPECT_LT(std::hypot(double(l["x"]) - double(first["x"]), double(l["z"]) - double(first["z"])), 0.3);
            continue;
        }
        ++racing;
        const Json& prev = lines[i - 1];
        // The race clock goes up by one step a line.
        EXPECT_NEAR(t - double(prev["t"]), 0.02, 1e-3);
        // The distance covered in a step is what the speeds say (km/h after the step, m per 0.02 s).
        const double moved = std::hypot(double(l["x"]) - double(prev["x"]), double(l["y"]) - double(prev["y"]),
                                        double(l["z"]) - double(prev["z"]));
        const double kmh = l["kmh"];
        EXPECT_NEAR(moved, kmh / 3.6 * 0.02, 0.02 + 0.1 * moved);
        // The HUD figure is |velocity| x 2.7 from the start of the step.
        EXPECT_NEAR(double(l["speed"]), double(prev["kmh"]) / 3.6 * 2.7, 0.5 + 0.02 * kmh);
        if (int(l["gear"]) >= 2) ++inGear2;
        maxKmh = std::max(maxKmh, kmh);
        EXPECT_LT(std::fabs(double(l["slip"])), 180.001);
    }
    // The countdown (~7.5 s) is held, the rest is driven: up through the gears to road speed.
    EXPECT_GT(held, 330);
    EXPECT_GT(racing, 300);
    EXPECT_GT(inGear2, 50);
    EXPECT_GT(maxKmh, 60.0);
    EXPECT_GT(double(lines.back()["rpm"]), 1000.0);
    std::filesystem::remove_all(dir);
}

TEST(Telemetry, APauseWritesOneLineAndNoSteps) {
    const auto file = scratch("pause.jsonl");
    std::string error;
    auto writer = app::TelemetryWriter::Open(file.string(), &error);
    ASSERT_NE(writer, nullptr) << error;
    {
        RaceHarness::Options ho;
        ho.ui = false;
        RaceHarness h(ho);
        h.engine().AddExternalSystem(writer.get());
        h.ChooseRace(0, "Easy", 0, "Buttons");
        h.LoadRace(0);
        h.AttachAutopilot();
        h.TapToStart();
        ASSERT_TRUE(h.RunUntil([&] { return h.ui()->gameStart; }, 15.0f));
        h.Run(1.0f);
        const long before = writer->lines();
        h.ui()->PuasedLevel();
        h.Frames(60);
        EXPECT_EQ(writer->lines(), before + 1);  // the pause's own line, and no step
        h.ui()->ResumeLevel();
        h.Run(1.0f);
        EXPECT_NEAR(static_cast<double>(writer->lines() - before - 1), 50.0, 1.0);
    }
    writer.reset();  // closes the file
    const std::vector<Json> lines = readLines(file);
    int pauses = 0;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        if (lines[i]["paused"] != 1) continue;
        ++pauses;
        // The car as it stands: the time and place of the step before, and the clock goes on after it.
        EXPECT_EQ(lines[i]["t"], lines[i - 1]["t"]);
        EXPECT_EQ(lines[i]["x"], lines[i - 1]["x"]);
        EXPECT_NEAR(double(lines[i + 1]["t"]) - double(lines[i]["t"]), 0.02, 1e-3);
        EXPECT_GT(double(lines[i]["t"]), 0.5);
    }
    EXPECT_EQ(pauses, 1);
    std::filesystem::remove(file);
}

TEST(Telemetry, AFileThatCannotBeWrittenIsAUsageError) {
    const auto dir = scratch("unwritable");
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_EQ(app::TelemetryWriter::Open((dir / "no-such-folder" / "t.jsonl").string(), &error), nullptr);
    EXPECT_FALSE(error.empty());
    app::Options o;
    o.headless = true;
    o.frames = 5;
    o.seed = 1;
    o.dataDir = (dir / "save").string();
    o.telemetry = dir.string();  // a folder, not a file
    EXPECT_EQ(app::RunGame(o), 2);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lap::test
