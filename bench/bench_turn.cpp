// Cost of the game's play on the headless backend: one fall step of a letter
// (erase, one pixel, draw, retrace wait, countdown), one fast-fall step, and
// whole turns of a game played with Down held until the pit is full.
// Prints real time per step and per turn, and the virtual time a turn takes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "backend/headless/headless.h"
#include "game/dictionary.h"
#include "game/fall.h"
#include "game/landing.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "platform/dos/dos.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "platform/pckeys.h"
#include "platform/program_variables.h"
#include "platform/runtime.h"
#include "platform/sound/sound.h"
#include "tests/play/game_fixture.h"

#include "bench/board.h"

namespace fs = std::filesystem;

namespace {

using clock_type = std::chrono::steady_clock;

double us_since(clock_type::time_point t0)
{
    return std::chrono::duration<double, std::micro>(clock_type::now() - t0).count();
}

void reset_all()
{
    sound::shutdown();
    gfx::reset();
    fortify::release_all();
    dos::reset_runtime();
    plat::reset_program_variables();
}

// The board with a letter at the start cell and the countdown running.
void turn_board()
{
    using namespace qlx;
    board_in_memory();
    res640();
    col = 5;
    row = 1;
    pixelcol = 200;
    pixelrow = 40;
    nsound = 1;
    bonussetting = 3; // the countdown runs
    std::memcpy(timebonus, bonustable[2], sizeof timebonus);
    startbonus = static_cast<int32_t>(dos::time(nullptr));
}

void bench_fall(const char* what, int (*fall)(uint8_t), int pixels)
{
    using namespace qlx;
    headless::reset();
    headless::set_time_limit_ms(uint64_t{1} << 40);
    reset_all();
    turn_board();
    const int calls = 200000;
    const uint64_t v0 = headless::now_us();
    const auto t0 = clock_type::now();
    for (int i = 0; i < calls; ++i) {
        if (pixelrow + pixels >= 400) { // back to the top before it lands
            spriteput(SET, 15, pixelcol, pixelrow, boxbackground);
            pixelrow = 40;
            row = 1;
            spritegap(15, pixelcol, pixelrow, boxdata[0], boxbackground);
        }
        fall('A');
    }
    const double real = us_since(t0) / calls;
    const double virt = static_cast<double>(headless::now_us() - v0) / calls;
    std::printf("%-40s %8.3f us real, %8.1f us virtual per call (%d calls)\n", what, real, virt, calls);
    reset_all();
}

int landed = 0; // pieces that came to rest in the last game

int play(int argc, char** argv)
{
    try {
        return qlx::qlxplay_main(argc, argv);
    } catch (...) {
        landed = 3 * qlx::playerwords;
        if (qlx::pit != nullptr)
            for (int c = 0; c < 10; ++c)
                for (int r = 0; r < 10; ++r) landed += qlx::pit[c][r] != 0;
        throw;
    }
}

double run_game(const fs::path& dir, uint64_t esc_ms, bool hold_down, int* exit_code, uint64_t* virtual_ms)
{
    headless::reset();
    if (hold_down) headless::key_down(plat::pc::DOWN, 0);
    if (esc_ms) headless::key_down(plat::pc::ESC, esc_ms);
    // The game over, the name entry and the high-score list wait for keys.
    for (int i = 1; i <= 30; ++i) headless::key_press(i % 2 ? 0x39 : 0x1C, 20000 + 2000 * i);
    reset_all();
    fs::path saved = fs::current_path();
    fs::current_path(dir);
    char name[] = "QLXPLAY";
    char arg[] = "p";
    char* argv[] = {name, arg, nullptr};
    const auto t0 = clock_type::now();
    *exit_code = plat::run_program(play, 2, argv);
    const double us = us_since(t0);
    *virtual_ms = headless::now_ms();
    fs::current_path(saved);
    reset_all();
    return us;
}

void bench_turns()
{
    fs::path dir = fs::temp_directory_path() / "qlx-bench-turn";
    fs::remove_all(dir);
    fs::create_directories(dir);
    game_fixture::write_game_data(dir, {"zzz"});
    fs::remove(dir / "high.dat");

    int code = 0;
    uint64_t vms = 0;
    const int runs = 20;
    double startup = 0;
    for (int i = 0; i < runs; ++i) startup += run_game(dir, 1, false, &code, &vms);
    startup /= runs;
    std::printf("%-40s %8.1f us real (exit %d)\n", "start-up to the first poll, then Esc", startup, code);

    // Down held: pieces stack up in column 5 (eight fit); Esc after five seconds.
    double game = 0;
    for (int i = 0; i < runs; ++i) game += run_game(dir, 5000, true, &code, &vms);
    game /= runs;
    std::printf("%-40s %8.1f us real, %6llu ms virtual, %d turns (exit %d)\n", "game of fast-dropped turns", game,
                static_cast<unsigned long long>(vms), landed, code);
    if (landed > 0) std::printf("%-40s %8.1f us real per turn\n", "one fast-dropped turn", (game - startup) / landed);

    // No keys: one letter falls the whole pit at level 0, then Esc.
    double slow = 0;
    for (int i = 0; i < runs; ++i) slow += run_game(dir, 19000, false, &code, &vms);
    slow /= runs;
    std::printf("%-40s %8.1f us real, %6llu ms virtual (exit %d)\n", "one turn falling at level 0", slow - startup,
                static_cast<unsigned long long>(vms), code);
    fs::remove_all(dir);
}

} // namespace

int main()
{
    bench_fall("fall step of 1 pixel (drop_letter)", qlx::drop_letter, 1);
    bench_fall("fast-fall step of 8 pixels (drop_letter3)", qlx::drop_letter3, 8);
    bench_turns();
    return 0;
}
