#pragma once
// SettingsFile: reads a small JSON settings file (data/config/*.json) into a plain value tree, so
// game code can read its configuration without a JSON library of its own. Members whose name
// starts with '_' are comments: they are dropped when reading. Never throws: a file that cannot
// be read or is not JSON gives an error text naming the file (and the line/column for a syntax
// error) and an empty tree.
// Reading touches no shared state: any thread.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lap {

class SettingsValue {
public:
    enum class Type : uint8_t { Null, Bool, Integer, Number, String, Array, Object };

    Type type = Type::Null;
    bool boolean = false;
    int64_t integer = 0;   // Integer (also set for whole Numbers that fit)
    double number = 0.0;   // Integer and Number
    std::string string;
    std::vector<SettingsValue> items;                            // Array
    std::vector<std::pair<std::string, SettingsValue>> members;  // Object, in file order

    bool isString() const { return type == Type::String; }
    bool isBool() const { return type == Type::Bool; }
    bool isInteger() const { return type == Type::Integer; }
    bool isNumber() const { return type == Type::Integer || type == Type::Number; }
    bool isObject() const { return type == Type::Object; }
    bool isArray() const { return type == Type::Array; }
    // The member `name` of an object, or null.
    const SettingsValue* find(std::string_view name) const;
    // "null", "boolean", "integer", "number", "string", "array", "object" (for messages).
    const char* typeName() const;
};

struct SettingsLoad {
    SettingsValue root;
    std::string error;  // empty when the text was read
    bool ok() const { return error.empty(); }
};

SettingsLoad ReadSettingsFile(const std::filesystem::path& file);
SettingsLoad ParseSettings(std::string_view json, std::string_view fileForMessages);

}  // namespace lap
