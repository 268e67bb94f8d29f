// PC keyboard codes: the scan-code set 1 bytes a key sends, and what the
// BIOS makes of a key for the console on a US keyboard.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/backend.h"
#include "platform/dos/keycodes.h"

namespace plat {

// Make codes of the keys named in code (set 1; E0h-prefixed keys as
// 0x100 | code, see plat::KeyEvent).
namespace pc {
enum : int {
    ESC = 0x01,
    BACKSPACE = 0x0E,
    TAB = 0x0F,
    ENTER = 0x1C,
    LCTRL = 0x1D,
    LSHIFT = 0x2A,
    RSHIFT = 0x36,
    KP_STAR = 0x37,
    LALT = 0x38,
    SPACE = 0x39,
    CAPSLOCK = 0x3A,
    F1 = 0x3B,
    F2 = 0x3C,
    F3 = 0x3D,
    F10 = 0x44,
    NUMLOCK = 0x45,
    SCROLLLOCK = 0x46,
    KP_7 = 0x47,
    KP_8 = 0x48,
    KP_9 = 0x49,
    KP_MINUS = 0x4A,
    KP_4 = 0x4B,
    KP_5 = 0x4C,
    KP_6 = 0x4D,
    KP_PLUS = 0x4E,
    KP_1 = 0x4F,
    KP_2 = 0x50,
    KP_3 = 0x51,
    KP_0 = 0x52,
    KP_DOT = 0x53,
    INTL_BACKSLASH = 0x56,
    F11 = 0x57,
    F12 = 0x58,
    EXT = 0x100,
    KP_ENTER = EXT | 0x1C,
    RCTRL = EXT | 0x1D,
    KP_SLASH = EXT | 0x35,
    RALT = EXT | 0x38,
    HOME = EXT | 0x47,
    UP = EXT | 0x48,
    PAGEUP = EXT | 0x49,
    LEFT = EXT | 0x4B,
    RIGHT = EXT | 0x4D,
    END = EXT | 0x4F,
    DOWN = EXT | 0x50,
    PAGEDOWN = EXT | 0x51,
    INSERT = EXT | 0x52,
    DELETE = EXT | 0x53,
    LGUI = EXT | 0x5B,
    RGUI = EXT | 0x5C,
    MENU = EXT | 0x5D,
};
}

// The set-1 bytes sent for a press (down) or release of pckey; at most 6.
// Returns how many were written to out; 0 for an unknown key.
size_t set1_bytes(int pckey, bool down, uint8_t out[6]);

// The key of a US keyboard that types c (with shift_out telling whether
// Shift is needed), or 0 when no key types it.
int pckey_for_char(char c, bool* shift_out);

// What the BIOS puts in the type-ahead buffer for a press of pckey on a US
// keyboard: the character (ascii) or, for a key that types none, 0 and the
// console scan code (extended). Both 0: the key gives the console nothing
// (Shift, Ctrl, Alt, the locks, Pause, Print Screen).
struct ConsoleKey {
    int ascii;
    int extended;
};
ConsoleKey console_key_us(int pckey, bool shift, bool ctrl);

// The key code by which the game's keyboard driver reports pckey (see
// platform/dos/keycodes.h): an ordinary key's make code, a prefixed key's
// code from EXTENDED_KEYS, Pause 124, Print Screen 121.
constexpr int16_t keycode_for(int pckey)
{
    if (pckey == PCKEY_PAUSE) return KEY_PAUSE;
    if (pckey == PCKEY_PRINTSCREEN) return KEY_PRINTSCREEN;
    if (pckey & pc::EXT) return extended_key_code(static_cast<uint8_t>(pckey & 0x7F));
    return static_cast<int16_t>(pckey & 0x7F);
}
static_assert(keycode_for(pc::LEFT) == KEY_LEFT && keycode_for(pc::RIGHT) == KEY_RIGHT &&
              keycode_for(pc::DOWN) == KEY_DOWN && keycode_for(pc::KP_2) == KEY_PAD_DOWN);

} // namespace plat
