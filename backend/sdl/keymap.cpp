/*
 * Turns SDL key events into the PC key events the programs read, in two steps. A press first gets
 * a PC key code and a provisional character, worked out from the scancode, SDL's key symbol and
 * the modifiers. The event pump holds back a press that has a character, and if SDL then reports
 * typed text, that text may replace the character through apply_typed_text. The key code is
 * settled in the first step and never changes in the second. Nothing here keeps state between
 * calls.
 */
#include "backend/sdl/keymap.h"

#include "platform/pckeys.h"

namespace sdlb {

namespace {

using namespace plat::pc;

// The US character at the position of a character key, 0 for other keys.
char us_char_at(SDL_Scancode sc)
{
    // SDL numbers the letters and the digits 1 to 9 consecutively, so an offset is enough; 0 comes
    // after 9 there and needs its own case.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return static_cast<char>('a' + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return static_cast<char>('1' + (sc - SDL_SCANCODE_1));
    switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_MINUS: return '-';
    case SDL_SCANCODE_EQUALS: return '=';
    case SDL_SCANCODE_LEFTBRACKET: return '[';
    case SDL_SCANCODE_RIGHTBRACKET: return ']';
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return '\\';
    case SDL_SCANCODE_SEMICOLON: return ';';
    case SDL_SCANCODE_APOSTROPHE: return '\'';
    case SDL_SCANCODE_GRAVE: return '`';
    case SDL_SCANCODE_COMMA: return ',';
    case SDL_SCANCODE_PERIOD: return '.';
    case SDL_SCANCODE_SLASH: return '/';
    default: return 0;
    }
}

// Keys known by their position.
int positional(SDL_Scancode sc)
{
    // Stops at F10 because set-1 codes for F11 and F12 do not follow on from it.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return F1 + (sc - SDL_SCANCODE_F1);
    switch (sc) {
    case SDL_SCANCODE_ESCAPE: return ESC;
    case SDL_SCANCODE_BACKSPACE: return BACKSPACE;
    case SDL_SCANCODE_TAB: return TAB;
    case SDL_SCANCODE_RETURN: return ENTER;
    case SDL_SCANCODE_SPACE: return SPACE;
    case SDL_SCANCODE_LCTRL: return LCTRL;
    case SDL_SCANCODE_LSHIFT: return LSHIFT;
    case SDL_SCANCODE_RSHIFT: return RSHIFT;
    case SDL_SCANCODE_LALT: return LALT;
    case SDL_SCANCODE_CAPSLOCK: return CAPSLOCK;
    case SDL_SCANCODE_NUMLOCKCLEAR: return NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return SCROLLLOCK;
    case SDL_SCANCODE_F11: return F11;
    case SDL_SCANCODE_F12: return F12;
    case SDL_SCANCODE_KP_MULTIPLY: return KP_STAR;
    case SDL_SCANCODE_KP_7: return KP_7;
    case SDL_SCANCODE_KP_8: return KP_8;
    case SDL_SCANCODE_KP_9: return KP_9;
    case SDL_SCANCODE_KP_MINUS: return KP_MINUS;
    case SDL_SCANCODE_KP_4: return KP_4;
    case SDL_SCANCODE_KP_5: return KP_5;
    case SDL_SCANCODE_KP_6: return KP_6;
    case SDL_SCANCODE_KP_PLUS: return KP_PLUS;
    case SDL_SCANCODE_KP_1: return KP_1;
    case SDL_SCANCODE_KP_2: return KP_2;
    case SDL_SCANCODE_KP_3: return KP_3;
    case SDL_SCANCODE_KP_0: return KP_0;
    case SDL_SCANCODE_KP_PERIOD: return KP_DOT;
    case SDL_SCANCODE_NONUSBACKSLASH: return INTL_BACKSLASH;
    case SDL_SCANCODE_KP_ENTER: return KP_ENTER;
    case SDL_SCANCODE_RCTRL: return RCTRL;
    case SDL_SCANCODE_KP_DIVIDE: return KP_SLASH;
    case SDL_SCANCODE_RALT: return RALT;
    case SDL_SCANCODE_HOME: return HOME;
    case SDL_SCANCODE_UP: return UP;
    case SDL_SCANCODE_PAGEUP: return PAGEUP;
    case SDL_SCANCODE_LEFT: return LEFT;
    case SDL_SCANCODE_RIGHT: return RIGHT;
    case SDL_SCANCODE_END: return END;
    case SDL_SCANCODE_DOWN: return DOWN;
    case SDL_SCANCODE_PAGEDOWN: return PAGEDOWN;
    case SDL_SCANCODE_INSERT: return INSERT;
    case SDL_SCANCODE_DELETE: return DELETE;
    case SDL_SCANCODE_LGUI: return LGUI;
    case SDL_SCANCODE_RGUI: return RGUI;
    case SDL_SCANCODE_APPLICATION: return MENU;
    case SDL_SCANCODE_PAUSE: return plat::PCKEY_PAUSE;
    case SDL_SCANCODE_PRINTSCREEN: return plat::PCKEY_PRINTSCREEN;
    default: return 0;
    }
}

// The keys 1 to 9 and 0 of the number row: set-1 make codes 02h to 0Bh.
bool is_number_row_key(int pckey) { return pckey >= 0x02 && pckey <= 0x0B; }

bool is_keypad_digit_key(int pckey)
{
    // The range also spans the minus and plus keys, which type the same with or without NumLock,
    // so they are taken out; the decimal point stays in.
    return pckey >= KP_7 && pckey <= KP_DOT && pckey != KP_MINUS && pckey != KP_PLUS;
}

} // namespace

