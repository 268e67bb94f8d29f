// The credits screen as a terminal shows it and as the window does: each
// line's text, where it starts, and the colours of its text and of the
// spaces before it; in the window, kept until a key or for 30 s.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "credits/qlxcred.h"
#include "platform/gfx/gfx.h"
#include "platform/pckeys.h"
#include "platform/runtime.h"
#include "tests/support/program_runner.h"

namespace {

// Colours are DOS numbers, fg 0 to 15. The terminal output and the text screen are both turned
// into these cells, so one set of checks serves both.
struct Cell {
    char ch;
    int fg, bg;
};
using Line = std::vector<Cell>;

// A small ANSI terminal: SGR colour codes, clear screen, CR and LF.
std::vector<Line> render(const std::string& out)
{
    // ANSI counts red as 1 and blue as 4, DOS the other way round, so the index is the ANSI colour
    // and the value the DOS one: code 34 gives 1, code 94 gives 8 + 1 = 9.
    static const int dos_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::vector<Line> lines(1);
    size_t column = 0;
    int fg = 7, bg = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        char c = out[i];
        if (c == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
            // A sequence runs up to its final letter, and only m has an effect. J and H are
            // skipped, so a clear screen neither empties the lines collected so far nor moves the
            // column.
            size_t end = out.find_first_of("mJH", i + 2);
            std::string body = out.substr(i + 2, end - i - 2);
            if (out[end] == 'm') {
                size_t at = 0;
                // Takes the codes between semicolons one by one, each of which must start with a
                // number for stoi. "93;44" sets fg to 8 + 6 = 14 and then bg to 1; codes outside
                // the handled ranges change nothing.
                while (at <= body.size()) {
                    size_t semi = body.find(';', at);
                    int code = std::stoi(body.substr(at, semi - at));
                    if (code == 0) {
                        fg = 7;
                        bg = 0;
                    } else if (code >= 30 && code <= 37)
                        fg = dos_of_ansi[code - 30];
                    else if (code >= 90 && code <= 97)
                        fg = 8 + dos_of_ansi[code - 90];
                    else if (code >= 40 && code <= 47)
                        bg = dos_of_ansi[code - 40];
                    if (semi == std::string::npos) break;
                    at = semi + 1;
                }
            }
            // The loop's own ++i then steps past the final letter.
            i = end;
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            // A line feed keeps the column, as a raw terminal does. Without a carriage return the
            // next text would start further right and fail the check of its leading spaces.
            lines.emplace_back();
        } else {
            Line& line = lines.back();
            // Cells jumped over become spaces in the default 7 on 0, while writing over an
            // existing cell replaces it.
            if (line.size() <= column) line.resize(column + 1, Cell{' ', 7, 0});
            line[column++] = Cell{c, fg, bg};
        }
    }
    return lines;
}

// The colours are those of the text alone; the spaces before it must be 7 on 0. For an empty text
// no cell is compared, so its zeros are never used.
struct Expected {
    const char* text;
    int fg, bg;
    bool centred;
};

