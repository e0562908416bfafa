#pragma once
// The running executable's build id (the linker's GNU build-id note) as lowercase hex: two builds
// of different code or flags differ, the same binary always gives the same id. "" when the
// executable has no such note. Any thread.
#include <string>

namespace lap {

std::string ExecutableBuildId();

}  // namespace lap
