// The keyboard hardware: key events become set-1 bytes at port 60h, one
// interrupt 9 per byte; the BIOS service fills the console's type-ahead buffer.
#include <gtest/gtest.h>

#include <vector>

#include "backend/headless/headless.h"
#include "platform/backend.h"
#include "platform/dos/dos.h"
#include "platform/gfx/gfx.h"
#include "platform/pckeys.h"
#include "tests/support/program_runner.h"

namespace {

using namespace plat::pc;

std::vector<int> seen; // bytes the recording service received
int acks = 0;          // 61h written with bit 7 set

void recording_service()
{
    seen.push_back(dos::inportb(0x60));
    const uint8_t ctrl = dos::inportb(0x61);
    dos::outportb(0x61, ctrl | 0x80);
    if (dos::inportb(0x61) & 0x80) ++acks;
    dos::outportb(0x61, ctrl);
    dos::outportb(0x20, 0x20);
}

class KeyboardHw : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        qlxtest::reset_platform();
        seen.clear();
        acks = 0;
    }
    void TearDown() override { qlxtest::reset_platform(); }
    // Presses and releases the key at once, with the recording service in.
    std::vector<int> tap_bytes(int pckey)
    {
        seen.clear();
        const dos::InterruptHandler bios = dos::getvect(9);
        dos::setvect(9, recording_service);
        headless::key_press(pckey, headless::now_ms(), 5);
        dos::delay(10);
        dos::setvect(9, bios);
        return seen;
    }
};

