// The board a benchmark plays on, built in memory: pit, letter images from
// the test fixture's letter file, the empty-cell tiles and an empty
// dictionary table, all through the memory-debugging allocator.
#pragma once

#include <cstring>

#include "game/dictionary.h"
#include "game/state.h"
#include "platform/fortify/fortify.h"
#include "tests/play/game_fixture.h"

inline void board_in_memory()
{
    using namespace qlx;
    pit = strarrayalloc(10, 10);
    newpit = strarrayalloc(10, 10);
    boxdata = rastalloc(28, CELL_BLOCK);
    auto letters = game_fixture::letter_file();
    for (int i = 0; i < 28; ++i) std::memcpy(boxdata[i], letters.data() + i * CELL_BLOCK, CELL_BLOCK);
    boxbackground = static_cast<RasterBlock*>(Fortify_malloc(CELL_BLOCK));
    crusherbackground2 = static_cast<RasterBlock*>(Fortify_malloc(CELL_BLOCK));
    std::memcpy(crusherbackground2, boxdata[0], CELL_BLOCK);
    worddata = static_cast<dictionary*>(Fortify_malloc(26 * sizeof(dictionary)));
    std::memset(worddata, 0, 26 * sizeof(dictionary));
}
