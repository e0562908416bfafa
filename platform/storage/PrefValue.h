#pragma once
// The three kinds of value the preference store keeps, and a non-owning view of one value.
// Plain values and pure functions: any thread.
#include <cstdint>
#include <string_view>

namespace lap {

enum class PrefType : uint8_t { Int = 0, Float = 1, String = 2 };

const char* PrefTypeName(PrefType type);  // "int", "float", "string"

// A value as the store hands it to a backend or a visitor. Only the member of `type` is meaningful.
// `str` points into the store and is valid until the next write to that key.
struct PrefValueView {
    PrefType type = PrefType::Int;
    int32_t i = 0;
    float f = 0.0f;
    std::string_view str;

    static PrefValueView OfInt(int32_t v) { return {PrefType::Int, v, 0.0f, {}}; }
    static PrefValueView OfFloat(float v) { return {PrefType::Float, 0, v, {}}; }
    static PrefValueView OfString(std::string_view v) { return {PrefType::String, 0, 0.0f, v}; }
};

}  // namespace lap
