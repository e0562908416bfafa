#include "game/common/FormatSeconds.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

namespace lap::game {

namespace {
// "00" custom number format: at least two digits, a minus sign in front of negative values.
std::string twoDigits(long long v) {
    return v < 0 ? fmt::format("-{:02d}", -v) : fmt::format("{:02d}", v);
}
}  // namespace

std::string FormatSeconds(float elapsed) {
    if (!std::isfinite(elapsed)) elapsed = 0.0f;
    const float scaled = elapsed * 100.0f;
    // Beyond what any race reaches; keeps the conversion defined.
    const long long h = std::fabs(scaled) > 9.0e15f ? 0 : static_cast<long long>(scaled);
    const long long minutes = h / 6000;
    const long long seconds = (h % 6000) / 100;
    const long long hundredths = h % 100;
    return twoDigits(minutes) + ":" + twoDigits(seconds) + "." + twoDigits(hundredths);
}

std::string FormatLapTime(bool lapCounted, float elapsed) {
    return lapCounted ? FormatSeconds(elapsed) : std::string(kNoTimeText);
}

}  // namespace lap::game