// The text screen's lines, up to their last character.
std::vector<Line> text_screen_lines()
{
    // An attribute holds the text colour in its low four bits and the background above them: 0x1E
    // is 14 on 1. Trailing spaces on black are dropped because the screen's rows are padded, but a
    // space on a coloured background is visible and stays.
    std::vector<Line> lines;
    for (const auto& row : gfx::text_screen().cells) {
        Line line;
        for (const gfx::TextCell& c : row) line.push_back(Cell{static_cast<char>(c.ch), c.attr & 15, c.attr >> 4});
        while (!line.empty() && line.back().ch == ' ' && line.back().bg == 0) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void expect_the_credits(const std::vector<Line>& lines)
{
    const Expected expected[] = {
        {"Quillax Credits, Etc.", 1, 7, true},
        {"", 0, 0, false},
        {"", 0, 0, false},
        {"Author", 14, 1, true},
        {"Konrad Orv", 15, 0, true},
        {"", 0, 0, false},
        {"Original Introductory Music", 14, 1, true},
        {"Konrad Orv", 15, 0, true},
        {"", 0, 0, false},
        {"Canon in D Minor (play music)", 14, 1, true},
        {"Aurelio Fenwick", 15, 0, true},
        {"", 0, 0, false},
        {"Special Thanks To", 14, 1, true},
        {"Mirela Orv", 15, 0, true},
        {"Ilse Marwood", 15, 0, true},
        {"", 0, 0, false},
        {"THANKS FOR PLAYING QUILLAX!", 13, 1, true},
        {"", 0, 0, false},
        {"", 0, 0, false},
        {"", 0, 0, false},
        {"", 0, 0, false},
        {"", 0, 0, false},
    };
    ASSERT_GE(lines.size(), 24u);
    EXPECT_TRUE(lines[23].empty()) << "the prompt goes below line 23";
    for (size_t n = 0; n < std::size(expected); ++n) {
        SCOPED_TRACE("line " + std::to_string(n + 1));
        const Expected& e = expected[n];
        const Line& line = lines[n];
        std::string text;
        for (const Cell& c : line) text += c.ch;
        // Half the length is rounded down: the 21 characters of the first line give 40 - 10 = 30
        // leading spaces.
        size_t lead = e.centred ? static_cast<size_t>(40 - static_cast<int>(std::strlen(e.text)) / 2) : 0;
        EXPECT_EQ(text, std::string(lead, ' ') + e.text);
        for (size_t i = 0; i < line.size(); ++i) {
            bool is_text = i >= lead;
            EXPECT_EQ(line[i].fg, is_text ? e.fg : 7) << "column " << i + 1;
            EXPECT_EQ(line[i].bg, is_text ? e.bg : 0) << "column " << i + 1;
        }
    }
    // The sign-off: centred, light green on light grey.
    const Line& last = lines[22];
    // The sign-off's wording is not fixed here. Its start is the first cell that is not a space on
    // black, and its length, measured from there to the line's end, must agree with the centring.
    size_t first = 0;
    while (first < last.size() && last[first].ch == ' ' && last[first].bg == 0) ++first;
    ASSERT_LT(first, last.size());
    size_t n = last.size() - first;
    EXPECT_EQ(first, static_cast<size_t>(40 - static_cast<int>(n) / 2));
    EXPECT_EQ(last[first].fg, 10);
    EXPECT_EQ(last[first].bg, 7);
}

TEST(CreditsScreen, OnATerminalTwentyThreeLinesWithTheirColoursAndCentring)
{
    headless::reset();
    qlxtest::RunResult r = qlxtest::run_main(qlx::qlxcred_main);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(headless::window_shown());
    // This is the headless backend's clock, so a hold of the window would show up here as added
    // time.
    EXPECT_LT(headless::now_ms(), 100u) << "nothing waits: the terminal keeps the text";
    expect_the_credits(render(r.out));
}

// What the window showed when the program had written its screen.
std::vector<Line> held_lines;
// Filled by the hook at the program's end and read by the test after the run; each run overwrites
// them.
bool held_in_window = false;
uint64_t presents_before_hold = 0;

int credits_then_look()
{
    // Registered before the program's main is called, so that it is in place when the program
    // ends.
    plat::at_program_end([] { // runs before the window is held
        held_lines = text_screen_lines();
        held_in_window = headless::window_shown();
        presents_before_hold = headless::presents();
    });
    return qlx::qlxcred_main(1, nullptr);
}

// Standard output a pipe (a desktop launch): the same screen in the window,
// the same text plain on standard output, and the window kept until a key
// or for 30 s.
TEST(CreditsScreen, FromTheDesktopTheWindowShowsThemUntilAKeyOr30Seconds)
{
    // A key_ms of 0 stands for no key at all, which leaves the 30 s limit to end the wait.
    for (const uint64_t key_ms : {2500, 0}) {
        SCOPED_TRACE(key_ms ? "a key" : "no key");
        headless::reset();
        headless::set_text_output({.in_window = true, .terminal = false, .colour = false});
        // Queued before the run, because run_main returns only once the wait is over.
        if (key_ms) headless::key_press(plat::pc::SPACE, key_ms);
        qlxtest::RunResult r = qlxtest::run_main([](int, char**) { return credits_then_look(); });
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(held_in_window);
        expect_the_credits(held_lines);
        EXPECT_GT(headless::presents(), presents_before_hold) << "the window showed them while it waited";
        const uint64_t end = key_ms ? key_ms : 30'000;
        // The lower bound catches a window that closes early, the upper one a key that is ignored:
        // the key pass must end from 2500 up to 2599 ms.
        EXPECT_GE(headless::now_ms(), end);
        EXPECT_LT(headless::now_ms(), end + 100);
        // Standard output: the same lines, without a colour or screen code.
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
        // Without colour codes each cell is rendered as 7 on 0, so only the characters are
        // compared with the window's.
        std::vector<Line> plain = render(r.out);
        ASSERT_GE(plain.size(), 23u);
        for (size_t n = 0; n < 23; ++n) {
            std::string a, b;
            for (const Cell& c : plain[n]) a += c.ch;
            for (const Cell& c : held_lines[n]) b += c.ch;
            EXPECT_EQ(a, b) << "line " << n + 1;
        }
    }
}

TEST(CreditsScreen, LongTextStartsInTheFirstColumn)
{
    headless::reset();
    qlxtest::reset_platform();
    std::string wide(84, 'x');
    // Centring 84 characters would give 40 - 42 = -2, so the start has to be held at column 0. The
    // renderer does not wrap at 80, which leaves one line of exactly 84 cells when no space is put
    // before the text.
    qlx::centertext(0, 15, wide.c_str());
    std::vector<Line> lines = render(headless::stdout_text());
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines[0].size(), 84u);
    EXPECT_EQ(lines[0][0].ch, 'x');
    EXPECT_EQ(lines[0][0].fg, 15);
}

} // namespace
