// Checks that hold for every font drawn in the source.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <set>
#include <vector>

namespace qlxtest {

// Every printable character but the space has lit pixels, looks like no
// other and leaves the cell's gap clear: the columns of gap_columns (bits,
// most significant leftmost) and the rows of gap_rows. The space is blank.
template <int H>
void expect_clear_glyphs(const uint8_t (&font)[256][H], uint8_t gap_columns, std::initializer_list<int> gap_rows = {})
{
    std::set<std::vector<uint8_t>> seen;
    for (int c = 33; c < 127; ++c) {
        const uint8_t* g = font[c];
        int lit = 0;
        for (int r = 0; r < H; ++r) {
            lit += __builtin_popcount(g[r]);
            EXPECT_EQ(g[r] & gap_columns, 0) << "'" << char(c) << "' touches the gap between characters";
        }
        for (int r : gap_rows) EXPECT_EQ(g[r], 0) << "'" << char(c) << "' touches the gap between lines";
        EXPECT_GT(lit, 0) << char(c);
        EXPECT_TRUE(seen.insert(std::vector<uint8_t>(g, g + H)).second) << "'" << char(c) << "' looks like another";
    }
    for (int r = 0; r < H; ++r) EXPECT_EQ(font[int{' '}][r], 0);
}

} // namespace qlxtest