TEST_F(KeyboardHw, NamedKeysSendTheirSet1Bytes)
{
    struct Case {
        const char* name;
        int pckey;
        std::vector<int> bytes;
    };
    const Case cases[] = {
        {"Esc", ESC, {0x01, 0x81}},
        {"Enter", ENTER, {0x1C, 0x9C}},
        {"keypad Enter", KP_ENTER, {0xE0, 0x1C, 0xE0, 0x9C}},
        {"F1", F1, {0x3B, 0xBB}},
        {"F2", F2, {0x3C, 0xBC}},
        {"F3", F3, {0x3D, 0xBD}},
        {"cursor left", LEFT, {0xE0, 0x4B, 0xE0, 0xCB}},
        {"cursor right", RIGHT, {0xE0, 0x4D, 0xE0, 0xCD}},
        {"cursor down", DOWN, {0xE0, 0x50, 0xE0, 0xD0}},
        {"keypad 4", KP_4, {0x4B, 0xCB}},
        {"keypad 6", KP_6, {0x4D, 0xCD}},
        {"keypad 2", KP_2, {0x50, 0xD0}},
        {"keypad /", KP_SLASH, {0xE0, 0x35, 0xE0, 0xB5}},
        {"right Ctrl", RCTRL, {0xE0, 0x1D, 0xE0, 0x9D}},
        {"right Alt", RALT, {0xE0, 0x38, 0xE0, 0xB8}},
        {"Pause", plat::PCKEY_PAUSE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
        {"Print Screen", plat::PCKEY_PRINTSCREEN, {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tap_bytes(c.pckey), c.bytes) << c.name;
        EXPECT_EQ(acks, static_cast<int>(c.bytes.size())) << c.name;
        acks = 0;
    }
}

TEST_F(KeyboardHw, AutoRepeatSendsTheMakeByteAgain)
{
    dos::setvect(9, recording_service);
    headless::key_down(LEFT, 1);
    headless::key_repeat(LEFT, 2);
    headless::key_repeat(LEFT, 3);
    headless::key_up(LEFT, 4);
    dos::delay(10);
    EXPECT_EQ(seen, (std::vector<int>{0xE0, 0x4B, 0xE0, 0x4B, 0xE0, 0x4B, 0xE0, 0xCB}));
}

TEST_F(KeyboardHw, EventsArriveAtTheirVirtualTimeDuringWaits)
{
    std::vector<uint64_t> when;
    static std::vector<uint64_t>* out = &when;
    dos::setvect(9, [] { out->push_back(headless::now_ms()); });
    headless::key_bytes({0x1E}, 250);
    dos::delay(100);
    EXPECT_TRUE(when.empty());
    dos::delay(400);
    ASSERT_EQ(when.size(), 1u);
    EXPECT_EQ(when[0], 250u);
    EXPECT_EQ(headless::now_ms(), 500u);
}

TEST_F(KeyboardHw, BiosServiceGivesTheConsoleCharactersAndExtendedKeys)
{
    ASSERT_EQ(videomodeset(MODE_640x480), 1); // console keys come from the window
    headless::type_text("aB\r", 1);
    headless::key_press(F1, 200);
    headless::key_press(DOWN, 210);
    headless::key_press(LSHIFT, 220, 5);    // types nothing
    headless::key_bytes({0x2C, 0xAC}, 230); // raw bytes: z
    dos::delay(300);
    ASSERT_TRUE(dos::kbhit());
    const int expected[] = {'a', 'B', '\r', 0, 59, 0, 0x50, 'z'};
    for (int e : expected) EXPECT_EQ(dos::getch(), e);
    EXPECT_FALSE(dos::kbhit());
}

TEST_F(KeyboardHw, AnotherServiceKeepsKeysFromTheConsole)
{
    ASSERT_EQ(videomodeset(MODE_640x480), 1);
    dos::setvect(9, recording_service);
    headless::type_text("xy", 1);
    dos::delay(200);
    EXPECT_FALSE(dos::kbhit());
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(KeyboardHw, FlushEmptiesTheTypeAheadBuffer)
{
    ASSERT_EQ(videomodeset(MODE_640x480), 1);
    headless::type_text("abc", 1);
    dos::delay(200);
    dos::flush_typeahead();
    EXPECT_FALSE(dos::kbhit());
    headless::type_text("d", headless::now_ms());
    EXPECT_EQ(dos::getch(), 'd');
}

constexpr int A = 0x1E, B = 0x30; // the letter keys' make codes

// Every console key waiting, as getch gives them (0 and the scan code for a
// key without a character).
std::vector<int> console_keys()
{
    std::vector<int> keys;
    while (dos::kbhit()) keys.push_back(dos::getch());
    return keys;
}

TEST_F(KeyboardHw, KeysHeldWhenTheConsoleRanDryDoNotRepeatIntoIt)
{
    ASSERT_EQ(videomodeset(MODE_640x480), 1);
    const dos::InterruptHandler bios = dos::getvect(9);
    // Down goes down while another service is in (the game's driver): the
    // keyboard still knows it is held.
    dos::setvect(9, recording_service);
    headless::key_down(DOWN, 1);
    headless::key_down(A, 2);
    dos::delay(10);
    dos::setvect(9, bios);
    EXPECT_EQ(console_keys(), std::vector<int>{}); // the console runs dry here
    headless::key_repeat(DOWN, 20);
    headless::key_repeat(A, 21);
    headless::key_bytes({0x1E}, 22); // a repeat as a raw byte
    dos::delay(30);
    EXPECT_EQ(console_keys(), std::vector<int>{}) << "held over: their repeats are no keys";

    // A new press of another key is a key, and so are its own repeats even
    // after the console ran dry again.
    headless::key_down(B, 40);
    headless::key_repeat(B, 50);
    dos::delay(60);
    EXPECT_EQ(console_keys(), (std::vector<int>{'b', 'b'}));
    headless::key_repeat(B, 70);
    headless::key_repeat(DOWN, 71);
    dos::delay(80);
    EXPECT_EQ(console_keys(), std::vector<int>{}) << "b was down when the console ran dry";

    // Released and pressed again, a held-over key is a fresh key.
    headless::key_up(DOWN, 90);
    headless::key_down(DOWN, 91);
    headless::key_repeat(DOWN, 92);
    headless::key_up(A, 93);
    headless::key_bytes({0x1E}, 94);
    dos::delay(100);
    EXPECT_EQ(console_keys(), (std::vector<int>{0, 0x50, 0, 0x50, 'a'}));
}

TEST_F(KeyboardHw, RepeatOfAKeyPressedBeforeTheProgramListenedIsHeldOver)
{
    ASSERT_EQ(videomodeset(MODE_640x480), 1);
    headless::key_repeat(SPACE, 1); // its press went to another program
    dos::delay(10);
    EXPECT_EQ(console_keys(), std::vector<int>{});
    headless::key_up(SPACE, 20);
    headless::key_press(SPACE, 30);
    dos::delay(100);
    EXPECT_EQ(console_keys(), std::vector<int>{' '});
}

TEST(PcKeys, UsCharactersMapToTheirKeys)
{
    struct Case {
        char c;
        int key;
        bool shift;
    };
    const Case cases[] = {{'a', 0x1E, false},   {'A', 0x1E, true},   {'1', 0x02, false},
                          {'!', 0x02, true},    {' ', SPACE, false}, {'\r', ENTER, false},
                          {'\n', ENTER, false}, {'?', 0x35, true},   {'\b', BACKSPACE, false}};
    for (const Case& c : cases) {
        bool shift = !c.shift;
        EXPECT_EQ(plat::pckey_for_char(c.c, &shift), c.key) << c.c;
        EXPECT_EQ(shift, c.shift) << c.c;
    }
    EXPECT_EQ(plat::pckey_for_char('\x80', nullptr), 0);
}

} // namespace
