#pragma once
// Scalar constants and the few scalar helpers the engine itself needs. The game's own numeric
// helpers (move-towards, smooth-damp, delta-angle, ...) live in game/common with their exact rules.
// Plain values and pure functions: any thread.
#include <algorithm>
#include <cmath>

namespace lap {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kEpsilon = 1.17549435e-38f;  // smallest normal float

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Saturate(float v) { return Clamp(v, 0.0f, 1.0f); }

// True when a and b differ by less than a relative tolerance (or a tiny absolute one near 0).
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), kEpsilon * 8.0f);
}

inline bool IsFinite(float v) { return std::isfinite(v); }

}  // namespace lap
