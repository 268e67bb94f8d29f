// The program-wide state of the game and the allocation of block tables.
#include "game/state.h"

#include <cstring>

#include "game/startup.h"
#include "platform/dos/dos.h"
#include "platform/fortify/fortify.h"
#include "platform/program_variables.h"

namespace qlx {

// Defines the variables the game's routines share and builds tables of separately allocated
// blocks. The block pointers start as null and must be filled by the start-up before a turn uses
// them. strarrayalloc and rastalloc both go through blockalloc and differ only in zeroing; a
// failed allocation ends the program through getout, so callers get a complete table.
QLX_VAR(uint8_t**, pit, nullptr);
QLX_VAR(uint8_t**, newpit, nullptr);

QLX_VAR(int16_t, col, 0);
QLX_VAR(int16_t, row, 0);
QLX_VAR(int16_t, pixelcol, 0);
QLX_VAR(int16_t, pixelrow, 0);
QLX_VAR(int16_t, movedhoriz, 0);

QLX_VAR(uint8_t, chnext, 0);
// event_cycle sets this or bombflag when it replaces ch. While either is 1, updatetimebonus shows
// chnext, not a wild letter, when the countdown reaches zero.
QLX_VAR(int16_t, wildflag, 0);
QLX_VAR(int16_t, bombflag, 0);
QLX_VAR(int32_t, startbonus, 0);
QLX_VAR(int32_t, endbonus, 0);
QLX_VAR(int16_t, bonussetting, 0);
QLX_VAR(int16_t, totdowns, 0);
QLX_VAR(int16_t, downs, 0);
QLX_VAR(int16_t, rowdown, 0);

QLX_VAR(uint32_t, playerscore, 0);
QLX_VAR(int16_t, playerwords, 0);
QLX_VAR(int16_t, playerlevel, 0);

QLX_VAR(int16_t, nsound, 0);
QLX_VAR(int16_t, nmusic, 0);
QLX_VAR(int16_t, soundcard, 1);

QLX_VAR(RasterBlock**, boxdata, nullptr);
QLX_VAR(RasterBlock*, boxbackground, nullptr);
QLX_VAR(RasterBlock*, crusherbackground2, nullptr);
QLX_VAR(RasterBlock*, crusherbackground, nullptr);
QLX_VAR(RasterBlock*, tempbox, nullptr);
QLX_VAR(RasterBlock*, movebackground1, nullptr);
QLX_VAR(RasterBlock*, movebackground2, nullptr);

QLX_VAR(RGB[256], pcxpal, {});
QLX_VAR(int16_t, vmode, 0);

namespace {

// The table of pointers, then each block in turn, checking the heap after
// every block. A failed block ends the start-up the same way as a failed table.
uint8_t** blockalloc(int16_t numblocks, int16_t lenblocks, bool zeroed)
{
    // Negative sizes count as 0, and a size of 0 still allocates one element: malloc of 0 bytes
    // may return null, which would be taken for a full heap.
    if (numblocks < 0) numblocks = 0;
    if (lenblocks < 0) lenblocks = 0;
    auto** table = static_cast<uint8_t**>(Fortify_malloc(sizeof(uint8_t*) * (numblocks > 0 ? numblocks : 1)));
    if (table == nullptr) getout(3, "crappy malloc error 1");
    for (int i = 0; i < numblocks; ++i) {
        table[i] = static_cast<uint8_t*>(Fortify_malloc(lenblocks > 0 ? lenblocks : 1));
        if (table[i] == nullptr) getout(3, "crappy malloc error 2");
        if (zeroed) std::memset(table[i], 0, static_cast<size_t>(lenblocks));
        Fortify_CheckAllMemory();
    }
    return table;
}

} // namespace

uint8_t** strarrayalloc(int16_t numblocks, int16_t lenblocks) { return blockalloc(numblocks, lenblocks, true); }

uint8_t** rastalloc(int16_t numblocks, int16_t lenblocks) { return blockalloc(numblocks, lenblocks, false); }

// The mode is set before the text is written, since a mode change normally clears the screen. The
// key is only polled for, not read.
void getout(int16_t mode, const char* str)
{
    videomodeset(mode);
    dos::puts(str);
    dos::printf("\nPress a key to end.");
    while (!dos::kbhit()) {}
    shutdown_for_exit();
    dos::exit(1);
}

} // namespace qlx
