/*
 * Chains every player car's id, a zero byte and the raw file bytes into one running FNV-1a hash,
 * so order counts as well as content.
 */
#include "content/cars/CarFilesHash.h"

#include <fmt/format.h>

#include <cstdint>
#include <fstream>
#include <iterator>

namespace lap::content {

namespace {

void mix(uint64_t& h, std::string_view bytes) {
    for (const unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
}

}  // namespace

std::string CarFilesHash(const CarCatalog& catalog) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const CarData& car : catalog.player) {
        std::ifstream in(car.file, std::ios::binary);
        if (!in) return {};
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        mix(h, car.id);
        // The explicit length keeps the zero byte, which a view made from the literal alone would
        // drop.
        mix(h, std::string_view("\0", 1));
        mix(h, bytes);
    }
    return fmt::format("{:016x}", h);
}

}  // namespace lap::content
