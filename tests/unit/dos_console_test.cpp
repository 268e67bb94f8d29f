// The DOS console and runtime: output, colours, terminal keys, clocks, rand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "platform/backend.h"
#include "platform/dos/console_state.h"
#include "platform/dos/dos.h"
#include "platform/gfx/gfx.h"
#include "platform/pckeys.h"
#include "tests/support/program_runner.h"

namespace {

// Drives the DOS-style console and runtime calls against a headless backend and checks what comes
// out on standard output, on the graphics or text screen, and on a virtual clock. Input is
// scripted first, as terminal bytes or as window keys with a time in milliseconds, and then read
// back through kbhit and getch. The output setting chosen before the first console call decides
// whether text and keys belong to the terminal or the window. Backend and platform state are
// global, so the fixture resets both before a test, and the platform again afterwards.
class DosConsole : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        qlxtest::reset_platform();
    }
    void TearDown() override { qlxtest::reset_platform(); }
};

TEST(DosColours, DosNumbersMapToAnsiColours)
{
    struct Case {
        int fg, bg;
        const char* sgr;
    };
    // DOS numbers have blue in bit 0 and red in bit 2, ANSI the other way round, so 1 becomes 34
    // and 4 becomes 31 while 2 stays 32. Adding 8 for a bright foreground moves the code from the
    // 30s to the 90s: 9 is 1 + 8, giving 94.
    const Case cases[] = {
        {0, 0, "\x1b[0;30;40m"},  {1, 7, "\x1b[0;34;47m"},  {2, 1, "\x1b[0;32;44m"},  {3, 2, "\x1b[0;36;42m"},
        {4, 3, "\x1b[0;31;46m"},  {5, 4, "\x1b[0;35;41m"},  {6, 5, "\x1b[0;33;45m"},  {7, 6, "\x1b[0;37;43m"},
        {8, 0, "\x1b[0;90;40m"},  {9, 0, "\x1b[0;94;40m"},  {10, 7, "\x1b[0;92;47m"}, {11, 0, "\x1b[0;96;40m"},
        {12, 0, "\x1b[0;91;40m"}, {13, 1, "\x1b[0;95;44m"}, {14, 1, "\x1b[0;93;44m"}, {15, 0, "\x1b[0;97;40m"},
    };
    for (const Case& c : cases) EXPECT_EQ(dos::sgr_for(c.fg, c.bg), c.sgr) << c.fg << " on " << c.bg;
}

TEST_F(DosConsole, CprintfWritesInTheCurrentColoursOnlyOnceSet)
{
    dos::cprintf("%c", ' '); // the terminal's own colours
    // Setting colours writes nothing by itself. The next cprintf puts out one code for both, which
    // is why a single sequence stands before "Author".
    dos::textcolor(14);
    dos::textbackground(1);
    dos::cprintf("%s\r\n", "Author");
    dos::cprintf("x"); // colours unchanged: no new attribute
    dos::normvideo();
    EXPECT_EQ(headless::stdout_text(), " \x1b[0;93;44mAuthor\r\nx\x1b[0m");
}

TEST_F(DosConsole, PrintfAndPutsGoToStandardOutput)
{
    dos::printf("%d-%s", 42, "x");
    dos::puts("line");
    dos::putchar('!');
    // Long enough to show that a formatted result of 2000 characters arrives whole.
    const std::string big(2000, 'q');
    dos::printf("%s", big.c_str());
    EXPECT_EQ(headless::stdout_text(), "42-xline\n!" + big);
}

TEST_F(DosConsole, OutputInAGraphicsModeAlsoReachesTheScreen)
{
    ASSERT_EQ(res640(), 1);
    // The version is compared for inequality only; how far one puts advances it does not matter
    // here.
    const uint64_t before = gfx::screen().version;
    dos::puts("Hello");
    EXPECT_EQ(headless::stdout_text(), "Hello\n");
    EXPECT_NE(gfx::screen().version, before);
    // Five characters 8 pixels wide fill the 40 by 8 corner that is searched. Any pixel of colour
    // 15 there will do, so the test does not depend on the font's shapes.
    int lit = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 40; ++x) lit += gfx::screen().pixels[y][x] == 15;
    EXPECT_GT(lit, 0);
}