int pckey_from_sdl(SDL_Scancode sc, SDL_Keycode sym)
{
    const char us = us_char_at(sc);
    if (us == 0) return positional(sc);
    // A character key: the US key that types the same character, so that
    // the key marked A is A whatever the layout.
    if (sym >= 32 && sym < 127) {
        // Only the key matters here, so the Shift state the lookup reports is dropped.
        bool shift = false;
        if (const int key = plat::pckey_for_char(static_cast<char>(sym), &shift)) return key;
    }
    // Symbols outside ASCII, or with no US key, fall back to position: a key in the US 2 position
    // whose symbol is é still gives the 2 key.
    return plat::pckey_for_char(us, nullptr);
}

plat::KeyEvent key_event_from_sdl(const SDL_KeyboardEvent& ev)
{
    plat::KeyEvent k{};
    k.pckey = pckey_from_sdl(ev.keysym.scancode, ev.keysym.sym);
    k.down = ev.type == SDL_KEYDOWN;
    k.repeat = ev.repeat != 0;
    // Releases and unknown keys carry no character, so the pump never holds them for text.
    if (k.pckey == 0 || !k.down) return k;

    const Uint16 mod = ev.keysym.mod;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const SDL_Keycode sym = ev.keysym.sym;
    if (us_char_at(ev.keysym.scancode) != 0 && sym >= 32 && sym < 127) {
        const int c = static_cast<int>(sym);
        if (c >= 'a' && c <= 'z') {
            // Shift and CapsLock cancel each other out, for letters only.
            const bool upper = shift != ((mod & KMOD_CAPS) != 0);
            if (ctrl)
                k.ascii = c - 'a' + 1;
            else
                k.ascii = upper ? c - 'a' + 'A' : c;
        } else {
            k.ascii = shift ? plat::console_key_us(k.pckey, true, false).ascii : c;
            // Keeps the character nonzero, since the pump waits for typed text only when there is
            // one.
            if (k.ascii == 0) k.ascii = c;
        }
        return k;
    }
    // Shift with NumLock on falls through to the console lookup instead of typing a digit.
    if (is_keypad_digit_key(k.pckey) && (mod & KMOD_NUM) && !shift) {
        static constexpr char digits[] = "789-456+1230.";
        // The string follows the order of the make codes, so KP_0, 11 past KP_7, gives '0'; the
        // '-' and '+' only fill their places.
        k.ascii = static_cast<unsigned char>(digits[k.pckey - KP_7]);
        return k;
    }
    const plat::ConsoleKey ck = plat::console_key_us(k.pckey, shift, ctrl);
    k.ascii = ck.ascii;
    k.extended = ck.extended;
    return k;
}

void apply_typed_text(plat::KeyEvent& k, const char* text, Uint16 mod)
{
    // With Ctrl held the control code must stand, and a key that had no character gains none.
    if (!k.down || k.pckey == 0 || k.ascii == 0 || (mod & KMOD_CTRL) || text == nullptr) return;
    const auto c = static_cast<unsigned char>(text[0]);
    // Empty text stops at the first test, before text[1] is read; a UTF-8 character such as é
    // fails on its lead byte, leaving the provisional one.
    if (c < 32 || c > 126 || text[1] != '\0') return; // one ASCII character only
    // The number row's keys are their digits, as SDL names them, on layouts
    // where they type symbols unshifted (French, Belgian: the key marked 1
    // types '&'): the menus' "1" to "8" are those keys. With Shift or AltGr
    // they type what the layout gives, as on any layout.
    if (is_number_row_key(k.pckey) && k.ascii >= '0' && k.ascii <= '9' && !(mod & (KMOD_SHIFT | KMOD_MODE | KMOD_RALT)))
        return;
    k.ascii = c;
}

} // namespace sdlb
