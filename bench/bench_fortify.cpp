// Cost of a heap check with as many blocks as the game program holds
// (the board tables and their columns, the letter images, the word lists,
// the effects), and of the block-size lookup the graphics kit makes per draw.
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/fortify/fortify.h"

#include "bench/measure.h"

int main()
{
    std::vector<void*> blocks;
    for (int i = 0; i < 2; ++i) { // pit and newpit
        blocks.push_back(Fortify_malloc(10 * sizeof(void*)));
        for (int c = 0; c < 10; ++c) blocks.push_back(Fortify_malloc(10));
    }
    blocks.push_back(Fortify_malloc(28 * sizeof(void*))); // letter images
    for (int i = 0; i < 28; ++i) blocks.push_back(Fortify_malloc(1604));
    for (int i = 0; i < 26; ++i) blocks.push_back(Fortify_malloc(350 * 5)); // word lists
    for (int i = 0; i < 8; ++i) blocks.push_back(Fortify_malloc(40000));    // effects, music
    std::printf("%zu blocks, %zu bytes\n", fortify::live_blocks(), fortify::live_bytes());

    volatile int sink = 0;
    measure("Fortify_CheckAllMemory", 100000, [&] { sink = sink + Fortify_CheckAllMemory(); });
    measure("fortify::bytes_after (a letter image)", 1000000,
            [&] { sink = sink + static_cast<int>(fortify::bytes_after(blocks[30]) & 1); });
    fortify::release_all();
    return sink;
}
