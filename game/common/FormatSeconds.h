#pragma once
// Race time text "mm:ss.hh": hundredths truncated toward zero, minutes never wrapped into hours.
// 65.437 s -> "01:05.43"; 3600 s -> "60:00.00".
#include <string>
#include <string_view>

namespace lap::game {

std::string FormatSeconds(float elapsed);

// What a time shows for a car that has not completed its lap: a blank clock, never 00:00.00,
// which would read as a time the car drove.
inline constexpr std::string_view kNoTimeText = "--:--.--";

// FormatSeconds(elapsed) for a car whose lap is counted, kNoTimeText otherwise.
std::string FormatLapTime(bool lapCounted, float elapsed);

}  // namespace lap::game
