/*
 * Stateless easing and angle helpers in which SmoothDampAngle builds on SmoothDamp and DeltaAngle,
 * and DeltaAngle on Repeat; the only state carried between calls is the velocity that SmoothDamp's
 * caller owns.
 */
#include "game/common/MathHelpers.h"

#include <algorithm>
#include <cmath>

namespace lap::game {

float MoveTowards(float a, float b, float d) {
    if (std::fabs(b - a) <= d) return b;
    return (b - a >= 0.0f) ? a + d : a - d;
}

float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

float Repeat(float x, float length) {
    const float r = x - std::floor(x / length) * length;
    // Rounding can leave r a hair outside the range; a tiny negative x can yield length itself, so
    // the upper end is inclusive.
    return std::clamp(r, 0.0f, length);
}

float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    // Picks the shorter way round: 10 to 350 gives 340, then -20.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    const float t = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / t;
    const float x = omega * deltaTime;
    // Approximates exp(-x) and stays at or below 1 for x >= 0, so a long frame cannot blow up the
    // step.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float k = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * k) * e;
    float result = target + (change + k) * e;
    const bool passed = (target - current > 0.0f) == (result > target);
    if (passed) {
        result = target;
        velocity = 0.0f;
    }
    return result;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    return SmoothDamp(current, current + DeltaAngle(current, target), velocity, smoothTime, deltaTime);
}

}  // namespace lap::game
