// Falling by pixels, landing and settling of a piece.
#pragma once
#include <cstdint>
namespace qlx {
void place_piece(uint8_t ch);
int drop_letter(uint8_t ch);  // one-pixel fall step; LANDED when it landed, else 0
int drop_letter2(uint8_t ch); // the two-pixel fall after a sideways move
int drop_letter3(uint8_t ch); // the fast fall step
// Whether the falling piece lies exactly in its cell (pixelrow a multiple of 40).
bool aligned();
} // namespace qlx
