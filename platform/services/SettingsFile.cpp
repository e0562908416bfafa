/*
 * Turns JSON text into a tree of SettingsValue nodes, so callers handle plain fields and not the
 * JSON library's types. A read goes from the file's bytes to ParseSettings, which parses the whole
 * text first and then copies the result recursively through convert. Failures come back as text in
 * SettingsLoad::error beside a root of type Null, so callers check ok() before they use the tree.
 */
#include "platform/services/SettingsFile.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

namespace lap {

namespace {

SettingsValue convert(const nlohmann::json& j) {
    SettingsValue v;
    switch (j.type()) {
        case nlohmann::json::value_t::boolean:
            v.type = SettingsValue::Type::Bool;
            v.boolean = j.get<bool>();
            break;
        case nlohmann::json::value_t::number_integer:
            v.type = SettingsValue::Type::Integer;
            v.integer = j.get<int64_t>();
            v.number = static_cast<double>(v.integer);
            break;
        // The parser stores a literal without a minus sign as unsigned, so a plain 5 arrives here
        // and becomes an Integer. Above INT64_MAX, as with 9223372036854775808, the value does not
        // fit `integer`: it becomes a Number with the double set and `integer` left at 0.
        case nlohmann::json::value_t::number_unsigned: {
            const uint64_t u = j.get<uint64_t>();
            v.number = static_cast<double>(u);
            if (u <= static_cast<uint64_t>(INT64_MAX)) {
                v.type = SettingsValue::Type::Integer;
                v.integer = static_cast<int64_t>(u);
            } else {
                v.type = SettingsValue::Type::Number;
            }
            break;
        }
        case nlohmann::json::value_t::number_float:
            v.type = SettingsValue::Type::Number;
            v.number = j.get<double>();
            break;
        case nlohmann::json::value_t::string:
            v.type = SettingsValue::Type::String;
            v.string = j.get<std::string>();
            break;
        case nlohmann::json::value_t::array:
            v.type = SettingsValue::Type::Array;
            for (const auto& e : j) v.items.push_back(convert(e));
            break;
        case nlohmann::json::value_t::object:
            v.type = SettingsValue::Type::Object;
            for (const auto& [k, e] : j.items()) {
                if (!k.empty() && k[0] == '_') continue;  // comment member
                v.members.emplace_back(k, convert(e));
            }
            break;
        // JSON null ends here and keeps the default Type::Null.
        default:
            break;
    }
    return v;
}

}  // namespace

// The pointer refers into `members`, so it lasts only while this value is neither changed nor
// destroyed. convert fills `members` for objects alone, so a lookup on another type it built gives
// null.
const SettingsValue* SettingsValue::find(std::string_view name) const {
    for (const auto& [k, v] : members)
        if (k == name) return &v;
    return nullptr;
}

const char* SettingsValue::typeName() const {
    switch (type) {
        case Type::Null: return "null";
        case Type::Bool: return "boolean";
        case Type::Integer: return "integer";
        case Type::Number: return "number";
        case Type::String: return "string";
        case Type::Array: return "array";
        case Type::Object: return "object";
    }
    return "null";
}

SettingsLoad ReadSettingsFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {{}, "cannot read settings file '" + file.string() + "'"};
    std::ostringstream text;
    text << in.rdbuf();
    return ParseSettings(text.str(), file.string());
}

SettingsLoad ParseSettings(std::string_view json, std::string_view fileForMessages) {
    SettingsLoad out;
    try {
        // nlohmann's parse errors carry the byte position; keep its message for the reader.
        const nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end());
        // Reached only after a successful parse, so a syntax error leaves root at its default
        // Null.
        out.root = convert(doc);
    } catch (const nlohmann::json::exception& e) {
        out.error = "settings file '" + std::string(fileForMessages) + "' is not valid JSON: " + e.what();
    }
    return out;
}

}  // namespace lap
