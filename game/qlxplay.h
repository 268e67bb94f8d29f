// The game program's entry point, called by the executable's main and by tests.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

namespace qlx {
int qlxplay_main(int argc, char** argv);

// main's own variables, program-wide so that the rest of the game and the
// tests can read them.
extern uint8_t ch;               // the piece of the current turn
extern int16_t timebonus[10];    // timed-event interval in seconds, levels 0..9
extern int16_t bonusrotation;    // event cycle: 0 at start, then 1..8
extern int16_t soundon, musicon; // the first two values of the play settings
extern int16_t flag;             // move_loop's result of the last turn
extern RGB pcpal[256];           // palette of the high-score view

// Timed-event intervals in seconds by setting 1..3 and level 0..9.
extern const int16_t bonustable[3][10];
// The interval in force: timebonus for levels 0..9, 9 seconds from level 10 on.
int16_t event_interval(int16_t level);
// The next timed event of the cycle (six wild letters, the bomb offer, the
// crusher offer), run at the start of a turn once the interval has passed.
void event_cycle();
} // namespace qlx
