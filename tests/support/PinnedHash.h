#pragma once
// A state hash written as the C++ literal that pins it, for golden tests to print when the value
// they pin has changed: the new value is then one copy and paste away.
#include <cstdint>
#include <cstdio>
#include <string>

namespace lap::test {

inline std::string HashLiteral(uint64_t hash) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "0x%016llxull", static_cast<unsigned long long>(hash));
    return shown;
}

}  // namespace lap::test
