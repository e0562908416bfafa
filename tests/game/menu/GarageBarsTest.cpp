// The garage's stat bars: measured figures by upgrade level mapped over the whole garage, their
// texts, the figures file (read back as written; broken files refused with the field), and the
// real garage showing bars, figures and pips for every upgrade level of the car on display.
#include "testing/MenuHarness.h"

#include "game/menu/CarFigures.h"
#include "game/menu/MainMenu.h"
#include "game/state/Keys.h"
#include "platform/ui/Slider.h"

#include <gtest/gtest.h>

#include <string>

using namespace lap;
using namespace lap::game;
using lap::test::MenuHarness;

namespace {

// A slow car and a quick one; every level of every kind improves on the last.
CarFigures slowCar() {
    CarFigures f;
    f.topSpeed = {150, 151, 152, 153, 154, 155};
    f.eightyTo140 = {5.0f, 4.9f, 4.8f, 4.7f, 4.6f, 4.5f};
    f.braking = {45, 44, 43, 42, 41, 40};
    f.lateralG = {1.30f, 1.31f, 1.32f, 1.33f, 1.34f, 1.35f};
    f.measured = true;
    return f;
}
CarFigures quickCar() {
    CarFigures f;
    f.topSpeed = {200, 202, 204, 206, 208, 210};
    f.eightyTo140 = {3.5f, 3.4f, 3.3f, 3.2f, 3.1f, 3.0f};
    f.braking = {38, 37.5f, 37, 36.5f, 36, 35};
    f.lateralG = {1.45f, 1.46f, 1.47f, 1.48f, 1.49f, 1.50f};
    f.measured = true;
    return f;
}

}  // namespace

TEST(GarageBars, EachLevelMovesTheBarByItsFigureOverTheWholeGarage) {
    const CarFigures slow = slowCar(), quick = quickCar(), none;
    const GarageBars bars = GarageBars::Over({&slow, &quick, &none});
    constexpr float k = GarageBars::kShortest;
    struct Case {
        GarageBars::Stat stat;
        const CarFigures* car;
        int level;
        float fill;
        const char* text;
    };
    const Case cases[] = {
        {GarageBars::TopSpeed, &slow, 0, k, "150"},                        // the garage's worst: the shortest bar
        {GarageBars::TopSpeed, &slow, 5, k + (1 - k) * 5.0f / 60.0f, "155"},
        {GarageBars::TopSpeed, &quick, 5, 1.0f, "210"},                    // the best: full
        {GarageBars::Acceleration, &slow, 0, k, "80\u2013140 5.00 s"},       // lower is better
        {GarageBars::Acceleration, &quick, 2, k + (1 - k) * 1.7f / 2.0f, "80\u2013140 3.30 s"},
        {GarageBars::Acceleration, &quick, 5, 1.0f, "80\u2013140 3.00 s"},
        {GarageBars::Braking, &slow, 0, k, "45 m"},
        {GarageBars::Braking, &quick, 3, k + (1 - k) * 8.5f / 10.0f, "36 m"},  // 36.5 m rounds to even
        {GarageBars::Handling, &slow, 1, k + (1 - k) * 0.01f / 0.2f, "1.31 g"},
        {GarageBars::Handling, &quick, 5, 1.0f, "1.50 g"},
        {GarageBars::TopSpeed, &slow, 9, k + (1 - k) * 5.0f / 60.0f, "155"},  // past the last level: the last
        {GarageBars::Handling, &none, 3, 0.0f, "--"},                      // a car without figures
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stat) + " level " + std::to_string(c.level));
        EXPECT_NEAR(bars.Fill(c.stat, *c.car, c.level), c.fill, 1e-4f);
        EXPECT_EQ(GarageBars::Text(c.stat, *c.car, c.level), c.text);
    }
    // Every purchase of every kind lengthens the bar on both cars.
    for (const CarFigures* car : {&slow, &quick})
        for (int s = 0; s < GarageBars::kStats; ++s)
            for (int level = 1; level < CarFigures::kLevels; ++level)
                EXPECT_GT(bars.Fill(static_cast<GarageBars::Stat>(s), *car, level),
                          bars.Fill(static_cast<GarageBars::Stat>(s), *car, level - 1));
}

