// The keyboard driver fed with set-1 bytes through port 60h and interrupt 9:
// key codes, the character tables, modifiers, auto-repeat, the ring and its
// bell, press flags and their consuming queries, GetDirection.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "backend/headless/headless.h"
#include "game/keyb.h"
#include "platform/dos/keyboard.h"
#include "platform/pckeys.h"
#include "tests/support/program_runner.h"

namespace {

using namespace qlx;

class Keyb : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        qlxtest::reset_platform();
        SetGameKeys();
    }
    void TearDown() override
    {
        qlxtest::reset_platform();
        headless::reset();
    }
    // Each byte left at port 60h with interrupt 9, as the controller does.
    static void feed(std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes) dos::hw::key_byte(b);
    }
    static void tap(uint8_t make) { feed({make, static_cast<uint8_t>(make | 0x80)}); }
    static std::string read_all()
    {
        std::string s;
        while (int16_t c = ReadNextChar()) s += static_cast<char>(c);
        return s;
    }
};

TEST_F(Keyb, ExtendedKeysTranslateThroughTheTable)
{
    struct Case {
        uint8_t byte;
        int16_t code;
    };
    const Case cases[] = {
        {0x1C, KEY_PAD_ENTER}, {0x1D, KEY_RCTRL},
        {0x35, KEY_PAD_SLASH}, {0x37, KEY_PRINTSCREEN},
        {0x38, KEY_RALT},      {0x47, KEY_HOME},
        {0x48, KEY_UP},        {0x49, KEY_PAGEUP},
        {0x4B, KEY_LEFT},      {0x4D, KEY_RIGHT},
        {0x4F, KEY_END},       {0x50, KEY_DOWN},
        {0x51, KEY_PAGEDOWN},  {0x52, KEY_INSERT},
        {0x53, KEY_DELETE},    {0x5B, 91}, // not in the table: its own low 7 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        feed({0xE0, c.byte});
        EXPECT_EQ(IsKeyReallyPressed(c.code), 1);
        EXPECT_EQ(KeyCount, 0);
        feed({0xE0, static_cast<uint8_t>(c.byte | 0x80)});
        EXPECT_EQ(IsKeyReallyPressed(c.code), 0);
        EXPECT_EQ(HasKeyBeenTapped(c.code), 1);
    }
    // A prefixed key never types, keypad Enter and keypad / included; the
    // plain key of the same number is a different key.
    EXPECT_EQ(ReadNextChar(), 0);
    EXPECT_EQ(HasKeyBeenTapped(KEY_ENTER), 0);
    EXPECT_EQ(HasKeyBeenTapped(KEY_PAD_LEFT), 0);
}

