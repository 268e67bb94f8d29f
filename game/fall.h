// The falling letter: the move loop and one move.
#pragma once
#include <cstdint>
namespace qlx {
constexpr int LANDED = 5;
constexpr int QUIT = 113;
// The moves move_letter makes.
constexpr int16_t MOVE_NONE = 0, MOVE_LEFT = 2, MOVE_RIGHT = 3, MOVE_DOWN = 4;
// Fall interval in milliseconds for levels 0 to 9; 1 from level 10 on.
extern const int16_t timelimit[10];
int16_t fall_interval(int16_t level);
int move_loop(uint8_t piece);                      // LANDED or QUIT
int move_letter(int16_t direction, uint8_t piece); // a MOVE_ code; LANDED or 0
} // namespace qlx
