// CPU cost of polling on the real backend: a loop that reads the
// millisecond clock and queries the keyboard again and again, as the falling
// letter does, should take a few per cent of one core and still see every
// millisecond. Also the cost of one present (8-bit screen to the window).
//
// Usage: bench_poll_cpu [seconds per loop, default 3]. Needs a display: run
// it under xvfb-run or with SDL_VIDEODRIVER=dummy (see poll_cpu.sh).
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/backend.h"
#include "platform/dos/dos.h"
#include "platform/gfx/gfx.h"
#include "platform/runtime.h"

namespace {

double seconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct LoopFigures {
    double cpu_share = 0; // per cent of one core
    long passes = 0;
    long ms_seen = 0;      // millisecond steps observed
    long ms_skipped = 0;   // steps that came more than 1 ms after the last seen one
    double max_gap_ms = 0; // longest wall time between two passes
};

// One pass: the clock read and the eleven key queries of the falling loop;
// with fall, every 10 ms a small redraw and one retrace wait per fall step.
LoopFigures run_loop(double duration, bool fall)
{
    LoopFigures f;
    const double wall0 = seconds(CLOCK_MONOTONIC);
    const double cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    dos::timeb tb{};
    dos::ftime(&tb);
    int last_ms = tb.millitm;
    int fall_start = tb.millitm;
    double last_pass = wall0;
    int y = 40;
    for (;;) {
        dos::ftime(&tb);
        for (int q = 0; q < 11; ++q) dos::service_interrupts();
        const double now = seconds(CLOCK_MONOTONIC);
        if (now - last_pass > f.max_gap_ms / 1000) f.max_gap_ms = (now - last_pass) * 1000;
        last_pass = now;
        ++f.passes;
        const int ms = tb.millitm;
        if (ms != last_ms) {
            const int step = (ms - last_ms + 1000) % 1000;
            ++f.ms_seen;
            if (step > 1 && !fall) ++f.ms_skipped;
            last_ms = ms;
        }
        if (fall) {
            int diff = ms - fall_start;
            if (diff < 0) diff += 1000;
            if (diff >= 10) {
                drwfillbox(SET, 1 + y % 200, 200, y, 239, y + 39);
                y = y >= 400 ? 40 : y + 1;
                sdelay(1);
                dos::ftime(&tb);
                fall_start = tb.millitm;
                last_ms = tb.millitm;
            }
        }
        if (now - wall0 >= duration) break;
    }
    const double wall = seconds(CLOCK_MONOTONIC) - wall0;
    f.cpu_share = (seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / wall * 100;
    return f;
}

void print(const char* name, const LoopFigures& f, bool fall)
{
    std::printf("%-28s CPU %5.2f %% of one core, %ld passes, %ld ms steps seen", name, f.cpu_share, f.passes,
                f.ms_seen);
    if (!fall) std::printf(", %ld seen late, longest gap %.2f ms", f.ms_skipped, f.max_gap_ms);
    std::printf("\n");
}

int bench(int argc, char** argv)
{
    const double duration = argc > 1 ? std::atof(argv[1]) : 3.0;
    if (!res640()) {
        std::printf("no display: run under xvfb-run or with SDL_VIDEODRIVER=dummy\n");
        return 2;
    }
    RGB pal[256];
    for (int i = 0; i < 256; ++i)
        pal[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i / 4), static_cast<uint8_t>(63 - i % 64)};
    palset(pal, 0, 255);
    for (int i = 0; i < 16; ++i) drwfillbox(SET, i * 16, i * 40, 0, i * 40 + 39, 479);
    sdelay(2);

    const LoopFigures poll = run_loop(duration, false);
    print("tight poll loop:", poll, false);
    const LoopFigures fall = run_loop(duration, true);
    print("falling-letter loop:", fall, true);

    const int presents = 300;
    const double t0 = seconds(CLOCK_MONOTONIC);
    for (int i = 0; i < presents; ++i) {
        gfx::screen().pixels[0][i % 640] ^= 1;
        gfx::screen().version++;
        plat::backend().present(gfx::screen());
    }
    const double per = (seconds(CLOCK_MONOTONIC) - t0) / presents * 1e6;
    std::printf("%-28s %.0f us per present\n", "present (640x480x8):", per);
    std::printf("goal: tight poll loop <= 5 %% of one core: %s\n", poll.cpu_share <= 5.0 ? "met" : "NOT met");
    videomodeset(TEXT_MODE);
    return 0;
}

} // namespace

int main(int argc, char** argv) { return plat::run_program(bench, argc, argv); }
