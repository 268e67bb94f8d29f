// The letter file LET3D.DAT read into the letter images.
#include "tests/fuzz/fuzz_support.h"

#include "game/qlxplay.h"
#include "game/state.h"
#include "game/video.h"
#include "platform/fortify/fortify.h"

// Loads the input into a newly allocated boxdata, then aborts if the heap check reports anything,
// which is also reached when the loader ends the program early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enter_work_dir();
    fuzz::write_file("LET3D.DAT", data, size);
    qlxtest::reset_platform();
    fuzz::run([] {
        qlx::boxdata = qlx::rastalloc(28, qlx::CELL_BLOCK);
        qlx::loadletters();
    });
    if (Fortify_CheckAllMemory() != 0) std::abort();
    qlxtest::reset_platform();
    return 0;
}
