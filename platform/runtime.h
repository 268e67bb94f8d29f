// Running a program written against the DOS stand-ins: dos::exit ends it by
// throwing ProgramExit, which run_program catches after tearing down what the
// program left running (sound, terminal state, allocator).
#pragma once

#include <functional>

namespace plat {

struct ProgramExit {
    int code;
};

using ProgramMain = int (*)(int argc, char** argv);

// Runs main_fn to its end and returns its exit code. A termination signal
// (SIGTERM, SIGHUP, SIGINT) ends it at its next poll or wait, torn down as
// always, with exit code 128 + the signal's number (platform/end_signal.h).
int run_program(ProgramMain main_fn, int argc, char** argv);

// Called once when the running program ends, however it ends (registered by
// the kits that need tearing down; cleared after each run).
void at_program_end(std::function<void()> fn);

// This program ends the run on its text (the credits, a fatal error): when
// text shows in the window, the window stays after the program has ended,
// until a key is pressed, the window is closed (exit code 0, as always) or
// 30 s have passed. On a terminal the text stays there anyway: nothing
// waits.
void keep_text_screen();

} // namespace plat