TEST_F(Keyb, KeysAsTheBackendsNameThemArriveAsTheirKeyCodes)
{
    using namespace plat::pc;
    struct Case {
        int pckey;
        int16_t code;
    } const cases[] = {
        {ESC, KEY_ESC},
        {ENTER, KEY_ENTER},
        {LCTRL, KEY_LCTRL},
        {LSHIFT, KEY_LSHIFT},
        {RSHIFT, KEY_RSHIFT},
        {LALT, KEY_LALT},
        {SPACE, KEY_SPACE},
        {F1, KEY_F1},
        {F2, KEY_F2},
        {F3, KEY_F3},
        {KP_4, KEY_PAD_LEFT},
        {KP_6, KEY_PAD_RIGHT},
        {KP_2, KEY_PAD_DOWN},
        {KP_ENTER, KEY_PAD_ENTER},
        {RCTRL, KEY_RCTRL},
        {KP_SLASH, KEY_PAD_SLASH},
        {RALT, KEY_RALT},
        {HOME, KEY_HOME},
        {UP, KEY_UP},
        {PAGEUP, KEY_PAGEUP},
        {LEFT, KEY_LEFT},
        {RIGHT, KEY_RIGHT},
        {END, KEY_END},
        {DOWN, KEY_DOWN},
        {PAGEDOWN, KEY_PAGEDOWN},
        {INSERT, KEY_INSERT},
        {DELETE, KEY_DELETE},
        {plat::PCKEY_PRINTSCREEN, KEY_PRINTSCREEN},
        {plat::PCKEY_PAUSE, KEY_PAUSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(plat::keycode_for(c.pckey), c.code);
        headless::key_press(c.pckey, headless::now_ms(), 5);
        const uint64_t released = headless::now_ms() + 10;
        bool held = false;
        while (headless::now_ms() < released)
            if (IsKeyReallyPressed(c.code)) held = true;
        EXPECT_EQ(held, c.pckey != plat::PCKEY_PAUSE); // Pause is released with its press
        EXPECT_EQ(HasKeyBeenTapped(c.code), 1);
        EXPECT_EQ(IsKeyReallyPressed(c.code), 0);
    }
}

TEST_F(Keyb, PauseAndPrintScreenSequences)
{
    feed({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    EXPECT_EQ(IsKeyReallyPressed(KEY_PAUSE), 0);
    EXPECT_EQ(HasKeyBeenTapped(KEY_PAUSE), 1);
    EXPECT_EQ(HasKeyBeenTapped(KEY_LCTRL), 0); // the 1Dh after E1h is skipped
    EXPECT_EQ(HasKeyBeenTapped(KEY_NUMLOCK), 0);

    feed({0xE0, 0x2A}); // the fake shift is no key
    EXPECT_EQ(IsKeyReallyPressed(KEY_LSHIFT), 0);
    EXPECT_EQ(HasKeyBeenTapped(KEY_LSHIFT), 0);
    feed({0x2A}); // left Shift really held
    feed({0xE0, 0x2A, 0xE0, 0x37});
    EXPECT_EQ(IsKeyReallyPressed(KEY_PRINTSCREEN), 1);
    feed({0xE0, 0xB7, 0xE0, 0xAA});
    EXPECT_EQ(IsKeyReallyPressed(KEY_PRINTSCREEN), 0);
    EXPECT_EQ(IsKeyReallyPressed(KEY_LSHIFT), 1); // the fake shifts leave it alone
    feed({0xAA});
    EXPECT_EQ(IsKeyReallyPressed(KEY_LSHIFT), 0);

    feed({0xE0, 0x00, 0xE0, 0x80, 0x00}); // bytes naming key 0 are ignored
    EXPECT_EQ(IsKeyReallyPressed(0), 0);
    EXPECT_EQ(KeyCount, 0);
}

TEST_F(Keyb, CharacterTablesAndModifiers)
{
    tap(0x1E); // a
    tap(0x02); // 1
    tap(0x1C); // Enter
    tap(0x0E); // Backspace
    tap(0x39); // space
    tap(0x56); // the key beside left Shift
    tap(0x01); // Esc types nothing
    tap(0x3B); // F1 neither
    tap(0x3A); // Caps Lock changes nothing
    tap(0x1E);
    EXPECT_EQ(read_all(), std::string("a1\r\b \\a"));

    feed({0x36}); // right Shift held
    tap(0x1E);
    tap(0x02);
    tap(0x28);
    tap(0x29);
    tap(0x35);
    feed({0xB6});
    EXPECT_EQ(read_all(), "A!\"~?");

    for (uint8_t mod : {0x1D, 0x38}) { // left Ctrl, left Alt
        feed({mod});
        tap(0x1E);
        feed({static_cast<uint8_t>(mod | 0x80)});
    }
    for (uint8_t mod : {0x1D, 0x38}) { // right Ctrl, right Alt
        feed({0xE0, mod});
        tap(0x1F);
        feed({0xE0, static_cast<uint8_t>(mod | 0x80)});
    }
    EXPECT_EQ(read_all(), "");
    EXPECT_EQ(HasKeyBeenTapped(0x1E), 1); // the keys are still recorded
    EXPECT_EQ(HasKeyBeenTapped(0x1F), 1);
}

TEST_F(Keyb, EveryUnprefixedKeyTypesItsCharacter)
{
    // Make codes 1 to 127 in turn, without and with Shift: what each types.
    std::string plain, shifted;
    for (int shift = 0; shift < 2; ++shift) {
        if (shift) feed({0x2A});
        for (int code = 1; code < 128; ++code) {
            if (code == 0x2A || code == 0x36 || code == 0x1D || code == 0x38) continue;
            tap(static_cast<uint8_t>(code));
            (shift ? shifted : plain) += read_all();
        }
        if (shift) feed({0xAA});
    }
    EXPECT_EQ(plain, "1234567890-=\bqwertyuiop[]\rasdfghjkl;'`\\zxcvbnm,./ \\");
    EXPECT_EQ(shifted, "!@#$%^&*()_+\bQWERTYUIOP{}\rASDFGHJKL:\"~|ZXCVBNM<>? |");
}

TEST_F(Keyb, PressFlagsAndQueries)
{
    // Pressed and released between two queries.
    tap(0x1E);
    EXPECT_EQ(IsKeyReallyPressed(0x1E), 0);
    EXPECT_EQ(IsKeyPressed(0x1E), 1);
    EXPECT_EQ(IsKeyPressed(0x1E), 0);
    tap(0x1E);
    EXPECT_EQ(HasKeyBeenTapped(0x1E), 1);
    EXPECT_EQ(HasKeyBeenTapped(0x1E), 0);

    // Held with auto-repeat: one press flag, one character.
    EXPECT_EQ(read_all(), "aa");
    feed({0x1E, 0x1E, 0x1E});
    EXPECT_EQ(IsKeyReallyPressed(0x1E), 1);
    EXPECT_EQ(HasKeyBeenTapped(0x1E), 1);
    EXPECT_EQ(HasKeyBeenTapped(0x1E), 0);
    EXPECT_EQ(IsKeyPressed(0x1E), 1); // held: still down
    EXPECT_EQ(ReadNextChar(), 'a');
    EXPECT_EQ(ReadNextChar(), 0);
    feed({0x9E});
    EXPECT_EQ(IsKeyPressed(0x1E), 0);

    // Out-of-range codes are never keys.
    EXPECT_EQ(IsKeyPressed(-1), 0);
    EXPECT_EQ(HasKeyBeenTapped(135), 0);
    EXPECT_EQ(IsKeyReallyPressed(1000), 0);
}

TEST_F(Keyb, InstallAndRemove)
{
    feed({0x1E}); // held when the driver is removed
    UnSetGameKeys();
    EXPECT_EQ(KeyBdFlags & 1, 0);
    EXPECT_EQ(IsKeyReallyPressed(0x1E), 0);
    EXPECT_EQ(IsKeyPressed(0x1E), 0);
    EXPECT_EQ(HasKeyBeenTapped(0x1E), 0);
    EXPECT_EQ(WasPressed[0x1E], 1); // queries touch nothing meanwhile
    EXPECT_EQ(ReadNextChar(), 'a'); // the ring stays readable
    UnSetGameKeys();                // harmless twice

    tap(0x1F); // goes to the console, not to us
    EXPECT_EQ(ReadNextChar(), 0);

    // Installing clears the tables: a key held throughout reads as up until
    // its next make byte; a second install clears nothing.
    SetGameKeys();
    EXPECT_EQ(IsKeyReallyPressed(0x1E), 0);
    EXPECT_EQ(HasKeyBeenTapped(0x1E), 0);
    feed({0x30});
    SetGameKeys();
    EXPECT_EQ(IsKeyReallyPressed(0x30), 1);
    feed({0x1E});
    EXPECT_EQ(IsKeyReallyPressed(0x1E), 1);
    EXPECT_EQ(read_all(), "ba");
}

TEST_F(Keyb, FullRingRingsTheBellAndDropsTheKey)
{
    headless::clear_stdout();
    for (int i = 0; i < 31; ++i) tap(0x10); // q
    EXPECT_EQ(headless::stdout_text(), "");
    EXPECT_EQ(KeyHeadIdx, 31);
    tap(0x11);                              // w: lost
    tap(0x01);                              // Esc types nothing, but still rings
    EXPECT_EQ(IsKeyReallyPressed(0x11), 0); // a query sounds the pending bells
    EXPECT_EQ(headless::stdout_text(), "\a\a");
    EXPECT_EQ(HasKeyBeenTapped(0x11), 1); // the key itself was recorded
    EXPECT_EQ(ReadNextChar(), 'q');
    tap(0x12); // e: stored again
    std::string rest = read_all();
    EXPECT_EQ(rest, std::string(30, 'q') + "e");
    // The indices wrapped and were never stored as 32.
    EXPECT_EQ(KeyHeadIdx, 0);
    EXPECT_EQ(KeyTailIdx, 0);
}

TEST_F(Keyb, RingIndicesWrapModulo32)
{
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20; ++i) tap(0x2D); // x
        EXPECT_EQ(read_all(), std::string(20, 'x'));
        EXPECT_GE(KeyHeadIdx, 0);
        EXPECT_LT(KeyHeadIdx, 32);
        EXPECT_EQ(KeyHeadIdx, KeyTailIdx);
    }
    EXPECT_EQ(KeyHeadIdx, 60 % 32);
}

class Direction : public Keyb {
protected:
    void SetUp() override
    {
        Keyb::SetUp();
        d = {};
        d.KeyLeft = KEY_LEFT;
        d.KeyRight = KEY_RIGHT;
        d.KeyUp = KEY_UP;
        d.KeyDown = KEY_DOWN;
        d.KeyButton1 = KEY_ENTER;
        d.KeyButton2 = KEY_SPACE;
    }
    static void ext(uint8_t byte) { feed({0xE0, byte}); }
    std::string state()
    {
        return std::to_string(d.Left) + std::to_string(d.Right) + std::to_string(d.Up) + std::to_string(d.Down) + " s" +
               std::to_string(d.Speed) + " b" + std::to_string(d.Button1) + std::to_string(d.Button2);
    }
    DIRECTION d;
};

TEST_F(Direction, PairsAndSpeed)
{
    GetDirection(&d);
    EXPECT_EQ(state(), "0000 s0 b00");

    ext(0x4B); // left held
    GetDirection(&d);
    EXPECT_EQ(state(), "1000 s0 b00");
    ext(0x4D); // then right: the last pressed wins
    GetDirection(&d);
    EXPECT_EQ(state(), "0100 s0 b00");
    ext(0xCD); // right released: left, still held, stays 0
    GetDirection(&d);
    EXPECT_EQ(state(), "0000 s0 b00");
    ext(0xCB);

    ext(0x4B); // both since the last call: right wins
    ext(0x4D);
    GetDirection(&d);
    EXPECT_EQ(state(), "0100 s0 b00");
    ext(0xCB);
    ext(0xCD);

    ext(0x4B); // a tap released before the call
    ext(0xCB);
    GetDirection(&d);
    EXPECT_EQ(state(), "0000 s0 b00");

    for (int i = 0; i < 6; ++i) { // taps of Up raise Speed to 4 at most
        ext(0x48);
        ext(0xC8);
    }
    GetDirection(&d);
    EXPECT_EQ(state(), "0000 s1 b00"); // one tap per call is counted
    for (int i = 0; i < 5; ++i) {
        ext(0x48);
        ext(0xC8);
        GetDirection(&d);
    }
    EXPECT_EQ(state(), "0000 s4 b00");
    ext(0x48); // Up and Down together: Down wins
    ext(0x50);
    GetDirection(&d);
    EXPECT_EQ(state(), "0001 s3 b00");
    ext(0xD0);
    GetDirection(&d);
    EXPECT_EQ(state(), "0000 s3 b00");
    ext(0xC8);

    feed({0x1C}); // buttons: held or pressed
    tap(0x39);
    GetDirection(&d);
    EXPECT_EQ(state(), "0000 s3 b11");
    GetDirection(&d);
    EXPECT_EQ(state(), "0000 s3 b10");

    UnSetGameKeys(); // not installed: nothing changes
    d.Left = 7;
    GetDirection(&d);
    EXPECT_EQ(d.Left, 7);
}

} // namespace
