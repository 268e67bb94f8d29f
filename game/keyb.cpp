// KEYB: the game's keyboard driver. KeyBdHandler is the interrupt 9 service
// and works on the set-1 bytes the keyboard controller leaves at port 60h;
// the queries below are what the play code polls.
//
// Writers: the handler sets KeyStatus, sets press flags, fills ring slots
// and advances KeyHeadIdx; the program clears press flags (by an atomic
// exchange) and advances KeyTailIdx. Each ring index is stored in one write
// of a value already reduced modulo 32.
#include "game/keyb.h"

#include <array>

#include "platform/dos/dos.h"
#include "platform/dos/keycodes.h"
#include "platform/program_variables.h"

namespace qlx {

QLX_VAR(volatile uint8_t[NUM_KEYS], KeyStatus, {});
QLX_VAR(volatile uint8_t[NUM_KEYS], WasPressed, {});
QLX_VAR(volatile uint8_t[32], KeyBuffer, {});
QLX_VAR(volatile int16_t, KeyHeadIdx, 0);
QLX_VAR(volatile int16_t, KeyTailIdx, 0);
QLX_VAR(volatile int16_t, KeyCount, 0);
QLX_VAR(volatile uint8_t, KeyBdFlags, 0);
QLX_VAR(dos::InterruptHandler, BIOSKeyBd, nullptr);

namespace {

// Bells asked for by the handler while the ring was full, not yet sounded.
QLX_VAR(volatile uint8_t, KeyBellPending, 0);

constexpr int KEYBOARD_DATA_PORT = 0x60;
constexpr int SYSTEM_CONTROL_PORT = 0x61;
constexpr int PIC_PORT = 0x20;
constexpr uint8_t PIC_EOI = 0x20;
constexpr int RING_SIZE = 32;

constexpr int SCAN_TABLE_SIZE = 134;
using ScanTable = std::array<uint8_t, SCAN_TABLE_SIZE>;

// The characters typed by the unprefixed keys, by make code; 0 types nothing.
constexpr ScanTable make_scan_table(bool shifted)
{
    ScanTable t{};
    auto put = [&](int first, const char* lower, const char* upper) {
        const char* text = shifted ? upper : lower;
        for (int i = 0; text[i] != 0; ++i) t[first + i] = static_cast<uint8_t>(text[i]);
    };
    put(2, "1234567890-=", "!@#$%^&*()_+");
    put(14, "\b", "\b");
    put(16, "qwertyuiop[]", "QWERTYUIOP{}");
    put(28, "\r", "\r");
    put(30, "asdfghjkl;", "ASDFGHJKL:");
    put(40, "'`", "\"~");
    put(43, "\\zxcvbnm,./", "|ZXCVBNM<>?");
    put(57, " ", " ");
    put(86, "\\", "|");
    return t;
}

// Unshifted and shifted. (Not "_Scan2ASC": C++ reserves names that begin
// with an underscore and a capital.)
constexpr ScanTable Scan2ASC = make_scan_table(false);
constexpr ScanTable ShiftScan2ASC = make_scan_table(true);

bool installed() { return (KeyBdFlags & 1) != 0; }

bool valid_key(int16_t code) { return code >= 0 && code < NUM_KEYS; }

// Reads a press flag and clears it in one step, so that a press recorded by
// the handler between the read and the clear cannot be lost.
uint8_t take_press_flag(int16_t code)
{
    return __atomic_exchange_n(&WasPressed[code], static_cast<uint8_t>(0), __ATOMIC_SEQ_CST);
}

// Lets the handler run for pending bytes, then sounds any bell it asked for
// (the handler itself never writes output).
void poll_keyboard()
{
    dos::service_interrupts();
    while (KeyBellPending != 0) {
        __atomic_fetch_sub(&KeyBellPending, static_cast<uint8_t>(1), __ATOMIC_SEQ_CST);
        dos::putchar(7);
    }
}

void key_down(int code, bool types)
{
    if (KeyStatus[code] != 0) return; // auto-repeat
    KeyStatus[code] = 1;
    WasPressed[code] = 1;
    if (!types) return;
    if (KeyStatus[KEY_LCTRL] || KeyStatus[KEY_RCTRL] || KeyStatus[KEY_LALT] || KeyStatus[KEY_RALT]) return;
    const int16_t head = KeyHeadIdx;
    const int16_t next = static_cast<int16_t>((head + 1) % RING_SIZE);
    if (next == KeyTailIdx) {
        if (KeyBellPending != 0xFF) __atomic_fetch_add(&KeyBellPending, static_cast<uint8_t>(1), __ATOMIC_SEQ_CST);
        return;
    }
    const bool shift = KeyStatus[KEY_LSHIFT] || KeyStatus[KEY_RSHIFT];
    const ScanTable& table = shift ? ShiftScan2ASC : Scan2ASC;
    const uint8_t ch = code < SCAN_TABLE_SIZE ? table[code] : 0;
    if (ch == 0) return;
    KeyBuffer[head] = ch;
    __atomic_store_n(&KeyHeadIdx, next, __ATOMIC_RELEASE);
}

void handle_byte(uint8_t byte)
{
    if (KeyCount != 0) {
        const int16_t left = static_cast<int16_t>(KeyCount - 1);
        KeyCount = left;
        if (left != 0) return;                    // first byte after E1h
        const int code = extended_key_code(byte); // through the extended-key table
        if (code == 0) return;
        if (byte & 0x80)
            KeyStatus[code] = 0;
        else
            key_down(code, false);
        return;
    }
    if (byte == 0xE0) {
        KeyCount = 1;
        return;
    }
    if (byte == 0xE1) {
        KeyCount = 2;
        return;
    }
    if (byte & 0x80) {
        KeyStatus[byte & 0x7F] = 0;
        return;
    }
    if (byte == 0) return; // no key has code 0
    key_down(byte, true);
}

} // namespace

void KeyBdHandler()
{
    const uint8_t byte = dos::inportb(KEYBOARD_DATA_PORT);
    const uint8_t ctrl = dos::inportb(SYSTEM_CONTROL_PORT);
    dos::outportb(SYSTEM_CONTROL_PORT, static_cast<uint8_t>(ctrl | 0x80));
    dos::outportb(SYSTEM_CONTROL_PORT, static_cast<uint8_t>(ctrl & 0x7F));
    handle_byte(byte);
    dos::outportb(PIC_PORT, PIC_EOI);
}

void SetGameKeys()
{
    if (installed()) return;
    for (int i = 0; i < NUM_KEYS; ++i) {
        KeyStatus[i] = 0;
        WasPressed[i] = 0;
    }
    BIOSKeyBd = dos::getvect(9);
    dos::setvect(9, KeyBdHandler);
    KeyBdFlags = static_cast<uint8_t>(KeyBdFlags | 1);
}

void UnSetGameKeys()
{
    if (installed()) dos::setvect(9, BIOSKeyBd);
    KeyBdFlags = static_cast<uint8_t>(KeyBdFlags & ~1);
}

int16_t IsKeyReallyPressed(int16_t ScanCode)
{
    if (!installed() || !valid_key(ScanCode)) return 0;
    poll_keyboard();
    return KeyStatus[ScanCode] != 0 ? 1 : 0;
}

int16_t IsKeyPressed(int16_t ScanCode)
{
    if (!installed() || !valid_key(ScanCode)) return 0;
    poll_keyboard();
    const uint8_t tapped = take_press_flag(ScanCode);
    return (KeyStatus[ScanCode] != 0 || tapped != 0) ? 1 : 0;
}

int16_t HasKeyBeenTapped(int16_t ScanCode)
{
    if (!installed() || !valid_key(ScanCode)) return 0;
    poll_keyboard();
    return take_press_flag(ScanCode) != 0 ? 1 : 0;
}

int16_t ReadNextChar()
{
    poll_keyboard();
    const int16_t tail = KeyTailIdx;
    if (tail == __atomic_load_n(&KeyHeadIdx, __ATOMIC_ACQUIRE)) return 0;
    const uint8_t ch = KeyBuffer[tail];
    __atomic_store_n(&KeyTailIdx, static_cast<int16_t>((tail + 1) % RING_SIZE), __ATOMIC_RELEASE);
    return ch;
}

void GetDirection(DIRECTION* DirPtr)
{
    if (!installed() || DirPtr == nullptr) return;
    DIRECTION& d = *DirPtr;
    poll_keyboard();
    if (d.Up != 0 || (valid_key(d.KeyUp) && WasPressed[d.KeyUp] != 0)) {
        if (HasKeyBeenTapped(d.KeyUp) == 1 && d.Speed < 4) ++d.Speed;
        d.Up = IsKeyPressed(d.KeyUp);
        d.Down = 0;
    }
    if (d.Down != 0 || (valid_key(d.KeyDown) && WasPressed[d.KeyDown] != 0)) {
        if (HasKeyBeenTapped(d.KeyDown) == 1 && d.Speed != 0) --d.Speed;
        d.Up = 0;
        d.Down = IsKeyPressed(d.KeyDown);
    }
    if (HasKeyBeenTapped(d.KeyLeft) == 1 || d.Left != 0) {
        d.Left = IsKeyPressed(d.KeyLeft);
        d.Right = 0;
    }
    if (HasKeyBeenTapped(d.KeyRight) == 1 || d.Right != 0) {
        d.Right = IsKeyPressed(d.KeyRight);
        d.Left = 0;
    }
    d.Button1 = IsKeyPressed(d.KeyButton1);
    d.Button2 = IsKeyPressed(d.KeyButton2);
}

} // namespace qlx
