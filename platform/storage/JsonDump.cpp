// PrefStore::DumpJson: the store as people and scripts read it (lapline --dump-prefs).
#include "platform/storage/JsonText.h"
#include "platform/storage/PrefStore.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace lap {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one.
size_t utf8Length(std::string_view s, size_t i) {
    // Needs i < s.size(), since the first byte is read without a check.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) return 1;
    // The high bits of the first byte give the length and its low bits start the code point. A
    // stray continuation byte such as 0x80 matches no pattern and gives 0.
    if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; }
    else return 0;
    // A sequence cut off by the end of the text is invalid; this also keeps the loop inside the
    // view.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts at 3, then (3 << 6) | 0x29 gives
        // 0xE9.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not valid UTF-8.
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by the length: C0 AF decodes to 0x2F, below the two-byte minimum 0x80.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view s) {
    out.push_back('"');
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
            case '"': out += "\\\""; ++i; continue;
            case '\\': out += "\\\\"; ++i; continue;
            case '\b': out += "\\b"; ++i; continue;
            case '\f': out += "\\f"; ++i; continue;
            case '\n': out += "\\n"; ++i; continue;
            case '\r': out += "\\r"; ++i; continue;
            case '\t': out += "\\t"; ++i; continue;
            default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            out += fmt::format("\\u{:04x}", c);
            ++i;
            continue;
        }
        const size_t n = utf8Length(s, i);
        if (n == 0) {
            // Replaces one byte and moves on by one, so valid text after a bad byte is still
            // found.
            out += "\\ufffd";
            ++i;
            continue;
        }
        out.append(s.substr(i, n));
        i += n;
    }
    out.push_back('"');
}

std::string FormatJsonFloat(float f) {
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(f)) return "null";
    // fmt's shortest form reads back as the same float; JSON wants a decimal point to keep it a float.
    std::string s = fmt::format("{}", f);
    const size_t e = s.find_first_of("eE");
    // The point goes before an exponent: "5000" becomes "5000.0" and "1e+20" becomes "1.0e+20".
    if (s.find('.') == std::string::npos) s.insert(e == std::string::npos ? s.size() : e, ".0");
    return s;
}

std::string PrefStore::DumpJson() const {
    std::vector<std::pair<std::string_view, PrefValueView>> items;
    items.reserve(liveCount_);
    ForEach([&](std::string_view key, const PrefValueView& v) { items.emplace_back(key, v); });
    // Sorting by key makes the dump independent of the store's iteration order, so equal stores
    // give equal text. The items are views, so the store must not change until the text is built.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::string out = "{";
    bool first = true;
    for (const auto& [key, v] : items) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        AppendJsonString(out, key);
        out += ": ";
        switch (v.type) {
            case PrefType::Int: out += fmt::format("{}", v.i); break;
            case PrefType::Float: out += FormatJsonFloat(v.f); break;
            case PrefType::String: AppendJsonString(out, v.str); break;
        }
    }
    // An empty store gives "{}" on one line, because `first` is still true.
    out += first ? "}" : "\n}";
    return out;
}

}  // namespace lap
