// Eng::KeyCode: keys the event system knows. Printable keys use their lower-case
// ASCII code so backends can pass them straight through.
#pragma once

namespace Eng {

enum class KeyCode : int {
    Unknown = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    // '0'..'9' = 48..57, 'a'..'z' = 97..122
    Delete = 127,
    Left = 1000,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    LeftShift,
    RightShift,
    LeftCtrl,
    RightCtrl,
    LeftAlt,
    RightAlt,
    F1 = 1100,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// A printable key from its character ('a', '5').
constexpr KeyCode KeyFromChar(char c) {
    return static_cast<KeyCode>(static_cast<int>(c));
}

}  // namespace Eng
