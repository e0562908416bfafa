#pragma once
// JSON text pieces used by PrefStore::DumpJson.
// Plain values and pure functions: any thread.
#include <string>
#include <string_view>

namespace lap {

// Appends `s` as a JSON string: quotes, backslashes and control characters escaped, invalid UTF-8
// bytes replaced by \ufffd.
void AppendJsonString(std::string& out, std::string_view s);
// The shortest text that reads back as the same float, always with a decimal point ("1.0",
// "0.1", "1.0e+20"); "null" for NaN and infinities, which JSON cannot hold.
std::string FormatJsonFloat(float f);

}  // namespace lap
