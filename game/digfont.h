// The seven-segment digit font.
#pragma once
#include <cstddef>
namespace qlx {
// A font block as the graphics kit keeps it: width 8, height 16, then 256
// glyphs of 16 rows (one byte a row, leftmost pixel in the top bit). Only
// '0'..'9' have pixels.
constexpr size_t DIGFONT_SIZE = 2 + 256 * 16;
extern const unsigned char* const digfont; // DIGFONT_SIZE bytes
// Makes the digit font the graphics kit's current font.
int digfunc();
} // namespace qlx