TEST(GarageBars, APurchaseThatMeasuresAShadeWorseNeverShrinksTheBar) {
    // The engine's few newtons more torque leave a traction-limited 0-100 where it was, and the
    // proving ground's noise can read it 0.02 s slower: the garage keeps the better figure.
    CarFigures noisy = slowCar();
    noisy.eightyTo140 = {3.76f, 3.78f, 3.75f, 3.77f, 3.74f, 3.76f};
    noisy.lateralG = {1.325f, 1.323f, 1.324f, 1.330f, 1.329f, 1.331f};
    const CarFigures quick = quickCar();
    const GarageBars bars = GarageBars::Over({&noisy, &quick});
    const struct {
        GarageBars::Stat stat;
        int level;
        float shown;
    } cases[] = {
        {GarageBars::Acceleration, 0, 3.76f}, {GarageBars::Acceleration, 1, 3.76f}, {GarageBars::Acceleration, 2, 3.75f},
        {GarageBars::Acceleration, 3, 3.75f}, {GarageBars::Acceleration, 5, 3.74f}, {GarageBars::Handling, 1, 1.325f},
        {GarageBars::Handling, 3, 1.330f},    {GarageBars::Handling, 4, 1.330f},    {GarageBars::Handling, 5, 1.331f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stat " << c.stat << " level " << c.level);
        EXPECT_FLOAT_EQ(GarageBars::Figure(c.stat, noisy, c.level), c.shown);
        EXPECT_GE(bars.Fill(c.stat, noisy, c.level), bars.Fill(c.stat, noisy, c.level - 1 < 0 ? 0 : c.level - 1));
    }
}

TEST(GarageBars, StoredLevelsCountPurchases) {
    const struct {
        float stored;
        int purchases;
    } cases[] = {{0.0f, 0}, {0.2f, 1}, {0.2f + 0.2f, 2}, {0.6f, 3}, {0.8f, 4}, {1.0f, 5}, {-0.4f, 0}, {3.0f, 5}, {NAN, 0}};
    for (const auto& c : cases) EXPECT_EQ(UpgradeLevelIndex(c.stored), c.purchases) << c.stored;
}

TEST(CarFiguresFile, WhatIsWrittenIsReadBackAndBrokenFilesAreRefused) {
    CarFiguresTable table;
    table.carFilesHash = "00ff00ff00ff00ff";
    table.cars["slow"] = slowCar();
    table.cars["quick"] = quickCar();
    const CarFiguresLoad back = ParseCarFigures(CarFiguresJson(table), "figures.json");
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.table.carFilesHash, table.carFilesHash);
    ASSERT_EQ(back.table.cars.size(), 2u);
    for (const auto& [id, f] : table.cars) {
        SCOPED_TRACE(id);
        const CarFigures& g = back.table.cars.at(id);
        EXPECT_TRUE(g.measured);
        for (size_t i = 0; i < CarFigures::kLevels; ++i) {
            EXPECT_NEAR(g.topSpeed[i], f.topSpeed[i], 0.05f);
            EXPECT_NEAR(g.eightyTo140[i], f.eightyTo140[i], 0.005f);
            EXPECT_NEAR(g.braking[i], f.braking[i], 0.05f);
            EXPECT_NEAR(g.lateralG[i], f.lateralG[i], 0.0005f);
        }
    }
    const std::string six = "[1, 2, 3, 4, 5, 6]";
    const std::string car = "{\"topSpeed\": " + six + ", \"eightyTo140\": " + six + ", \"braking\": " + six + ", \"lateralG\": ";
    const struct {
        std::string json;
        const char* says;
    } broken[] = {
        {"[]", "the top level must be an object"},
        {"{\"carFilesHash\": \"x\"}", "no field \"cars\""},
        {"{\"cars\": {\"a\": " + car + "[1, 2, 3]}}}", "\"cars.a.lateralG\" must be an array of 6"},
        {"{\"cars\": {\"a\": " + car + "[1, 2, 3, 4, 5, -6]}}}", "\"cars.a.lateralG\" must hold numbers above 0"},
        {"{\"cars\": {\"a\": " + car + "[1, 2, 3, 4, 5, \"6\"]}}}", "\"cars.a.lateralG\" must hold numbers"},
        {"{\"cars\": {\"a\": {\"topSpeed\": " + six + "}}}", "\"cars.a\" has no \"eightyTo140\""},
        {"{\"cars\": {\"a\": " + car + six + ", \"grip\": 1}}}", "unknown field \"cars.a.grip\""},
        {"{\"cars\": {}, \"extra\": 1}", "unknown field \"extra\""},
        {"{\"cars\": ", "figures.json"},  // not JSON: the file is named
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.json);
        const CarFiguresLoad l = ParseCarFigures(b.json, "figures.json");
        EXPECT_FALSE(l.ok());
        EXPECT_NE(l.error.find(b.says), std::string::npos) << l.error;
        EXPECT_TRUE(l.table.cars.empty());
    }
}

