#pragma once
// The median of the race benches' lap figures: of an even count, the mean of the middle two (the
// upper one alone tilts every figure toward the slower half).
#include <algorithm>
#include <vector>

namespace lap::bench {

inline float Median(std::vector<float> v) {
    if (v.empty()) return 0.0f;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5f * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace lap::bench
