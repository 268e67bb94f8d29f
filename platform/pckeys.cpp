/*
 * Translates PC key numbers in both directions: into the bytes a keyboard sends, from a character
 * to the key that types it, and into what a console reads for a press. The two character lookups
 * share a pair of tables indexed by make code, so a key found for a character gives that character
 * back when pressed with the returned shift state. Keys beyond the tables, and prefixed ones, are
 * handled by explicit cases. Nothing is kept between calls.
 */
#include "platform/pckeys.h"

#include "platform/backend.h"

namespace plat {

namespace {

// US layout: the characters of the keys with make codes 0..0x39.
constexpr char us_plain[] = "\0\x1b"
                            "1234567890-=\b\t"
                            "qwertyuiop[]\r\0"
                            "asdfghjkl;'`\0\\"
                            "zxcvbnm,./\0*\0 ";
// Must stay aligned with us_plain, position by position; a 0 marks a key that types nothing, such
// as 0x1D or 0x2A.
constexpr char us_shifted[] = "\0\x1b"
                              "!@#$%^&*()_+\b\t"
                              "QWERTYUIOP{}\r\0"
                              "ASDFGHJKL:\"~\0|"
                              "ZXCVBNM<>?\0*\0 ";
// sizeof, because the embedded zeros would end a strlen at once; the 1 taken off is the literal's
// own terminator.
constexpr int US_KEYS = sizeof(us_plain) - 1;
static_assert(US_KEYS == 0x3A);
static_assert(sizeof(us_shifted) == sizeof(us_plain));

} // namespace

size_t set1_bytes(int pckey, bool down, uint8_t out[6])
{
    const uint8_t brk = down ? 0x00 : 0x80;
    if (pckey == PCKEY_PAUSE) {
        if (!down) return 0; // Pause sends its release at once with the press
        const uint8_t seq[6] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
        for (size_t i = 0; i < 6; ++i) out[i] = seq[i];
        return 6;
    }
    // The release undoes the press in reverse order: 37 goes up as B7 before 2A goes up as AA.
    if (pckey == PCKEY_PRINTSCREEN) {
        if (down) {
            out[0] = 0xE0;
            out[1] = 0x2A;
            out[2] = 0xE0;
            out[3] = 0x37;
        } else {
            out[0] = 0xE0;
            out[1] = 0xB7;
            out[2] = 0xE0;
            out[3] = 0xAA;
        }
        return 4;
    }
    const int code = pckey & 0x7F;
    // Bits outside the prefix flag and the 7-bit code mean no key, so 0x80 is refused rather than
    // sent as a release.
    if (code == 0 || (pckey & ~(pc::EXT | 0x7F)) != 0) return 0;
    if (pckey & pc::EXT) {
        out[0] = 0xE0;
        out[1] = static_cast<uint8_t>(code | brk);
        return 2;
    }
    out[0] = static_cast<uint8_t>(code | brk);
    return 1;
}

// The lowest make code wins: '*' gives key 9 with Shift, not the keypad's 0x37.
int pckey_for_char(char c, bool* shift_out)
{
    bool shift = false;
    int key = 0;
    if (c == '\n') c = '\r';
    for (int i = 1; i < US_KEYS && key == 0; ++i) {
        if (us_plain[i] == c)
            key = i;
        else if (us_shifted[i] == c) {
            key = i;
            shift = true;
        }
    }
    if (shift_out) *shift_out = shift;
    return key;
}

ConsoleKey console_key_us(int pckey, bool shift, bool ctrl)
{
    if (pckey <= 0) return {0, 0};
    if (pckey & pc::EXT) {
        const int code = pckey & 0x7F;
        switch (pckey) {
        case pc::KP_ENTER: return {'\r', 0};
        case pc::KP_SLASH: return {'/', 0};
        case pc::RCTRL:
        case pc::RALT:
        case pc::LGUI:
        case pc::RGUI:
        case pc::MENU: return {0, 0};
        default: break;
        }
        if (code == 0x2A || code == 0x36) return {0, 0};
        return {0, code};
    }
    if (pckey < US_KEYS) {
        const char ch = shift ? us_shifted[pckey] : us_plain[pckey];
        if (ch == 0) return {0, 0}; // Ctrl, Shift, Alt
        // Ctrl+C gives 'c' - 'a' + 1 = 3, with or without Shift.
        if (ctrl && ch >= 'a' && ch <= 'z') return {ch - 'a' + 1, 0};
        if (ctrl && ch >= 'A' && ch <= 'Z') return {ch - 'A' + 1, 0};
        return {static_cast<unsigned char>(ch), 0};
    }
    // F1 gives 59 plain and 84 shifted, F10 68 and 93.
    if (pckey >= pc::F1 && pckey <= pc::F10) return {0, shift ? pckey - pc::F1 + 84 : pckey};
    switch (pckey) {
    case pc::KP_MINUS: return {'-', 0};
    case pc::KP_PLUS: return {'+', 0};
    case pc::INTL_BACKSLASH: return {shift ? '|' : '\\', 0};
    case pc::F11: return {0, shift ? 135 : 133};
    case pc::F12: return {0, shift ? 136 : 134};
    case pc::CAPSLOCK:
    case pc::NUMLOCK:
    case pc::SCROLLLOCK: return {0, 0};
    default: break;
    }
    // Minus and plus lie inside this range, so the switch has to take them first.
    if (pckey >= pc::KP_7 && pckey <= pc::KP_DOT) return {0, pckey}; // keypad, Num Lock off
    return {0, 0};
}

} // namespace plat
