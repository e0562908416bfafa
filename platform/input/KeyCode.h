#pragma once
// KeyCode: the keys, mouse buttons and gamepad buttons the game can ask about.
// Values follow the long-standing engine numbering that game code and data files use (letters are
// their lower-case ASCII codes, so the C key is 99). The phone's back key arrives as Escape.
// Plain values and pure functions: any thread.
#include <cstdint>
#include <string_view>

namespace lap {

enum class KeyCode : int32_t {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Pause = 19,
    Escape = 27,
    Back = 27,  // the phone's back key; backends report it as Escape
    Space = 32,
    Quote = 39,
    Comma = 44,
    Minus = 45,
    Period = 46,
    Slash = 47,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Semicolon = 59,
    Equals = 61,
    LeftBracket = 91,
    Backslash = 92,
    RightBracket = 93,
    BackQuote = 96,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    Keypad0 = 256, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPeriod = 266,
    KeypadDivide = 267,
    KeypadMultiply = 268,
    KeypadMinus = 269,
    KeypadPlus = 270,
    KeypadEnter = 271,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Insert = 277,
    Home = 278,
    End = 279,
    PageUp = 280,
    PageDown = 281,
    F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    RightShift = 303,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    RightAlt = 307,
    LeftAlt = 308,
    Mouse0 = 323,  // left button
    Mouse1 = 324,  // right button
    Mouse2 = 325,  // middle button
    // Gamepad buttons (first pad). 0 south (A), 1 east (B), 2 west (X), 3 north (Y), 4/5 shoulders,
    // 6 back/select, 7 start, 8/9 stick clicks, 10..13 d-pad up, down, left, right.
    JoystickButton0 = 330, JoystickButton1, JoystickButton2, JoystickButton3, JoystickButton4,
    JoystickButton5, JoystickButton6, JoystickButton7, JoystickButton8, JoystickButton9,
    JoystickButton10, JoystickButton11, JoystickButton12, JoystickButton13,
};

// One past the largest KeyCode value: the size of a key-state table.
inline constexpr int kKeyCodeCount = 352;

inline constexpr bool IsValidKeyCode(KeyCode k) {
    return static_cast<int>(k) > 0 && static_cast<int>(k) < kKeyCodeCount;
}

// The key's name as game code spells it: "a", "space", "page up", "left shift", "up", "escape",
// "return", "mouse 0", "joystick button 3", "f1", "[4]" (keypad)... Unknown: "".
std::string_view KeyCodeName(KeyCode key);
// The inverse of KeyCodeName (exact, lower case). Unknown names give KeyCode::None.
KeyCode KeyCodeFromName(std::string_view name);

}  // namespace lap
