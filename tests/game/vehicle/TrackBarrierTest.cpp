// The race tracks' own barriers, met by the default car at a readout of 100 with the throttle
// held: a glancing hit scrapes along keeping its speed and heading, a steep one slows the car but
// never throws it up and over. Ranges, not exact figures.
#include "testing/TrackBarrierHit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct BarrierCase {
    int level;
    float degrees;
    float minKept;     // readout 1 s after the touch over the readout at the touch
    float maxHeading;  // |heading against the road| 1 s after, degrees
    float maxLift;     // m/s away from the road
    float maxRoll;     // deg/s about the car's length axis
};

class TrackBarrierTest : public ::testing::TestWithParam<BarrierCase> {};

TEST_P(TrackBarrierTest, TheCarScrapesAlongAndStaysDown) {
    const BarrierCase c = GetParam();
    const lap::test::TrackBarrierHit h = lap::test::MeasureTrackBarrierHit(c.level, c.degrees);
    ASSERT_TRUE(h.touched);
    EXPECT_TRUE(h.upright);
    EXPECT_GE(h.kept, c.minKept);
    EXPECT_LE(std::fabs(h.heading), c.maxHeading);
    EXPECT_LE(h.lift, c.maxLift);
    EXPECT_LE(h.rollRate, c.maxRoll);
}

INSTANTIATE_TEST_SUITE_P(Tracks, TrackBarrierTest,
                         // A steep hit rolled the car at 200-400 deg/s and lifted it 3-12 m/s (onto its
                         // roof on level 2) while its body turned about its box's middle instead of its low
                         // centre of mass; on the narrow roads the run-up also carried it on into the wall.
                         ::testing::Values(BarrierCase{0, 10.0f, 0.80f, 15.0f, 2.5f, 250.0f}, BarrierCase{3, 10.0f, 0.80f, 15.0f, 2.5f, 250.0f},
                                           BarrierCase{0, 45.0f, 0.45f, 60.0f, 2.5f, 250.0f}, BarrierCase{1, 45.0f, 0.45f, 60.0f, 2.5f, 250.0f},
                                           BarrierCase{3, 45.0f, 0.45f, 60.0f, 2.5f, 250.0f}, BarrierCase{4, 45.0f, 0.45f, 60.0f, 2.5f, 250.0f},
                                           BarrierCase{5, 45.0f, 0.45f, 60.0f, 2.5f, 250.0f},
                                           BarrierCase{6, 45.0f, 0.45f, 60.0f, 2.5f, 250.0f}));

}  // namespace
