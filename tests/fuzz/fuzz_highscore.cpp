// The high-score file: whatever it held, a new entry saves a 190-byte file
// that reads back to the same table.
#include "tests/fuzz/fuzz_support.h"

#include <cstring>
#include <filesystem>

#include "game/qlxh.h"
#include "game/qlxplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enter_work_dir();
    fuzz::write_file("high.dat", data, size);
    qlxtest::reset_platform();
    fuzz::run([] {
        qlx::loadhighscorelist();
        qlx::changehighscorelist("FUZZER", 123456, 12, 1);
        qlx::savehighscorelist();
    });
    if (std::filesystem::file_size("high.dat") != 190) std::abort();
    uint32_t saved[10];
    std::memcpy(saved, qlx::scores, sizeof saved);
    fuzz::run([] { qlx::loadhighscorelist(); });
    if (std::memcmp(saved, qlx::scores, sizeof saved) != 0) std::abort();
    qlxtest::reset_platform();
    return 0;
}
