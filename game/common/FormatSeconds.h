#pragma once
// Race time text "mm:ss.hh": hundredths truncated toward zero, minutes never wrapped into hours.
// 65.437 s -> "01:05.43"; 3600 s -> "60:00.00".
#include <string>

namespace lap::game {

std::string FormatSeconds(float elapsed);

}  // namespace lap::game
