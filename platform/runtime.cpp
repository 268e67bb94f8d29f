#include "platform/runtime.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/dos/dos.h"
#include "platform/end_signal.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "platform/replay/replay.h"
#include "platform/timing.h"

namespace plat {

namespace {

constexpr uint64_t TEXT_HOLD_US = 30'000'000;
constexpr unsigned TEXT_HOLD_STEP_MS = 10;

bool keep_text = false;

std::vector<std::function<void()>>& end_hooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

// The window with the program's last text, until a new key, the window's
// close or the time is up; the close's exit code replaces the program's.
void hold_text_screen(int& code)
{
    if (!gfx::text_window_up()) return;
    Backend& b = backend();
    dos::flush_typeahead(); // keys typed before the text was there do not count
    const uint64_t end = b.now_us() + TEXT_HOLD_US;
    try {
        while (!dos::kbhit() && b.now_us() < end && end_signal() == 0) wait_ms(TEXT_HOLD_STEP_MS);
    } catch (const ProgramExit& e) {
        code = e.code;
    }
}

// Tears down what the program left running, latest registration first. A
// hook that fails does not keep the others from running. With code (the
// program ended by itself, not by a fault), its text may be held first.
void end_program(int* code)
{
    std::vector<std::function<void()>> hooks;
    hooks.swap(end_hooks());
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
        }
    }
    const auto finish = [] {
        dos::normvideo();
        backend().text_restore();
        fortify::release_all();
        reset_timing();
    };
    const bool hold = keep_text && code != nullptr;
    keep_text = false;
    try {
        if (hold) hold_text_screen(*code);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// With its text screens in the window (a desktop launch), a program shows
// its window from its first moment: its text screen, black until it writes,
// stands through whatever it does before it draws (loading, the sound
// set-up, the text-mode waits), so the run never leaves the player without
// a window for longer than the switch between two programs, and the keys
// typed meanwhile come to the game. On a terminal the window comes up, as
// before, with the first graphics mode.
void show_window_at_start()
{
    if (gfx::text_in_window() && gfx::show_text_window()) present_at_once();
}

// A recording asked for that cannot be played: why, on standard error,
// and where the programs show their messages (from the desktop, in the
// window until a key, its close or 30 s). Nothing of the program runs.
int refuse_run(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    if (!gfx::text_in_window()) return 1;
    int code = 1;
    catch_end_signals();
    show_window_at_start();
    dos::puts(why.c_str());
    keep_text = true;
    program_ending();
    end_program(&code);
    release_end_signals();
    return code;
}

} // namespace

void keep_text_screen() { keep_text = true; }

void at_program_end(std::function<void()> fn)
{
    if (fn) end_hooks().push_back(std::move(fn));
}

int run_program(ProgramMain main_fn, int argc, char** argv)
{
    keep_text = false; // asked for by this run only
    // Recorded or played back when asked (platform/replay/replay.h).
    replay::Run run(argc, argv);
    if (run.refused()) return refuse_run(run.refusal());
    catch_end_signals();
    int code = 0;
    try {
        show_window_at_start();
        code = main_fn(run.argc(), run.argv());
    } catch (const ProgramExit& e) {
        code = e.code;
    } catch (...) {
        program_ending();
        end_program(nullptr);
        release_end_signals();
        throw;
    }
    run.ended(code);
    program_ending();
    end_program(&code);
    // Asked to end, also while it was ending by itself: the caller (the
    // driving script) learns that the run was stopped.
    if (end_signal() != 0) code = 128 + end_signal();
    code = run.finish(code);
    release_end_signals();
    return code;
}

} // namespace plat
