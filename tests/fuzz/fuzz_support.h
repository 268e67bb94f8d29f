// Shared by the fuzz targets: each input is written as a file into a private
// working folder and handed to the loader that reads that file. A loader that
// ends the program (a fatal message) ends only that input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/runtime.h"
#include "tests/support/program_runner.h"

namespace fuzz {

inline void enter_work_dir()
{
    static bool done = false;
    if (done) return;
    char dir[] = "/tmp/qlx-fuzz-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
    done = true;
}

inline void write_file(const char* name, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// Runs fn as a program would run it: a dos::exit inside ends the input.
template <typename Fn>
void run(Fn fn)
{
    try {
        fn();
    } catch (const plat::ProgramExit&) {
    }
}

} // namespace fuzz