TEST_F(DosConsole, TextModeKeysComeFromTheTerminal)
{
    // A terminal sends LF for Enter and DEL for Backspace, whereas DOS programs expect CR and BS;
    // getch translates both.
    headless::console_input("Y\n\x7f");
    EXPECT_TRUE(dos::kbhit());
    EXPECT_EQ(dos::getch(), 'Y');
    EXPECT_EQ(dos::getch(), '\r');
    EXPECT_EQ(dos::getch(), '\b');
    // End of input: a key wait returns Esc at once instead of hanging.
    EXPECT_FALSE(dos::kbhit());
    EXPECT_EQ(dos::getch(), 27);
}

// Standard output a pipe, as from a desktop launch: text mode in the window.
constexpr plat::TextOutput DESKTOP{.in_window = true, .terminal = false, .colour = false};

// Returns the row without its trailing blanks. On a blank row find_last_not_of gives npos, and
// npos + 1 wraps to 0, so the result is empty.
std::string text_row(int row)
{
    std::string s;
    for (const gfx::TextCell& c : gfx::text_screen().cells[row]) s += static_cast<char>(c.ch);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST_F(DosConsole, InTheWindowTextReachesTheTextScreenAndStandardOutputPlain)
{
    headless::set_text_output(DESKTOP);
    EXPECT_FALSE(headless::window_shown()) << "no window before there is something to show";
    dos::textcolor(14);
    dos::textbackground(1);
    dos::clrscr(); // in the current colours
    dos::cprintf("%s\r\n", "Author");
    dos::textcolor(7);
    dos::textbackground(0);
    dos::cprintf("x\n"); // direct output: LF alone keeps the column
    dos::puts("line");   // stdio: a line end goes back to the first column
    dos::printf("a\nb");
    dos::normvideo();
    EXPECT_TRUE(headless::window_shown());
    EXPECT_EQ(headless::stdout_text(), "Author\r\nx\nline\na\nb");
    EXPECT_EQ(text_row(0), "Author");
    EXPECT_EQ(text_row(1), "x");
    // The x left the cursor in column 1 and the bare LF moved it only down, so puts starts one
    // column in.
    EXPECT_EQ(text_row(2), " line");
    EXPECT_EQ(text_row(3), "a");
    EXPECT_EQ(text_row(4), "b");
    const auto& cells = gfx::text_screen().cells;
    // The attribute byte holds the background in the high four bits and the foreground in the low:
    // 1 * 16 + 14 = 0x1E.
    EXPECT_EQ(cells[0][0].attr, 0x1E);
    EXPECT_EQ(cells[1][0].attr, 0x07);
    EXPECT_EQ(cells[2][1].attr, 0x1E) << "stdio keeps the cell's attribute, here the cleared screen's";
    // The last cell of the 80 by 25 screen, never written to, shows that clrscr coloured the whole
    // screen.
    EXPECT_EQ(cells[24][79].attr, 0x1E);
}

TEST_F(DosConsole, ColourAndScreenCodesOnlyToATerminalThatTakesThem)
{
    struct Case {
        const char* what;
        plat::TextOutput output;
        std::string out;
    };
    // The flags are in_window, terminal and colour, in that order. With colour on, the pending
    // attribute goes out ahead of the clear codes; with it off, normvideo adds no reset either.
    const Case cases[] = {
        {"a terminal", {false, true, true}, "\x1b[0;93;44m\x1b[2J\x1b[HAuthor\r\n\x1b[0m"},
        {"a terminal with NO_COLOR", {false, true, false}, "\x1b[2J\x1b[HAuthor\r\n"},
        {"a pipe, text on the terminal", {false, false, false}, "Author\r\n"},
        {"a pipe, text in the window", DESKTOP, "Author\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so each case must clear the previous one's output,
        // colours and window itself.
        headless::reset();
        qlxtest::reset_platform();
        headless::set_text_output(c.output);
        dos::textcolor(14);
        dos::textbackground(1);
        dos::clrscr();
        dos::cprintf("%s\r\n", "Author");
        dos::normvideo();
        EXPECT_EQ(headless::stdout_text(), c.out);
        EXPECT_EQ(headless::window_shown(), c.output.in_window);
    }
}

TEST_F(DosConsole, InTheWindowKeysComeFromTheWindowNotTheTerminal)
{
    headless::set_text_output(DESKTOP);
    headless::console_input("n"); // what standard input holds, then its end
    headless::type_text("Y", 500);
    dos::puts("Hit 'Y'");
    // The Y is due at 500 ms of virtual time, so no key is waiting yet; the getch below moves the
    // clock on until it arrives.
    EXPECT_FALSE(dos::kbhit());
    EXPECT_EQ(dos::getch(), 'Y') << "neither the terminal's n nor its end of input answers";
    EXPECT_GE(headless::now_ms(), 500u);
    // A key without a character takes two reads: 0 first, then its scan code, 75 for Left.
    headless::key_press(plat::pc::LEFT, 700);
    EXPECT_EQ(dos::getch(), 0);
    EXPECT_EQ(dos::getch(), 75);
}

// In the window the cursor blinks as the text mode's does, shown for 8
// frames of its 70 Hz and hidden for 8, all through a key wait and a delay:
// the window is shown each change as it comes.
TEST_F(DosConsole, TheCursorBlinksInTheWindowThroughKeyWaitsAndDelays)
{
    headless::set_text_output(DESKTOP);
    dos::puts("Hit a key");
    // Taken after puts, whose line end leaves the cursor on the next row, where it stays during
    // the waits.
    const int row = gfx::text_screen().row, col = gfx::text_screen().col;
    std::vector<std::pair<double, bool>> shown; // ms, the cursor lit
    headless::on_present([&](const gfx::Screen& s) {
        shown.push_back({double(headless::now_us()) / 1000.0, s.pixels[40 + 16 * row + 13][8 * col] != 0});
    });
    headless::type_text("Y", 1000);
    EXPECT_EQ(dos::getch(), 'Y');
    dos::delay(500);
    // The callback holds references to this test's locals, so it must be removed before they go
    // out of scope.
    headless::on_present({});
    // Presents that leave the cursor as it was are skipped; only the times of a change count.
    std::vector<double> toggles;
    for (size_t i = 1; i < shown.size(); ++i)
        if (shown[i].second != shown[i - 1].second) toggles.push_back(shown[i].first);
    ASSERT_GE(toggles.size(), 12u) << "about 13 changes in 1.5 s";
    EXPECT_GE(toggles.back(), 1300.0) << "the delay blinks too";
    // Eight frames at 70 Hz last 8000 / 70, about 114.3 ms, so the 1500 ms hold about 13 changes.
    // An uneven gap where the key wait hands over to the delay would fail here.
    for (size_t i = 1; i < toggles.size(); ++i) EXPECT_NEAR(toggles[i] - toggles[i - 1], 8000.0 / 70, 0.1) << i;
}

TEST_F(DosConsole, WithoutADisplayTextModeStaysOnTheTerminal)
{
    headless::set_text_output(DESKTOP);
    // The window is still asked for, but without a display both output and keys fall back to the
    // terminal.
    headless::set_display_available(false);
    headless::console_input("n");
    dos::puts("Hit 'Y'");
    EXPECT_FALSE(headless::window_shown());
    EXPECT_EQ(headless::stdout_text(), "Hit 'Y'\n");
    EXPECT_EQ(dos::getch(), 'n');
}

TEST_F(DosConsole, TerminalKeysWithoutACharacterGiveZeroAndTheirScanCode)
{
    struct Case {
        const char* bytes;
        std::vector<int> keys; // what getch gives, in order
    };
    // Several spellings of one key give the same code, and modifiers are ignored, as in 1;5D for
    // Left. When a new Esc breaks into an unfinished sequence, the bytes before it come out as
    // plain keys and the new sequence is still recognised.
    const Case cases[] = {
        {"\x1b[A", {0, 72}},
        {"\x1b[B", {0, 80}},
        {"\x1b[C", {0, 77}},
        {"\x1b[D", {0, 75}},
        {"\x1bOA", {0, 72}},
        {"\x1b[1;5D", {0, 75}},
        {"\x1bOP", {0, 59}},
        {"\x1bOR", {0, 61}},
        {"\x1b[[B", {0, 60}},
        {"\x1b[15~", {0, 63}},
        {"\x1b[21~", {0, 68}},
        {"\x1b[24~", {0, 134}},
        {"\x1b[3~", {0, 83}},
        {"\x1b[H", {0, 71}},
        {"\x1b[6~", {0, 81}},
        {"\x1b[AY", {0, 72, 'Y'}}, // the key after the sequence stays
        {"\x1b", {27}},            // Esc itself
        {"\x1bY", {27, 'Y'}},      // Esc, then a key
        {"\x1b\x1b[B", {27, 0, 80}},
        {"\x1b[Ix", {'x'}}, // a sequence of no key is dropped
        {"\x1bO\x1b[B", {27, 'O', 0, 80}},
        {"\x1b[[\x1b[[A", {27, '[', '[', 0, 59}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        headless::reset();
        qlxtest::reset_platform();
        headless::console_input(c.bytes);
        std::vector<int> got;
        while (dos::kbhit()) got.push_back(dos::getch());
        EXPECT_EQ(got, c.keys);
    }
}

TEST_F(DosConsole, KbhitWaitLoopEndsAtTheEndOfInput)
{
    // With no input at all kbhit is false at first, yet it must turn true in the end, or this loop
    // would spin for ever. The getch that follows takes the Esc.
    while (!dos::kbhit()) {}
    EXPECT_LT(headless::now_ms(), 2000u);
    EXPECT_EQ(dos::getch(), 27);
    // A loop discarding waiting keys still stops at once.
    int discarded = 0;
    while (dos::kbhit() && discarded < 10) {
        dos::getch();
        ++discarded;
    }
    EXPECT_EQ(discarded, 0);
}

TEST_F(DosConsole, KeyWaitWithNothingScriptedHitsTheTimeLimit)
{
    // In a graphics mode the end of terminal input does not answer a key wait, so only the time
    // limit can end it.
    ASSERT_EQ(res640(), 1);
    headless::set_time_limit_ms(5000);
    EXPECT_THROW(dos::getch(), headless::TimeLimitExceeded);
    EXPECT_GE(headless::now_ms(), 5000u);
}

TEST_F(DosConsole, ClocksFollowTheVirtualWallClock)
{
    headless::set_epoch_ms(1'000'000'123);
    dos::timeb tb{};
    dos::ftime(&tb);
    EXPECT_EQ(tb.time, 1'000'000);
    EXPECT_EQ(tb.millitm, 123);
    // 123 + 1900 = 2023 ms, which carries two seconds and leaves 23 ms.
    dos::delay(1900);
    dos::ftime(&tb);
    EXPECT_EQ(tb.time, 1'000'002);
    EXPECT_EQ(tb.millitm, 23);
    long t = 0;
    EXPECT_EQ(dos::time(&t), 1'000'002);
    EXPECT_EQ(t, 1'000'002);
    EXPECT_EQ(dos::time(nullptr), 1'000'002);
}

TEST_F(DosConsole, BusyClockLoopSeesEveryMillisecond)
{
    dos::timeb tb{};
    dos::ftime(&tb);
    int last = tb.millitm, steps = 0;
    while (steps < 50) {
        dos::ftime(&tb);
        if (tb.millitm != last) {
            // Calls within the same millisecond are passed over, but a jump of two would fail. The
            // remainder covers the wrap from 999 to 0.
            EXPECT_EQ(tb.millitm, (last + 1) % 1000);
            last = tb.millitm;
            ++steps;
        }
    }
}

TEST_F(DosConsole, RandIsThePortableGenerator)
{
    // The first value follows from seed 1: (1 * 1103515245 + 12345) / 65536, modulo 32768, is
    // 16838.
    const int first[] = {16838, 5758, 10113, 17515, 31051}; // from the start-up seed 1
    for (int v : first) EXPECT_EQ(dos::rand(), v);
    dos::srand(12345);
    const int seeded[] = {21468, 9988, 22117};
    for (int v : seeded) EXPECT_EQ(dos::rand(), v);
    // The same seed must restart the sequence from its first value, wherever the generator had got
    // to.
    dos::srand(12345);
    EXPECT_EQ(dos::rand(), 21468);
    for (int i = 0; i < 1000; ++i) {
        const int r = dos::rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, dos::DOS_RAND_MAX);
    }
}

TEST(DosRuntime, ToupperChangesOnlyAsciiLetters)
{
    EXPECT_EQ(dos::toupper('a'), 'A');
    EXPECT_EQ(dos::toupper('z'), 'Z');
    EXPECT_EQ(dos::toupper('A'), 'A');
    // '[' comes directly after 'Z', and 0xE9 is a letter in some 8-bit character sets; neither may
    // change.
    EXPECT_EQ(dos::toupper('['), '[');
    EXPECT_EQ(dos::toupper(0xE9), 0xE9);
}

} // namespace
