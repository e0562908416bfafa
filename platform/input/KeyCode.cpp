/*
 * Translates key codes to names and back through one table of strings indexed by code value. The
 * first lookup that needs the table fills it from a list of irregular names plus loops over the
 * runs of consecutive codes; after that it is only read. KeyCodeName indexes the table and
 * KeyCodeFromName searches it, so both directions share the same spellings. A code with no key
 * keeps an empty string, which means unknown.
 */
#include "platform/input/KeyCode.h"

// fmt rather than string concatenation: GCC 12 at -O3 warns falsely (-Wrestrict) on the latter.
#include <fmt/format.h>

#include <array>
#include <string>

namespace lap {

namespace {

// Names as game code spells them (lower case, words separated by a space).
struct NamedKey {
    KeyCode key;
    const char* name;
};

constexpr NamedKey kNamed[] = {
    {KeyCode::Backspace, "backspace"}, {KeyCode::Tab, "tab"}, {KeyCode::Return, "return"},
    {KeyCode::Pause, "pause"}, {KeyCode::Escape, "escape"}, {KeyCode::Space, "space"},
    {KeyCode::Quote, "'"}, {KeyCode::Comma, ","}, {KeyCode::Minus, "-"}, {KeyCode::Period, "."},
    {KeyCode::Slash, "/"}, {KeyCode::Semicolon, ";"}, {KeyCode::Equals, "="},
    {KeyCode::LeftBracket, "["}, {KeyCode::Backslash, "\\"}, {KeyCode::RightBracket, "]"},
    {KeyCode::BackQuote, "`"}, {KeyCode::Delete, "delete"},
    {KeyCode::KeypadPeriod, "[.]"}, {KeyCode::KeypadDivide, "[/]"}, {KeyCode::KeypadMultiply, "[*]"},
    {KeyCode::KeypadMinus, "[-]"}, {KeyCode::KeypadPlus, "[+]"}, {KeyCode::KeypadEnter, "enter"},
    {KeyCode::UpArrow, "up"}, {KeyCode::DownArrow, "down"}, {KeyCode::RightArrow, "right"},
    {KeyCode::LeftArrow, "left"}, {KeyCode::Insert, "insert"}, {KeyCode::Home, "home"},
    {KeyCode::End, "end"}, {KeyCode::PageUp, "page up"}, {KeyCode::PageDown, "page down"},
    {KeyCode::RightShift, "right shift"}, {KeyCode::LeftShift, "left shift"},
    {KeyCode::RightControl, "right ctrl"}, {KeyCode::LeftControl, "left ctrl"},
    {KeyCode::RightAlt, "right alt"}, {KeyCode::LeftAlt, "left alt"},
    {KeyCode::Mouse0, "mouse 0"}, {KeyCode::Mouse1, "mouse 1"}, {KeyCode::Mouse2, "mouse 2"},
};

// Every name, built once: the table above plus the generated ranges.
const std::array<std::string, kKeyCodeCount>& names() {
    // Built on first use and kept until the program exits, so the views KeyCodeName returns stay
    // valid.
    static const std::array<std::string, kKeyCodeCount> table = [] {
        std::array<std::string, kKeyCodeCount> t{};
        for (const NamedKey& n : kNamed) t[static_cast<size_t>(n.key)] = n.name;
        // These loops rely on consecutive enumerators: i = 7 puts "7" at 48 + 7 = 55 and "[7]" at
        // 256 + 7 = 263.
        for (int i = 0; i < 10; ++i) {
            t[static_cast<size_t>(KeyCode::Alpha0) + i] = std::string(1, static_cast<char>('0' + i));
            t[static_cast<size_t>(KeyCode::Keypad0) + i] = fmt::format("[{}]", i);
        }
        for (int i = 0; i < 26; ++i) t[static_cast<size_t>(KeyCode::A) + i] = std::string(1, static_cast<char>('a' + i));
        for (int i = 0; i < 12; ++i) t[static_cast<size_t>(KeyCode::F1) + i] = fmt::format("f{}", i + 1);
        for (int i = 0; i < 14; ++i) t[static_cast<size_t>(KeyCode::JoystickButton0) + i] = fmt::format("joystick button {}", i);
        return t;
    }();
    return table;
}

}  // namespace

std::string_view KeyCodeName(KeyCode key) {
    // Keeps negative and too large codes from indexing outside the table. A gap such as 300 passes
    // and yields its empty string.
    if (!IsValidKeyCode(key)) return {};
    return names()[static_cast<size_t>(key)];
}

KeyCode KeyCodeFromName(std::string_view name) {
    // Without this test an empty name would match the first unfilled slot, code 1, which is no
    // key.
    if (name.empty()) return KeyCode::None;
    const auto& t = names();
    for (size_t i = 1; i < t.size(); ++i)
        if (t[i] == name) return static_cast<KeyCode>(i);
    return KeyCode::None;
}

}  // namespace lap
