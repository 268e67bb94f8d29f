// Word detection around a cell of the pit: the words of its row read from
// left to right and of its column read downwards are credited and removed in
// a working copy, which is then written back, redrawing the changed cells.
#include "game/words.h"

#include "game/dictionary.h"
#include "game/state.h"
#include "game/vatint.h"

namespace qlx {

namespace {

// Cell (c, r), both from 1, of the pit as it stood when the search began.
char lowercell(int c, int r) { return static_cast<char>(pit[c - 1][r - 1] + 32); }

int16_t check_run(int c, int r, int dc, int dr, int length)
{
    char chkword[5] = {};
    for (int i = 0; i < length; ++i) chkword[i] = lowercell(c + dc * i, r + dr * i);
    return check_word(chkword);
}

// Takes a horizontal word out of newpit: each of its columns drops by one
// row above it, and row 2 of the column ends empty. Row 1 is left alone.
void remove_horizontal(int s, int length)
{
    for (int k = s; k < s + length; ++k) {
        uint8_t* column = newpit[k - 1];
        column[row - 1] = 0;
        for (int r = row - 1; r >= 2; --r) {
            column[r] = column[r - 1];
            column[r - 1] = 0;
        }
    }
}

void clear_vertical(int length)
{
    for (int r = row; r < row + length; ++r) newpit[col - 1][r - 1] = 0;
}

const RasterBlock* celltile(uint8_t cell)
{
    if (cell >= 'A' && cell <= '\\') return boxdata[cell - 65];
    return crusherbackground2;
}

} // namespace

int16_t check_horiz()
{
    int16_t wordfound = 0;

    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r) newpit[c][r] = pit[c][r];

    for (int s = col - 3; s <= col; ++s) {
        if (s <= 0) continue;
        if (s + 3 <= 10 && check_run(s, row, 1, 0, 4) == 1) {
            wordfound = 1;
            rowdown = row;
            remove_horizontal(s, 4);
        }
        if (s + 2 <= 10 && check_run(s, row, 1, 0, 3) == 1) {
            wordfound = 1;
            rowdown = row;
            remove_horizontal(s, 3);
        }
    }

    if (row <= 7 && check_run(col, row, 0, 1, 4) == 1) {
        wordfound = 1;
        clear_vertical(4);
    }
    if (row <= 8 && check_run(col, row, 0, 1, 3) == 1) {
        wordfound = 1;
        clear_vertical(3);
    }

    if (wordfound == 1 && nsound == 0) PlaySound(wheesound, soundlength[4], v_plain);

    for (int c = 0; c < 10; ++c) {
        for (int r = 0; r < 10; ++r) {
            if (newpit[c][r] == pit[c][r]) continue;
            pit[c][r] = newpit[c][r];
            blkput(SET, 40 * (c + 1), 40 * (r + 1), celltile(pit[c][r]));
        }
    }
    return 0;
}

} // namespace qlx
