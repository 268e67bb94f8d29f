// The whole state of one game: program-wide variables shared by every
// routine of the game program, with the allocation routines that build the
// pit and the letter image table.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

namespace qlx {

// The pit, column first: pit[c][r], both from 0, row 0 at the top.
extern uint8_t** pit;
extern uint8_t** newpit;

// The falling letter.
extern int16_t col, row;           // 1..10
extern int16_t pixelcol, pixelrow; // top-left corner on screen
extern int16_t movedhoriz;

// Turn and event state.
extern uint8_t chnext;
extern int16_t wildflag;
extern int16_t bombflag;
extern int32_t startbonus;
extern int32_t endbonus;
extern int16_t bonussetting;
extern int16_t totdowns;
extern int16_t downs;
extern int16_t rowdown;

// Score.
extern uint32_t playerscore;
extern int16_t playerwords;
extern int16_t playerlevel;

// Sound switches: 1 = off.
extern int16_t nsound;
extern int16_t nmusic;
extern int16_t soundcard;

// Screen blocks (RasterBlock layout).
constexpr int CELL_BLOCK = 1604; // a 40 x 40 block
extern RasterBlock** boxdata;    // 28 letter images
extern RasterBlock* boxbackground;
extern RasterBlock* crusherbackground2;
extern RasterBlock* crusherbackground;
extern RasterBlock* tempbox;
extern RasterBlock* movebackground1; // 48124 bytes
extern RasterBlock* movebackground2; // 64164 bytes

extern RGB pcxpal[256];
extern int16_t vmode;

// Allocation of a table of blocks through the memory-debugging allocator.
uint8_t** strarrayalloc(int16_t numblocks, int16_t lenblocks); // blocks zeroed
uint8_t** rastalloc(int16_t numblocks, int16_t lenblocks);     // blocks not zeroed
// Fatal start-up exit: mode, message, "Press a key to end.", exit code 1.
[[noreturn]] void getout(int16_t vmode, const char* str);
} // namespace qlx
