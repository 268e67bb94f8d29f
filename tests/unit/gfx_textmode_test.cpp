// The text mode's screen: writing into its cells, its picture in the
// window, its font, and where it shows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/textfont.h"
#include "tests/support/program_runner.h"
#include "tests/unit/font_checks.h"

namespace {

// Text written through gfx::text_write lands in a grid of cells, each with a character and an
// attribute, and gfx::shown_screen turns that grid into the picture for the window. The tests
// follow this path: first cells and cursor, then the rendered pixels, then the switches between
// text and graphics mode. Whether text goes to the window or to the terminal is a setting of the
// backend, made with this value before the window is shown. Tests that don't set it get the
// terminal.
constexpr plat::TextOutput IN_WINDOW{.in_window = true, .terminal = false, .colour = false};

class GfxTextMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        qlxtest::reset_platform();
    }
    // Some tests end in graphics mode or with the text window up; the reset keeps that from the
    // next user of the platform.
    void TearDown() override { gfx::reset(); }
};

std::string row_text(int row)
{
    std::string s;
    for (const gfx::TextCell& c : gfx::text_screen().cells[row]) s += static_cast<char>(c.ch);
    // In a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, which gives an empty
    // string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

void write(const std::string& s, int attr, bool crlf) { gfx::text_write(s.data(), s.size(), attr, crlf); }

TEST_F(GfxTextMode, WritingMovesTheCursorAsTheConsoleDoes)
{
    struct Case {
        const char* what;
        std::string text;
        bool crlf;
        std::vector<std::string> rows; // the first rows afterwards
        int col, row;                  // the cursor
    };
    // In the backspace case the first \b does nothing at column 0, the second steps back onto the
    // b, and X replaces it: "aX" with the cursor at 2. In the tab case the a leaves the cursor at
    // 1, the tab moves it to 8, and b leaves it at 9.
    const Case cases[] = {
        {"stdio line end", "ab\ncd", true, {"ab", "cd"}, 2, 1},
        {"direct output: LF alone keeps the column", "ab\ncd", false, {"ab", "  cd"}, 4, 1},
        {"CR LF", "ab\r\ncd\r\n", false, {"ab", "cd", ""}, 0, 2},
        {"CR overwrites", "abc\rX", false, {"Xbc"}, 1, 0},
        {"backspace, and none past the first column", "\bab\bX", true, {"aX"}, 2, 0},
        {"tab to the next eighth column", "a\tb", true, {"a       b"}, 9, 0},
        {"bell is silent", "a\ab", true, {"ab"}, 2, 0},
        {"column 80 goes on in the next line", std::string(80, 'x') + "y", false, {std::string(80, 'x'), "y"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing also puts the cursor home, so no case depends on the one before.
        gfx::text_clear(0x07);
        write(c.text, 0x07, c.crlf);
        for (size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(row_text(static_cast<int>(r)), c.rows[r]) << "row " << r;
        EXPECT_EQ(gfx::text_screen().col, c.col);
        EXPECT_EQ(gfx::text_screen().row, c.row);
    }
}

TEST_F(GfxTextMode, AttributesOfWrittenCellsAndOfTheLinesScrolledIn)
{
    gfx::text_clear(0x17); // light grey on blue
    write("a", 0x1E, false);
    write("b", gfx::KEEP_ATTR, true);
    // A reference to the live cells, so the checks after later writes see the new contents.
    const auto& cells = gfx::text_screen().cells;
    EXPECT_EQ(cells[0][0].attr, 0x1E);
    EXPECT_EQ(cells[0][1].attr, 0x17) << "the teletype keeps the cell's attribute";
    EXPECT_EQ(cells[0][2].attr, 0x17);

    // 25 lines written, then one more: the top line goes, the new bottom
    // line is blank in the writing attribute (or, for the teletype, in the
    // attribute under the cursor).
    gfx::text_clear(0x07);
    for (int i = 0; i < 25; ++i) write("line " + std::to_string(i) + "\r\n", 0x4F, false);
    EXPECT_EQ(row_text(0), "line 1");
    EXPECT_EQ(row_text(23), "line 24");
    EXPECT_EQ(row_text(24), "");
    EXPECT_EQ(cells[24][0].attr, 0x4F);
    EXPECT_EQ(gfx::text_screen().row, 24);
    write("q", 0x2A, false);
    // The CR matters: it brings the cursor back onto the q, whose attribute 0x2A then fills the
    // new line. The cell after the q still has 0x4F.
    write("\r\n", gfx::KEEP_ATTR, true);
    EXPECT_EQ(row_text(0), "line 2");
    EXPECT_EQ(row_text(23), "q");
    EXPECT_EQ(cells[24][5].attr, 0x2A);

    const uint64_t before = gfx::text_screen().version;
    gfx::text_clear(0x20);
    EXPECT_NE(gfx::text_screen().version, before);
    EXPECT_EQ(cells[12][40].ch, ' ');
    EXPECT_EQ(cells[12][40].attr, 0x20);
    // Neither coordinate can be negative, so a sum of 0 means both are 0.
    EXPECT_EQ(gfx::text_screen().col + gfx::text_screen().row, 0);
}

TEST_F(GfxTextMode, TheWindowShowsTheCellsInTheFontCentredWithTheTextColours)
{
    // The output has to be chosen before show_text_window, which refuses while text goes to the
    // terminal.
    headless::set_text_output(IN_WINDOW);
    ASSERT_TRUE(gfx::show_text_window());
    EXPECT_TRUE(headless::window_shown());
    gfx::text_clear(0x07);
    write("A", 0x1E, false); // yellow on blue, then the cursor in the next cell
    write("\r\n", 0x07, false);
    write("       Z", 0x07, false);

    // In text mode the picture is a buffer separate from the graphics screen, which the text
    // therefore doesn't overwrite.
    const gfx::Screen& pic = gfx::shown_screen();
    EXPECT_NE(&pic, &gfx::screen());
    // Six-bit components, 0 to 63, as palset takes them. The table is indexed by colour number,
    // and a cell's attribute picks two entries from it.
    const RGB expected[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                              {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                              {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pic.palette[i].r, expected[i].r) << i;
        EXPECT_EQ(pic.palette[i].g, expected[i].g) << i;
        EXPECT_EQ(pic.palette[i].b, expected[i].b) << i;
    }
    // 25 lines of 16 pixels from y = 40; above and below, black.
    for (int x = 0; x < gfx::SCREEN_W; ++x) {
        // 25 lines of 16 are 400 rows; centred in 480 they leave 40 above and below, so 39 and 440
        // are the nearest rows outside the text.
        EXPECT_EQ(pic.pixels[39][x], 0);
        EXPECT_EQ(pic.pixels[440][x], 0);
    }
    for (int line = 0; line < 16; ++line)
        for (int x = 0; x < 8; ++x) {
            const bool lit = gfx::text_font[int{'A'}][line] & (0x80 >> x);
            // Attribute 0x1E splits into foreground 14, the low digit, and background 1, the high
            // one.
            EXPECT_EQ(pic.pixels[40 + line][x], lit ? 14 : 1) << "A at line " << line << ", x " << x;
            const bool z = gfx::text_font[int{'Z'}][line] & (0x80 >> x);
            // The Z follows seven spaces on the second line: x = 7 * 8 = 56 and y = 40 + 16 = 56.
            EXPECT_EQ(pic.pixels[56 + line][56 + x], z ? 7 : 0) << "Z in column 8 of row 2";
        }
    // The cursor: an underline on lines 13 and 14 of its cell in the cell's
    // foreground colour.
    EXPECT_EQ(gfx::text_screen().col, 8);
    EXPECT_EQ(gfx::text_screen().row, 1);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(pic.pixels[56 + 12][64 + x], 0);
        EXPECT_EQ(pic.pixels[56 + 13][64 + x], 7);
        EXPECT_EQ(pic.pixels[56 + 14][64 + x], 7);
        EXPECT_EQ(pic.pixels[56 + 15][64 + x], 0);
    }
}

TEST_F(GfxTextMode, TheShownScreenChangesWithTheTextAndAtEverySwitch)
{
    headless::set_text_output(IN_WINDOW);
    ASSERT_TRUE(gfx::show_text_window());
    std::set<uint64_t> seen;
    // True only for a version not seen at any earlier point, which is stricter than differing from
    // the last one: going back to text mode must not bring back an old number.
    auto changed = [&] { return seen.insert(gfx::shown_screen().version).second; };
    EXPECT_TRUE(changed());
    EXPECT_FALSE(changed()) << "nothing written, nothing new";
    write("x", 0x07, false);
    EXPECT_TRUE(changed());
    ASSERT_EQ(res640(), 1);
    EXPECT_EQ(&gfx::shown_screen(), &gfx::screen());
    EXPECT_TRUE(changed());
    ASSERT_EQ(videomodeset(TEXT_MODE), 1);
    EXPECT_TRUE(headless::window_shown()) << "text mode shows in the window";
    EXPECT_TRUE(changed());
    EXPECT_EQ(row_text(0), "") << "setting mode 3 clears the text screen";
    EXPECT_EQ(gfx::text_screen().cells[0][0].attr, 0x07);
    EXPECT_TRUE(gfx::text_window_up());
}

TEST_F(GfxTextMode, OnTheTerminalTheWindowHidesInTextMode)
{
    EXPECT_FALSE(gfx::text_in_window());
    EXPECT_FALSE(gfx::show_text_window());
    EXPECT_FALSE(headless::window_shown());
    ASSERT_EQ(res640(), 1);
    // res640 does show a window, but with graphics in it, so it doesn't count as a text window.
    EXPECT_FALSE(gfx::text_window_up());
    ASSERT_EQ(videomodeset(TEXT_MODE), 1);
    EXPECT_FALSE(headless::window_shown());
    EXPECT_EQ(&gfx::shown_screen(), &gfx::screen());
}

TEST_F(GfxTextMode, WithoutADisplayTextModeGoesToTheTerminal)
{
    headless::set_text_output(IN_WINDOW);
    headless::set_display_available(false);
    // Until the window is first asked for, the setting alone decides; the missing display is
    // noticed in show_text_window, whose failure turns the answer to false.
    EXPECT_TRUE(gfx::text_in_window());
    EXPECT_FALSE(gfx::show_text_window());
    EXPECT_FALSE(gfx::text_in_window()) << "for the rest of the run";
    EXPECT_FALSE(gfx::text_window_up());
    // The fallback to the terminal is remembered, so the reset comes before the second attempt.
    gfx::reset();
    headless::set_display_available(true);
    EXPECT_TRUE(gfx::show_text_window()) << "a new run decides again";
}

TEST_F(GfxTextMode, FontHasAClearGlyphForEveryPrintableCharacter)
{
    qlxtest::expect_clear_glyphs(gfx::text_font, 0x01, {0, 1, 15}); // column 7; rows 0, 1 and 15
    // Samples outside the printable range, the first and last codes among them, must be blank on
    // all 16 lines.
    for (int c : {0, 127, 200, 255})
        for (int r = 0; r < 16; ++r) EXPECT_EQ(gfx::text_font[c][r], 0) << c;
}

} // namespace
