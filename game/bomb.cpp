// The bomb: its drop, the blast of the 3 x 3 cells around it, and the
// explosion frames read one by one from explo.dat.
#include "game/bomb.h"

#include <cstdio>

#include "game/fall.h"
#include "game/landing.h"
#include "game/state.h"
#include "game/vatint.h"
#include "platform/dos/dos.h"
#include "platform/dos/files.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "platform/program_variables.h"
#include "platform/sound/sound.h"

namespace qlx {

QLX_VAR(int32_t[25], filepos, {});

namespace {

constexpr uint8_t BOMB = '\\';
constexpr uint8_t BLASTED = 32;
constexpr int FRAMES_ACROSS = 5;

void blows(int y) { drwstring(SET, 15, 0, "this blows", 0, y); }

bool frame_is_cell_sized(const RasterBlock* block)
{
    return block[0] == 39 && block[1] == 0 && block[2] == 39 && block[3] == 0;
}

void draw_cell(int16_t c, int16_t r, uint8_t value)
{
    const RasterBlock* image = crusherbackground2;
    if (value >= 'A' && value <= BOMB) image = boxdata[value - 'A'];
    blkput(SET, 40 * c, 40 * r, image);
}

// The bomb either hangs in the air (it falls only with Down) or already lies
// in its cell, having come to rest through the small falls that follow the
// sideways moves; then it explodes where it lies.
bool bomb_lies_in_its_cell() { return aligned() && pit[col - 1][row - 1] == BOMB; }

} // namespace

void loadexplodefile()
{
    filepos[0] = 0;
    for (int k = 1; k < 25; ++k) filepos[k] = 1604L * k;
}

void explodeselect(int16_t pickc, int16_t pickr, int16_t x, int16_t y)
{
    int frame = FRAMES_ACROSS * pickr + pickc;
    if (frame < 0 || frame > 24) return;

    std::FILE* in = dos::open_read("explo.dat");
    if (in == nullptr) {
        blows(400);
        return; // no frame for this cell
    }
    if (std::fseek(in, filepos[frame], SEEK_SET) != 0) blows(400);
    if (std::ftell(in) != filepos[frame]) blows(460);

    Fortify_CheckAllMemory();
    // A short read leaves the rest of the previous frame in tempbox, which
    // is drawn all the same: how much was read does not matter.
    const size_t got = std::fread(tempbox, 1, CELL_BLOCK, in);
    (void)got;
    if (frame_is_cell_sized(tempbox)) blkput(SET, x, y, tempbox);
    Fortify_CheckAllMemory();
    std::fclose(in);
}

int drop_bomb(uint8_t piece)
{
    int16_t rowstart, rowend, colstart, colend;
    int tempvar = 0;

    if (!bomb_lies_in_its_cell()) {
        while (tempvar != LANDED) tempvar = drop_letter3(piece);
    }

    rowstart = row - 1 < 1 ? 1 : row - 1;
    rowend = row + 1 > 10 ? 10 : row + 1;
    colstart = col - 1 < 1 ? 1 : col - 1;
    colend = col + 1 > 10 ? 10 : col + 1;

    // Rows 1 and 2 are cleared with the look of their cell at the pit's left
    // edge; when the blast covers that cell, with the cell at the right edge,
    // which a blast reaching the left edge cannot reach.
    int16_t edgex = colstart == 1 ? 400 : 40;

    for (int16_t r = rowstart; r <= rowend; ++r) {
        for (int16_t c = colstart; c <= colend; ++c) {
            explodeselect(c - colstart, r - rowstart, 40 * c, 40 * r);
            pit[c - 1][r - 1] = BLASTED;
        }
    }

    if (nsound == 0) PlaySound(bombsound, soundlength[1], v_plain);

    Fortify_CheckAllMemory();
    dos::delay(500);

    for (int16_t r = rowstart; r <= rowend; ++r) {
        for (int16_t c = colstart; c <= colend; ++c) {
            if (r <= 2) {
                blkget(edgex, 40 * r, edgex + 39, 40 * r + 39, crusherbackground);
                blkput(SET, 40 * c, 40 * r, crusherbackground);
            } else {
                blkput(SET, 40 * c, 40 * r, crusherbackground2);
            }
            pit[c - 1][r - 1] = 0;
        }
    }

    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) newpit[i][j] = pit[i][j];

    // Letters above the blast come down by the number of blasted rows.
    int16_t n = rowend - rowstart + 1;
    for (int16_t c = colstart; c <= colend; ++c) {
        for (int16_t s = rowstart - 1; s >= 2; --s) {
            newpit[c - 1][s + n - 1] = newpit[c - 1][s - 1];
            newpit[c - 1][s - 1] = 0;
        }
    }

    for (int16_t i = 0; i < 10; ++i) {
        for (int16_t j = 0; j < 10; ++j) {
            if (newpit[i][j] != pit[i][j]) {
                pit[i][j] = newpit[i][j];
                draw_cell(i + 1, j + 1, pit[i][j]);
            }
        }
    }

    bombflag = 0;
    startbonus = dos::time(nullptr);
    row = 1;
    col = 5;
    return LANDED;
}

} // namespace qlx
