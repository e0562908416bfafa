#include "game/common/FormatSeconds.h"
#include "game/common/MathHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lap::game;

TEST(FormatSeconds, HundredthsTruncatedMinutesNeverWrapped) {
    struct Case { float seconds; const char* text; };
    const Case cases[] = {
        {65.437f, "01:05.43"},
        {3600.0f, "60:00.00"},
        {0.0f, "00:00.00"},
        {59.999f, "00:59.99"},   // truncated, not rounded
        {125.5f, "02:05.50"},
        {6000.0f, "100:00.00"},  // more than two digits of minutes
    };
    for (const Case& c : cases) EXPECT_EQ(FormatSeconds(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(FormatSeconds(NAN), "00:00.00");
}

TEST(MathHelpers, MoveTowardsRepeatDeltaAngle) {
    EXPECT_FLOAT_EQ(MoveTowards(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(MoveTowards(0, -10, 3), -3);
    EXPECT_FLOAT_EQ(MoveTowards(0, 2, 3), 2);
    EXPECT_FLOAT_EQ(Repeat(370, 360), 10);
    EXPECT_FLOAT_EQ(Repeat(-10, 360), 350);
    EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20);
    EXPECT_FLOAT_EQ(DeltaAngle(0, 180), 180);
    EXPECT_FLOAT_EQ(Lerp(0, 10, 2), 10);
    EXPECT_FLOAT_EQ(Clamp01(-1), 0);
}

TEST(MathHelpers, SmoothDampReachesTargetWithoutOvershoot) {
    float v = 0, x = 0;
    float maxSeen = 0;
    for (int i = 0; i < 600; ++i) {
        x = SmoothDamp(x, 10, v, 0.3f, 1.0f / 60.0f);
        maxSeen = std::max(maxSeen, x);
    }
    EXPECT_NEAR(x, 10.0f, 1e-3f);
    EXPECT_LE(maxSeen, 10.0f);
    // Starting with a velocity that would carry past the target lands on it with zero velocity.
    v = 1000;
    x = SmoothDamp(9.9f, 10, v, 0.3f, 0.1f);
    EXPECT_FLOAT_EQ(x, 10);
    EXPECT_FLOAT_EQ(v, 0);
}

TEST(MathHelpers, SmoothDampAtZeroFrameTimeKeepsVelocityFinite) {
    // Time scale 0 (before the start tap, paused) gives dt = 0 while the camera sits on its target.
    float v = 0;
    const float r = SmoothDamp(5, 5, v, 0.2f, 0.0f);
    EXPECT_FLOAT_EQ(r, 5);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_FLOAT_EQ(v, 0);
    // And the value still moves once time runs again.
    const float next = SmoothDamp(5, 8, v, 0.2f, 1.0f / 60.0f);
    EXPECT_GT(next, 5.0f);
    float va = 0;
    EXPECT_TRUE(std::isfinite(SmoothDampAngle(350, 350, va, 0.2f, 0.0f)));
    EXPECT_TRUE(std::isfinite(va));
}

TEST(MathHelpers, SmoothDampAngleTakesShortWay) {
    float v = 0;
    const float r = SmoothDampAngle(350, 10, v, 0.1f, 0.05f);
    EXPECT_GT(r, 350.0f);  // moves up through 360, not down through 180
}
