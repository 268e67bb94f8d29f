// The bomb and its explosion frames.
#pragma once
#include <cstdint>
namespace qlx {
extern int32_t filepos[25];
// move_letter(MOVE_DOWN, piece) while bombflag is 1: drops the bomb and explodes it;
// a bomb that already lies in its cell (brought to rest by its sinking after
// sideways moves) explodes where it lies. Always LANDED.
int drop_bomb(uint8_t piece);
void loadexplodefile();
void explodeselect(int16_t pickc, int16_t pickr, int16_t x, int16_t y);
} // namespace qlx
