#pragma once
// The numeric helpers the car, camera and props use, each with its exact rule (see each comment).
// Angles in degrees, times in seconds.

namespace lap::game {

// b when |b - a| <= d; otherwise a + d when b - a >= 0, and a - d when b - a < 0.
float MoveTowards(float a, float b, float d);
// a + (b - a) * clamp01(t).
float Lerp(float a, float b, float t);
// x limited to [0, 1].
float Clamp01(float x);
// x - floor(x / L) * L, then limited to [0, L].
float Repeat(float x, float length);
// d = repeat(t - c, 360), minus 360 when d > 180.
float DeltaAngle(float current, float target);
// Critically damped smoothing step toward `target` with no speed limit. `velocity` is kept by the
// caller between calls. When the result would pass the target it lands on it and the velocity is
// 0 (also when dt is 0, where the velocity formula would divide 0 by 0).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);
// SmoothDamp(c, c + DeltaAngle(c, t), v, T, dt).
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime);

}  // namespace lap::game
