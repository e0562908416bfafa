// The lap tools' rules: split read-outs and their gaps, where a loop splits into thirds, the
// minimap's projection of a known loop, and the ghost's stored form.
#include "game/race/GhostLap.h"
#include "game/race/LapReport.h"
#include "game/race/LapSectors.h"
#include "game/race/Minimap.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lap;
using namespace lap::game;

TEST(LapSectors, SplitReadoutsShowTheGapToTheBestLap) {
    struct Case {
        int sector;
        float elapsed;
        std::optional<float> best;
        const char* text;
        int sign;
    };
    const Case cases[] = {
        {0, 21.34f, std::nullopt, "SECTOR 1  00:21.34", 0},
        {0, 21.34f, 21.76f, "SECTOR 1  00:21.34  -0.42", -1},
        {1, 45.10f, 44.60f, "SECTOR 2  00:45.10  +0.50", 1},
        {2, 63.001f, 63.004f, "SECTOR 3  01:03.00  +0.00", 0},  // under a hundredth: neither
        {2, 70.0f, 0.0f, "SECTOR 3  01:10.00", 0},               // no best lap stored
    };
    for (const Case& c : cases) {
        const LapSectors::Readout r = LapSectors::SplitReadout(c.sector, c.elapsed, c.best);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.sign, c.sign) << c.text;
    }
}

TEST(LapSectors, ALoopSplitsIntoThirdsByLength) {
    // A 100 m square, waypoints every 10 m from (0,0) round the edge: thirds at 133 m and 267 m.
    std::vector<Vector3> loop;
    for (int k = 0; k < 10; ++k) loop.push_back({k * 10.0f, 0, 0});
    for (int k = 0; k < 10; ++k) loop.push_back({100, 0, k * 10.0f});
    for (int k = 0; k < 10; ++k) loop.push_back({100 - k * 10.0f, 0, 100});
    for (int k = 0; k < 10; ++k) loop.push_back({0, 0, 100 - k * 10.0f});
    const auto s = LapSectors::SplitsOf(loop);
    EXPECT_EQ(s[0], 14u);  // 140 m: the first waypoint past 133.3 m
    EXPECT_EQ(s[1], 27u);  // 270 m
    EXPECT_EQ(LapSectors::SplitsOf({{0, 0, 0}, {1, 0, 0}}), (std::array<size_t, 2>{0, 0})) << "no loop, no splits";
}

TEST(Minimap, AKnownLoopFitsTheSquareKeepingItsShape) {
    // 200 m east-west, 100 m north-south: fitted to the width, centred north-south, north up.
    const std::vector<Vector3> loop{{-100, 5, -50}, {100, 0, -50}, {100, 0, 50}, {-100, 0, 50}};
    const MapProjection p(loop, 256.0f, 8.0f);
    ASSERT_TRUE(p.valid());
    auto near = [](Vector2 a, Vector2 b) { return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f; };
    EXPECT_TRUE(near(p.ToPixel({-100, 0, 50}), {8.0f, 68.0f}));    // north-west corner: top left
    EXPECT_TRUE(near(p.ToPixel({100, 0, -50}), {248.0f, 188.0f}));  // south-east: bottom right
    EXPECT_TRUE(near(p.ToPixel({0, 30, 0}), {128.0f, 128.0f}));     // height does not matter
    EXPECT_FALSE(MapProjection({{1, 0, 1}}, 256.0f, 8.0f).valid());
}

TEST(GhostLap, StoredFormKeepsTheLapAndRefusesWhatIsNotOne) {
    GhostLap g;
    g.lapTime = 62.5f;
    g.sectors = {20.1f, 21.2f, 21.2f};
    for (int k = 0; k <= 40; ++k) {
        PoseSample s;
        s.t = k * 0.05f;
        s.position = {k * 1.234f, 0.5f, -k * 2.0f};
        s.rotation = Quaternion::Euler(0.0f, k * 3.0f, 1.0f);
        s.speed = 80.0f + k;
        s.distance = k * 2.3f;
        g.samples.push_back(s);
    }
    const std::optional<GhostLap> back = GhostLap::Decode(g.Encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->lapTime, g.lapTime);
    EXPECT_EQ(back->sectors, g.sectors);
    ASSERT_EQ(back->samples.size(), g.samples.size());
    for (size_t k = 0; k < g.samples.size(); ++k) {
        EXPECT_NEAR(back->samples[k].position.x, g.samples[k].position.x, 0.006f);
        EXPECT_NEAR(Quaternion::Angle(back->samples[k].rotation, g.samples[k].rotation), 0.0f, 0.05f);
        EXPECT_NEAR(back->samples[k].speed, g.samples[k].speed, 0.006f);
    }
    const std::string good = g.Encode();
    for (const std::string& bad : {std::string(), std::string("not base64!"), good.substr(0, good.size() - 4), good + "AAAA"})
        EXPECT_FALSE(GhostLap::Decode(bad)) << bad.size();
}

TEST(LapReport, TheChartPlotsSpeedAgainstDistanceWithTheSectorsMarked) {
    // 300 m at a steady 75 (three quarters of the chart's 100 top), sectors ending at 10 s and 20 s.
    std::vector<PoseSample> lap;
    for (int k = 0; k <= 30; ++k) {
        PoseSample s;
        s.t = k * 1.0f;
        s.speed = 75.0f;
        s.distance = k * 10.0f;
        lap.push_back(s);
    }
    const ImagePtr chart = LapReport::DrawChart(lap, {}, {10.0f, 10.0f, 10.0f});
    ASSERT_TRUE(chart);
    const int w = LapReport::kChartW, h = LapReport::kChartH;
    auto orange = [&](int x, int y) {
        const Color c = chart->getColor(x, y);
        return c.r > 0.8f && c.g > 0.3f && c.g < 0.7f && c.b < 0.4f;
    };
    const float y = (h - 8) - (h - 16) * 0.75f;
    EXPECT_TRUE(orange(w / 4, static_cast<int>(y))) << "the lap's line at three quarters height";
    EXPECT_FALSE(orange(w / 4, h / 2 + 20)) << "nothing of it below";
    const int xSector = static_cast<int>(8 + (w - 16) * (100.0f / 300.0f));
    const Color mark = chart->getColor(xSector, 30);
    EXPECT_GT(mark.g, 0.5f) << "the first sector's end is marked where the car had driven 100 m";
}
