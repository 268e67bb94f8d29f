// Text in the current font, the system font, the font buffer and teletype output.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/sysfont.h"
#include "tests/support/program_runner.h"
#include "tests/unit/font_checks.h"

namespace {

uint8_t px(int x, int y) { return gfx::screen().pixels[y][x]; }

// The cell at (x, y), w x h, as rows of '#' (fg) and '.' (anything else).
std::vector<std::string> cell(int x, int y, int w, int h, uint8_t fg)
{
    std::vector<std::string> rows;
    for (int j = 0; j < h; ++j) {
        std::string r;
        for (int i = 0; i < w; ++i) r += px(x + i, y + j) == fg ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

// An 8 x 16 font block: width, height, 256 glyphs of 16 rows. Only '1' has
// pixels: a bar at the right (rows 0..15) and a dot at the top left (row 0).
std::vector<unsigned char> tall_font()
{
    std::vector<unsigned char> f(2 + 256 * 16, 0);
    f[0] = 8;
    f[1] = 16;
    for (int r = 0; r < 16; ++r) f[2 + '1' * 16 + r] = 0x01;
    f[2 + '1' * 16] = 0x81;
    return f;
}

class GfxText : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        qlxtest::reset_platform();
    }
};

TEST_F(GfxText, SystemFontHasAClearGlyphForEveryPrintableCharacter)
{
    qlxtest::expect_clear_glyphs(gfx::system_font, 0x81); // columns 0 and 7
    EXPECT_EQ(fontcurrent[0], 8);
    EXPECT_EQ(fontcurrent[1], 8);
    EXPECT_EQ(std::memcmp(fontcurrent + 2, gfx::system_font, 256 * 8), 0);
}

TEST_F(GfxText, ReplaceModeDrawsForegroundAndBackgroundCells)
{
    drwfillbox(SET, 99, 0, 0, 639, 479);
    ASSERT_EQ(drwstring(SET, 15, 0, "HI", 475, 238), 1);
    for (int k = 0; k < 2; ++k) {
        const uint8_t* g = gfx::system_font[static_cast<unsigned char>("HI"[k])];
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                ASSERT_EQ(px(475 + 8 * k + c, 238 + r), (g[r] & (0x80 >> c)) ? 15 : 0) << k << " " << r << "," << c;
    }
    EXPECT_EQ(px(474, 238), 99);
    EXPECT_EQ(px(491, 238), 99);
    EXPECT_EQ(px(475, 246), 99);
}

TEST_F(GfxText, OrModeLeavesTheBackgroundAndLightsSegments)
{
    // Placeholder in colour 32, then the value OR-ed in colour 20 on 0.
    const auto f = tall_font();
    std::memcpy(fontcurrent, f.data(), f.size());
    drwstring(SET, 32, 0, "11", 500, 200);
    drwstring(OR_MODE, 20, 0, "1", 508, 200);
    EXPECT_EQ(px(507, 200), 32); // first placeholder cell untouched
    EXPECT_EQ(px(515, 200), 52); // 32 | 20 where both are lit
    EXPECT_EQ(px(515, 215), 52); // row 15: the 16-row stride is used
    EXPECT_EQ(px(508, 200), 52);
    EXPECT_EQ(px(509, 200), 0);               // background 0 OR-ed: unchanged
    EXPECT_EQ(px(515, 216), 0);               // nothing below the 16 rows
    drwstring(OR_MODE, 20, 0, "A", 500, 200); // an empty glyph: background only
    EXPECT_EQ(px(500, 200), 32);
}

TEST_F(GfxText, CopiedFontIsUsedUntilFontsystem)
{
    const auto f = tall_font();
    std::memcpy(fontcurrent, f.data(), f.size());
    drwstring(SET, 20, 0, "A-1", 0, 0);
    EXPECT_EQ(cell(0, 0, 16, 16, 20), std::vector<std::string>(16, "................")); // empty cells
    EXPECT_EQ(cell(16, 0, 8, 16, 20)[0], "#......#");
    EXPECT_EQ(cell(16, 0, 8, 16, 20)[15], ".......#");

    fontsystem();
    gfx::reset();
    drwstring(SET, 20, 0, "A", 0, 0);
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) lit += px(x, y) == 20;
    EXPECT_GT(lit, 0);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(px(x, 8), 0); // an 8-row font again
}

TEST_F(GfxText, ClipsAndSurvivesANonsenseFontBuffer)
{
    EXPECT_EQ(drwstring(SET, 15, 3, "WXYZ", 620, 476), 1); // past the right and bottom edges
    EXPECT_EQ(px(639, 479), (gfx::system_font[int{'Y'}][3] & 0x10) ? 15 : 3);
    EXPECT_EQ(drwstring(SET, 15, 3, "AB", -12, -4), 1);
    EXPECT_EQ(px(0, 0), (gfx::system_font[int{'B'}][4] & 0x08) ? 15 : 3);

    std::memset(fontcurrent, 0xFF, FONT_BUFFER_SIZE); // width 255, height 255
    EXPECT_EQ(drwstring(SET, 15, 0, "\xFF\xFF", 0, 100), 1);
    EXPECT_EQ(px(15, 115), 15); // read as 8 x 16, inside the buffer
    EXPECT_EQ(px(16, 100), 0);
    fontcurrent[0] = 0;
    EXPECT_EQ(drwstring(SET, 15, 0, "A", 300, 300), 1);
    fontsystem();
}

TEST_F(GfxText, TeletypeWritesAtTheCursorOnlyInGraphicsMode)
{
    gfx::teletype("A", 1); // text mode: the terminal shows it, not the screen
    EXPECT_EQ(px(2, 0), 0);

    ASSERT_EQ(res640(), 1);
    gfx::teletype("Ab\nC", 4);
    const auto glyph_at = [](int x, int y, int c) {
        for (int r = 0; r < 8; ++r)
            for (int i = 0; i < 8; ++i)
                if ((px(x + i, y + r) == 15) != bool(gfx::system_font[c][r] & (0x80 >> i))) return false;
        return true;
    };
    EXPECT_TRUE(glyph_at(0, 0, 'A'));
    EXPECT_TRUE(glyph_at(8, 0, 'b'));
    EXPECT_TRUE(glyph_at(0, 8, 'C'));

    // 60 more lines scroll the screen up: the first line is gone.
    for (int i = 0; i < 59; ++i) gfx::teletype("\n", 1);
    gfx::teletype("Z\r", 2);
    EXPECT_TRUE(glyph_at(0, 472, 'Z'));
    EXPECT_TRUE(glyph_at(0, 0, 'C')); // "C" moved up from the second line

    // res640 clears the screen and puts the cursor home.
    ASSERT_EQ(res640(), 1);
    gfx::teletype("Q", 1);
    EXPECT_TRUE(glyph_at(0, 0, 'Q'));
}

} // namespace