// The real garage with the shipped figures: for every level of one kind (the others at 0), the
// bars show that car's figures at those levels, the texts say them and the pips show the level.
TEST(GarageBars, TheGarageShowsTheCarAsUpgradedAtEveryLevel) {
    const CarFiguresTable& table = SharedCarFigures();
    MenuHarness h;
    Keys::BoughtCar(1).set(1);
    Keys::CurrentCar.set(1);
    h.OpenMenu();
    ASSERT_TRUE(h.Press("GarageButton"));
    MainMenu& m = *h.menu();
    ASSERT_EQ(m.DefCarNumber, 1);
    const CarFigures& f = m.carSettings[1].CarPower.figures;
    ASSERT_TRUE(f.measured) << "no figures for the garage's car 1 in " << CarFiguresFile();
    ASSERT_FALSE(table.cars.empty());
    struct Kind {
        const char* name;
        Keys::ComposedKey<float> (*key)(int);
        Ref<ui::Slider> MainMenu::*pips;
        std::vector<std::pair<GarageBars::Stat, Ref<ui::Slider> MainMenu::*>> bars;
        std::vector<std::pair<GarageBars::Stat, const char*>> texts;
    };
    const Kind kinds[] = {
        {"engine", Keys::CarSpeed, &MainMenu::SpeedUpgradeSlider,
         {{GarageBars::TopSpeed, &MainMenu::maxSpeedSlider}, {GarageBars::Acceleration, &MainMenu::accelerationSlider}},
         {{GarageBars::TopSpeed, "maxSpeedSliderFigure"}, {GarageBars::Acceleration, "accelerationSliderFigure"}}},
        {"brakes", Keys::CarBraking, &MainMenu::BrakingUpgradeSlider, {{GarageBars::Braking, &MainMenu::brakingSlider}},
         {{GarageBars::Braking, "brakingSliderFigure"}}},
        {"handling", Keys::CarSteering, &MainMenu::SteeringUpgradeSlider, {{GarageBars::Handling, &MainMenu::nitroSlider}},
         {{GarageBars::Handling, "nitroSliderFigure"}}},
    };
    for (const Kind& k : kinds) {
        for (int level = 0; level < CarFigures::kLevels; ++level) {
            SCOPED_TRACE(std::string(k.name) + " level " + std::to_string(level));
            k.key(1).set(0.2f * static_cast<float>(level));
            h.Frames(2);  // the bars follow the level sliders, which follow the store a frame earlier
            EXPECT_NEAR((m.*k.pips)->value(), 0.2f * static_cast<float>(level), 1e-5f);  // lit pips
            for (const auto& [stat, bar] : k.bars)
                EXPECT_FLOAT_EQ((m.*bar)->value(), m.garageBars.Fill(stat, f, level));
            for (const auto& [stat, name] : k.texts) EXPECT_EQ(h.text(name), GarageBars::Text(stat, f, level));
        }
        k.key(1).set(0.0f);
    }
    // The garage's slowest and quickest cars at level 0 differ by more than half a bar on the
    // 0-100 row (bars span the whole garage, not the car itself).
    float shortest = 1.0f, longest = 0.0f;
    for (const MainMenu::CarSetting& c : m.carSettings) {
        shortest = std::min(shortest, m.garageBars.Fill(GarageBars::Acceleration, c.CarPower.figures, 0));
        longest = std::max(longest, m.garageBars.Fill(GarageBars::Acceleration, c.CarPower.figures, 0));
    }
    EXPECT_GT(longest - shortest, 0.5f);
}
