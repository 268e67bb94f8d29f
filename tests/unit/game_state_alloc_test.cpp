// The block tables of the game state and the fatal exit of the start-up.
#include <gtest/gtest.h>

#include <set>

#include "backend/headless/headless.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "platform/fortify/fortify.h"
#include "tests/support/program_runner.h"

namespace {

using namespace qlx;

// getout must not return: the function has no return statement of its own.
int getout_main(int, char**) { getout(3, "crappy malloc error 1"); }

int alloc_fails_main(int, char**)
{
    // The table of pointers is allocation 1 and the column blocks follow, so number 4 fails with
    // two blocks already made.
    fortify::fail_allocation_number(4); // the third block of the table
    pit = strarrayalloc(10, 10);
    return 0;
}

TEST(GameStateAlloc, PitBlocksAreSeparateAndZeroed)
{
    qlxtest::reset_platform();
    size_t before = fortify::live_blocks();
    uint8_t** p = strarrayalloc(10, 10);
    // One table of pointers plus ten column blocks.
    EXPECT_EQ(fortify::live_blocks() - before, 11u);
    std::set<uint8_t*> blocks;
    for (int c = 0; c < 10; ++c) {
        blocks.insert(p[c]);
        for (int r = 0; r < 10; ++r) EXPECT_EQ(p[c][r], 0) << c << "," << r;
    }
    // The set drops duplicates, so ten entries mean that no two columns share a block.
    EXPECT_EQ(blocks.size(), 10u);
    uint8_t** b = rastalloc(28, CELL_BLOCK);
    EXPECT_EQ(fortify::live_bytes() >= 28u * CELL_BLOCK, true);
    // Were the last block any shorter, this write would land past its end, where the heap check
    // below looks.
    b[27][CELL_BLOCK - 1] = 1; // every block is its full size
    EXPECT_EQ(Fortify_CheckAllMemory(), 0);
    qlxtest::reset_platform();
}

TEST(GameStateAlloc, GetoutEndsWithCode1WithOrWithoutAWaitingKey)
{
    // Code and text must be the same in both passes, so the exit may not depend on a key ever
    // coming.
    for (bool key_waiting : {true, false}) {
        SCOPED_TRACE(key_waiting);
        headless::reset();
        if (key_waiting) headless::console_input("x");
        auto r = qlxtest::run_main(getout_main);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "crappy malloc error 1\n\nPress a key to end.");
    }
}

TEST(GameStateAlloc, FailedBlockEndsLikeAFailedTable)
{
    headless::reset();
    auto r = qlxtest::run_main(alloc_fails_main);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "crappy malloc error 2\n\nPress a key to end.");
}

} // namespace
