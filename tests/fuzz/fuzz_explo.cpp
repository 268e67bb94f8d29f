// The explosion file explo.dat, read frame by frame while a blast is drawn.
#include "tests/fuzz/fuzz_support.h"

#include "game/bomb.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "platform/fortify/fortify.h"

// Runs nine explodeselect calls on the input as explo.dat, then aborts if the heap check reports
// anything, even when a fatal exit cut the blast short.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enter_work_dir();
    fuzz::write_file("explo.dat", data, size);
    qlxtest::reset_platform();
    fuzz::run([] {
        qlx::tempbox = static_cast<RasterBlock*>(Fortify_malloc(qlx::CELL_BLOCK));
        qlx::loadexplodefile();
        // Positions step by 40 from 40: c = 2, r = 0 passes 120 and 40.
        for (int16_t r = 0; r < 3; ++r)
            for (int16_t c = 0; c < 3; ++c)
                qlx::explodeselect(c, r, static_cast<int16_t>(40 * (c + 1)), static_cast<int16_t>(40 * (r + 1)));
    });
    if (Fortify_CheckAllMemory() != 0) std::abort();
    qlxtest::reset_platform();
    return 0;
}
