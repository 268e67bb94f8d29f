// Runs a program's main inside a test: in a fresh working directory seeded
// with data files, on the headless backend, with the platform's state and
// every program variable reset before and after, and gives back its exit
// code and what it printed.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime.h"

namespace qlxtest {

struct RunOptions {
    // argv[1..]; argv[0] is program_name.
    std::vector<std::string> args;
    std::string program_name = "PROGRAM";
    // Every regular file of this folder is put in the working directory
    // (copied, or symlinked when link_seed is set: only for files the program
    // never writes). Empty: none.
    std::filesystem::path seed_dir;
    bool link_seed = false;
    // Files to copy from seed_dir even when link_seed is set (the ones the
    // program writes, e.g. "high.dat").
    std::vector<std::string> copy_anyway;
    // Small fixtures written into the directory after seeding: name, bytes.
    std::vector<std::pair<std::string, std::string>> files;
    // Called with the directory after the files are written, for what a
    // file cannot say (a FIFO, a link, permissions).
    std::function<void(const std::filesystem::path&)> prepare;
    // Report a run that hit the headless time limit as a test failure.
    bool fail_on_time_limit = true;
};

struct RunResult {
    int exit_code = -1;
    std::string out;           // everything written to standard output
    std::filesystem::path dir; // the working directory, left for inspection
    bool time_limit_hit = false;
    std::string error; // what ended the run abnormally, if anything
};

// Resets the platform to a program's start: screen and modes, sound kit,
// allocator, file locks, DOS runtime (console, keyboard hardware, random
// seed), the timing model, and every program variable (QLX_VAR). Does not
// touch the headless script or clock (see headless::reset); a test that
// sets the clock back calls this too.
void reset_platform();

// Runs main_fn to its exit. The headless script (keys, console input, time
// limit) is what the test set up before the call.
RunResult run_main(plat::ProgramMain main_fn, const RunOptions& options = {});

// A fresh empty directory under the test temporary folder.
std::filesystem::path make_temp_dir(const std::string& stem = "run");

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

} // namespace qlxtest
