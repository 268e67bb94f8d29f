// The credits screen as a terminal shows it: each line's text, where it
// starts, and the colours of its text and of the spaces before it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "credits/qlxcred.h"
#include "tests/support/program_runner.h"

namespace {

struct Cell {
    char ch;
    int fg, bg;
};
using Line = std::vector<Cell>;

// A small ANSI terminal: SGR colour codes, clear screen, CR and LF.
std::vector<Line> render(const std::string& out)
{
    static const int dos_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::vector<Line> lines(1);
    size_t column = 0;
    int fg = 7, bg = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        char c = out[i];
        if (c == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
            size_t end = out.find_first_of("mJH", i + 2);
            std::string body = out.substr(i + 2, end - i - 2);
            if (out[end] == 'm') {
                size_t at = 0;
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
            i = end;
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
        } else {
            Line& line = lines.back();
            if (line.size() <= column) line.resize(column + 1, Cell{' ', 7, 0});
            line[column++] = Cell{c, fg, bg};
        }
    }
    return lines;
}

struct Expected {
    const char* text;
    int fg, bg;
    bool centred;
};

TEST(CreditsScreen, TwentyThreeLinesWithTheirColoursAndCentring)
{
    headless::reset();
    qlxtest::RunResult r = qlxtest::run_main(qlx::qlxcred_main);
    EXPECT_EQ(r.exit_code, 0);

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
    std::vector<Line> lines = render(r.out);
    ASSERT_GE(lines.size(), 24u);
    EXPECT_TRUE(lines[23].empty()) << "the prompt goes below line 23";
    for (size_t n = 0; n < std::size(expected); ++n) {
        SCOPED_TRACE("line " + std::to_string(n + 1));
        const Expected& e = expected[n];
        const Line& line = lines[n];
        std::string text;
        for (const Cell& c : line) text += c.ch;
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
    size_t first = 0;
    while (first < last.size() && last[first].ch == ' ' && last[first].bg == 0) ++first;
    ASSERT_LT(first, last.size());
    size_t n = last.size() - first;
    EXPECT_EQ(first, static_cast<size_t>(40 - static_cast<int>(n) / 2));
    EXPECT_EQ(last[first].fg, 10);
    EXPECT_EQ(last[first].bg, 7);
}

TEST(CreditsScreen, LongTextStartsInTheFirstColumn)
{
    headless::reset();
    qlxtest::reset_platform();
    std::string wide(84, 'x');
    qlx::centertext(0, 15, wide.c_str());
    std::vector<Line> lines = render(headless::stdout_text());
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines[0].size(), 84u);
    EXPECT_EQ(lines[0][0].ch, 'x');
    EXPECT_EQ(lines[0][0].fg, 15);
}

} // namespace
