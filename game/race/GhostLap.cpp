/*
 * Turns a recorded lap into a line of base64 text and back. Encode writes a version byte, the lap
 * time, the sector times, a sample count and then the samples as rounded integers and raw values;
 * Decode reads the same fields in the same order and gives up at the first one that does not fit.
 * The two must change together, along with kVersion, because nothing in the data names its fields.
 */
#include "game/race/GhostLap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <cstdint>

namespace lap::game {

namespace {

// Decode refuses any other number, so a ghost stored in a different layout is dropped instead of
// misread.
constexpr uint8_t kVersion = 1;
// Decode checks the stored count against this (36000 samples) before reserving memory, so a
// damaged count cannot ask for a huge block.
constexpr size_t kMaxSamples = 20 * 60 * 30;  // half an hour of lap

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each three bytes become four characters, and a short last group is padded with '=': 4 bytes give
// 8 characters ending in "==". The uint8_t casts stop a negative char from spreading sign bits
// over its neighbours.
std::string toBase64(const std::string& in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    for (size_t i = 0; i < in.size(); i += 3) {
        uint32_t v = static_cast<uint8_t>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<uint8_t>(in[i + 1]) << 8;
        if (i + 2 < in.size()) v |= static_cast<uint8_t>(in[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
}

// An '=' counts as zero only in the last two places of the final group; elsewhere value() gives -1
// and the whole text is refused. Empty text yields an empty string, which Decode then rejects for
// lack of a version byte.
std::optional<std::string> fromBase64(std::string_view in) {
    if (in.size() % 4 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(in.size() / 4 * 3);
    for (size_t i = 0; i < in.size(); i += 4) {
        int v[4];
        for (int k = 0; k < 4; ++k) {
            const char c = in[i + k];
            v[k] = c == '=' && k >= 2 && i + 4 == in.size() ? 0 : value(c);
            if (v[k] < 0) return std::nullopt;
        }
        const uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>(n >> 16);
        if (in[i + 2] != '=') out += static_cast<char>((n >> 8) & 255);
        if (in[i + 3] != '=') out += static_cast<char>(n & 255);
    }
    return out;
}

// Bytes go out in the machine's own order, and the argument's type sets the width, so callers cast
// to a fixed-size type that matches the variable Decode reads into.
void put(std::string& out, const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
template <typename T>
void put(std::string& out, T v) {
    put(out, &v, sizeof v);
}
// Checks the length first, so a cut-off record fails without reading past the end and leaves both
// the view and v untouched.
template <typename T>
bool take(std::string_view& in, T& v) {
    if (in.size() < sizeof v) return false;
    std::memcpy(&v, in.data(), sizeof v);
    in.remove_prefix(sizeof v);
    return true;
}

// Clamping comes first because a component slightly above 1 would overflow int16_t once scaled;
// 1.0 becomes 32767 and 0.5 becomes 16384.
int16_t unitToShort(float v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

}  // namespace

std::string GhostLap::Encode() const {
    std::string out;
    put(out, kVersion);
    put(out, lapTime);
    for (float s : sectors) put(out, s);
    put(out, static_cast<uint32_t>(samples.size()));
    for (const PoseSample& s : samples) {
        put(out, s.t);
        put(out, static_cast<int32_t>(std::lround(s.position.x * 100.0f)));
        put(out, static_cast<int32_t>(std::lround(s.position.y * 100.0f)));
        put(out, static_cast<int32_t>(std::lround(s.position.z * 100.0f)));
        put(out, unitToShort(s.rotation.x));
        put(out, unitToShort(s.rotation.y));
        put(out, unitToShort(s.rotation.z));
        put(out, unitToShort(s.rotation.w));
        // The clamp keeps the product within uint16_t: 655 becomes 65500, under the limit of
        // 65535. Higher speeds are stored as 655 and negative ones as 0.
        put(out, static_cast<uint16_t>(std::lround(std::clamp(s.speed, 0.0f, 655.0f) * 100.0f)));
        put(out, s.distance);
    }
    return toBase64(out);
}

std::optional<GhostLap> GhostLap::Decode(std::string_view text) {
    const std::optional<std::string> raw = fromBase64(text);
    if (!raw) return std::nullopt;
    std::string_view in(*raw);
    uint8_t version = 0;
    GhostLap g;
    uint32_t n = 0;
    if (!take(in, version) || version != kVersion || !take(in, g.lapTime)) return std::nullopt;
    for (float& s : g.sectors)
        if (!take(in, s)) return std::nullopt;
    if (!take(in, n) || n < 2 || n > kMaxSamples || !std::isfinite(g.lapTime) || g.lapTime <= 0.0f) return std::nullopt;
    g.samples.reserve(n);
    float lastT = -1.0f;
    for (uint32_t k = 0; k < n; ++k) {
        PoseSample s;
        int32_t x, y, z;
        int16_t qx, qy, qz, qw;
        uint16_t speed;
        if (!take(in, s.t) || !take(in, x) || !take(in, y) || !take(in, z) || !take(in, qx) || !take(in, qy) ||
            !take(in, qz) || !take(in, qw) || !take(in, speed) || !take(in, s.distance))
            return std::nullopt;
        // Times may repeat but not run backwards. NaN needs its own test, since s.t < lastT is
        // false for it.
        if (!std::isfinite(s.t) || s.t < lastT || !std::isfinite(s.distance)) return std::nullopt;
        lastT = s.t;
        s.position = {x / 100.0f, y / 100.0f, z / 100.0f};
        // Rounding the four components separately leaves the length slightly off 1, so the
        // rotation is normalised again.
        s.rotation = Quaternion(qx / 32767.0f, qy / 32767.0f, qz / 32767.0f, qw / 32767.0f).normalized();
        s.speed = speed / 100.0f;
        g.samples.push_back(s);
    }
    // Bytes left over mean the count and the data disagree, so the whole ghost is refused.
    if (!in.empty()) return std::nullopt;
    return g;
}

}  // namespace lap::game
