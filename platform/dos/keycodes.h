// Key codes: the numbers by which the game's keyboard driver knows the keys,
// 0 to 134, and the characters the console gives for the keys the programs
// read from it.
//
// An ordinary key's code is its scan-code set 1 make byte (Esc 1, Enter 28,
// keypad 4 75, ...). A key that the keyboard announces with the prefix E0h
// gets a code of its own from 119 to 134, by EXTENDED_KEYS below (cursor
// left 128, right 129, down 131); Pause, announced with E1h, is 124.
//
// The backends and the headless scripts name keys by plat::pc codes (the
// make byte, 0x100 | byte for an E0h key: plat::pc::LEFT = 0x14B); the one
// relation between the two is plat::keycode_for in platform/pckeys.h.
#pragma once

#include <cstdint>

// ---- Key codes of ordinary keys (their make bytes) --------------------------
constexpr int16_t KEY_ESC = 1;
constexpr int16_t KEY_ENTER = 28;
constexpr int16_t KEY_LCTRL = 29;
constexpr int16_t KEY_LSHIFT = 42;
constexpr int16_t KEY_RSHIFT = 54;
constexpr int16_t KEY_LALT = 56;
constexpr int16_t KEY_SPACE = 57;
constexpr int16_t KEY_F1 = 59;
constexpr int16_t KEY_F2 = 60;
constexpr int16_t KEY_F3 = 61;
constexpr int16_t KEY_NUMLOCK = 69;
constexpr int16_t KEY_PAD_LEFT = 75;  // keypad 4
constexpr int16_t KEY_PAD_RIGHT = 77; // keypad 6
constexpr int16_t KEY_PAD_DOWN = 80;  // keypad 2

// ---- Key codes of the keys sent with a prefix ---------------------------------
constexpr int16_t KEY_PAD_ENTER = 119;
constexpr int16_t KEY_RCTRL = 120;
constexpr int16_t KEY_PRINTSCREEN = 121;
constexpr int16_t KEY_PAD_SLASH = 122;
constexpr int16_t KEY_RALT = 123;
constexpr int16_t KEY_PAUSE = 124;
constexpr int16_t KEY_HOME = 125;
constexpr int16_t KEY_UP = 126;
constexpr int16_t KEY_PAGEUP = 127;
constexpr int16_t KEY_LEFT = 128;
constexpr int16_t KEY_RIGHT = 129;
constexpr int16_t KEY_END = 130;
constexpr int16_t KEY_DOWN = 131;
constexpr int16_t KEY_PAGEDOWN = 132;
constexpr int16_t KEY_INSERT = 133;
constexpr int16_t KEY_DELETE = 134;

constexpr int KEY_CODES = 135; // 0 to 134

// The byte after the prefix (its low 7 bits) of each prefixed key and the
// key's code. Code 0: the byte is no key (the shift code the keyboard adds
// around some extended keys). A byte not listed is known by itself.
struct ExtendedKey {
    uint8_t byte;
    int16_t code;
};
constexpr ExtendedKey EXTENDED_KEYS[] = {
    {0x1C, KEY_PAD_ENTER}, {0x1D, KEY_RCTRL},  {0x2A, 0},        {0x35, KEY_PAD_SLASH}, {0x37, KEY_PRINTSCREEN},
    {0x38, KEY_RALT},      {0x45, KEY_PAUSE},  {0x47, KEY_HOME}, {0x48, KEY_UP},        {0x49, KEY_PAGEUP},
    {0x4B, KEY_LEFT},      {0x4D, KEY_RIGHT},  {0x4F, KEY_END},  {0x50, KEY_DOWN},      {0x51, KEY_PAGEDOWN},
    {0x52, KEY_INSERT},    {0x53, KEY_DELETE},
};

// The key code for the byte after a prefix, by EXTENDED_KEYS.
constexpr int16_t extended_key_code(uint8_t byte)
{
    const int low = byte & 0x7F;
    for (const ExtendedKey& k : EXTENDED_KEYS)
        if (k.byte == low) return k.code;
    return static_cast<int16_t>(low);
}

// ---- Console characters ---------------------------------------------------------
// What getch gives for these keys (a key that types no character gives 0,
// then its scan code).
constexpr int CHAR_BACKSPACE = 8;
constexpr int CHAR_ENTER = 13;
constexpr int CHAR_ESC = 27;
