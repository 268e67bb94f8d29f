// The digit font block byte for byte, and text drawn with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/digfont.h"
#include "platform/gfx/gfx.h"

namespace {

// Rows 1 to 16 of each numeral, as published with the game's font.
const char* const GLYPHS[10] = {
    "3E 5D 63 63 63 63 41 00 41 63 63 63 63 63 5D 3E", "01 01 03 03 03 03 01 00 01 03 03 03 03 03 03 02",
    "7E 3D 03 03 03 03 03 1D 3E 40 60 60 60 60 5E 3E", "7E 7D 03 03 03 03 03 7E 3F 03 03 03 03 03 3D 7E",
    "02 41 63 63 63 63 63 7E 3D 03 03 03 03 03 01 02", "3E 5C 60 60 60 60 60 5E 3D 03 03 03 03 03 3D 7E",
    "3E 5C 60 60 60 60 60 3E 5D 63 63 63 63 63 5D 3E", "7E 7D 03 03 03 03 03 01 00 03 03 03 03 03 02 02",
    "3E 5D 63 63 63 63 63 3E 5D 63 63 63 63 63 5D 3E", "3E 5D 63 63 63 63 63 3E 1D 03 03 03 03 03 1D 3E",
};

// Turns one table string into its row bytes. %n reports how many characters were read, including
// the leading space, and moves p to the next number. It does not count in the result of sscanf, so
// 1 means a number was found and the end of the string stops the loop.
std::vector<unsigned char> glyph(int d)
{
    std::vector<unsigned char> rows;
    const char* p = GLYPHS[d];
    unsigned v = 0;
    int n = 0;
    while (std::sscanf(p, "%x%n", &v, &n) == 1) {
        rows.push_back(static_cast<unsigned char>(v));
        p += n;
    }
    return rows;
}

TEST(DigitFont, BlockMatchesTheTable)
{
    const unsigned char* f = qlx::digfont;
    // Two size bytes and 256 glyphs of 16 rows make 4098. This must hold before the loop below
    // reads up to the last glyph.
    ASSERT_EQ(qlx::DIGFONT_SIZE, 4098u);
    EXPECT_EQ(f[0], 8);
    EXPECT_EQ(f[1], 16);
    for (int code = 0; code < 256; ++code) {
        // The glyph of a code starts at 2 + 16 * code, so '0' (48) takes bytes 770 to 785.
        const std::vector<unsigned char> stored(f + 2 + 16 * code, f + 2 + 16 * code + 16);
        if (code >= '0' && code <= '9') {
            ASSERT_EQ(glyph(code - '0').size(), 16u);
            EXPECT_EQ(stored, glyph(code - '0')) << "digit " << static_cast<char>(code);
        } else {
            EXPECT_EQ(stored, std::vector<unsigned char>(16, 0)) << "code " << code;
        }
    }
}

class DigitText : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfx::reset();
        res640();
    }
    void TearDown() override { gfx::reset(); }

    // Whether the pixel of text drawn at (0, 0) is lit (colour 15 on 0).
    static bool on(int x, int y) { return gfx::screen().pixels[y][x] == 15; }
};

TEST_F(DigitText, DigitsDrawAsNumeralsAndOtherCharactersAsEmptyCells)
{
    qlx::digfunc();
    EXPECT_EQ(std::memcmp(fontcurrent, qlx::digfont, qlx::DIGFONT_SIZE), 0);

    drwstring(SET, 15, 0, "0123456789", 0, 0);
    drwstring(SET, 15, 0, "A-1", 0, 100);
    // Digit d starts at x = 8 * d, and bit 7 of a row is its leftmost pixel: 3E lights x = 2 to 6
    // of the cell.
    for (int d = 0; d < 10; ++d) {
        const std::vector<unsigned char> rows = glyph(d);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(on(8 * d + x, y), ((rows[y] >> (7 - x)) & 1) != 0)
                    << "digit " << d << " at " << x << "," << y;
    }
    const std::vector<unsigned char> one = glyph(1);
    for (int y = 0; y < 16; ++y) {
        // A and - leave their two cells dark but still take up their width, so the 1 starts at x =
        // 16.
        for (int x = 0; x < 16; ++x) ASSERT_FALSE(on(x, 100 + y)) << x << "," << y;
        for (int x = 0; x < 8; ++x) ASSERT_EQ(on(16 + x, 100 + y), ((one[y] >> (7 - x)) & 1) != 0);
    }
}

TEST_F(DigitText, SystemFontComesBack)
{
    // The digit font draws A as an empty cell, so a lit pixel below proves that fontsystem()
    // replaced it.
    qlx::digfunc();
    fontsystem();
    drwstring(SET, 15, 0, "A", 0, 0);
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) lit += on(x, y);
    EXPECT_GT(lit, 0);
}

} // namespace
