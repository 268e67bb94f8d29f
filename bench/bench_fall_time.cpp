// Real time per pixel of a letter's normal fall on the real backend, at
// levels 0 to 3, 5, 8 and 9: the game's own fall loop runs in a window with
// no key pressed, once over 40 pixels and once over 120, and the difference of the
// two times over the 80 pixels between them is the time per pixel (the
// start and the landing cancel out). The goal: within 1 % of the level's
// interval plus one display frame (1/60 s).
//
// Usage: bench_fall_time [LEVEL ...] (default 0 1 2 3 5 8 9). Needs a display (bench/run gives it an Xvfb).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/dictionary.h"
#include "game/fall.h"
#include "game/keyb.h"
#include "game/letters.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "game/status.h"
#include "platform/dos/dos.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "platform/runtime.h"
#include "tests/play/game_fixture.h"

#include "bench/board.h"

namespace {

using clock_type = std::chrono::steady_clock;

// One letter falling pixels pixels onto a letter in column 5, row 6; the
// real time from the start of the fall loop to the landing, in ms.
double fall_ms(int level, int pixels)
{
    using namespace qlx;
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r) pit[c][r] = 0;
    pit[4][6] = 'Z';
    playerlevel = static_cast<int16_t>(level);
    nsound = 1;
    bombflag = 0;
    wildflag = 0;
    bonussetting = 3; // the countdown is drawn at every step, as in a game
    std::memcpy(timebonus, bonustable[2], sizeof timebonus);
    startbonus = static_cast<int32_t>(dos::time(nullptr));
    col = 5;
    pixelcol = 200;
    pixelrow = static_cast<int16_t>(240 - pixels);
    row = static_cast<int16_t>(pixelrow / 40);
    drwfillbox(SET, 0, 0, 0, 639, 479);
    spritegap(15, pixelcol, pixelrow, boxdata[0], boxbackground);
    sdelay(1);
    const auto t0 = clock_type::now();
    const int how = move_loop('A');
    const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
    if (how != LANDED) std::printf("level %d: the fall ended without landing (%d)\n", level, how);
    return ms;
}

int bench(int argc, char** argv)
{
    if (!res640()) {
        std::printf("no display: run under xvfb-run (bench/run does)\n");
        return 2;
    }
    board_in_memory();
    qlx::SetGameKeys();
    const double frame_ms = 1000.0 / 60;
    bool all_met = true;
    std::vector<int> levels{0, 1, 2, 3, 5, 8, 9};
    if (argc > 1) levels.assign(argc - 1, 0);
    for (int i = 1; i < argc; ++i) levels[i - 1] = std::atoi(argv[i]);
    for (int level : levels) {
        const double short_fall = fall_ms(level, 40);
        const double long_fall = fall_ms(level, 120);
        const double per_pixel = (long_fall - short_fall) / 80;
        const double goal = qlx::fall_interval(static_cast<int16_t>(level)) + frame_ms;
        const double off = 100 * (per_pixel - goal) / goal;
        const bool met = std::fabs(off) <= 1.0;
        all_met = all_met && met;
        std::printf("level %d: %.3f ms per pixel; goal %.3f ms (interval %d + one frame) +-1 %%: "
                    "%+.2f %% %s\n",
                    level, per_pixel, goal, qlx::fall_interval(static_cast<int16_t>(level)), off,
                    met ? "met" : "NOT met");
        std::printf("FIGURE fall.ms_per_pixel.level%d %.3f ms  (goal %.3f +-1 %%)\n", level, per_pixel, goal);
        std::printf("FIGURE fall.off_goal.level%d %+.2f %%\n", level, off);
    }
    qlx::UnSetGameKeys();
    videomodeset(TEXT_MODE);
    std::printf("goal: every level within 1 %% of interval + 1/60 s: %s\n", all_met ? "met" : "NOT met");
    return 0;
}

} // namespace

int main(int argc, char** argv) { return plat::run_program(bench, argc, argv); }
