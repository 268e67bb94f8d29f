// The piece's fall by pixels, its landing and what follows it: the game-over
// test, the wild letter's letter, the click, the word check and the re-check
// of a row into which letters dropped.
#include "game/landing.h"

#include "game/fall.h"
#include "game/gameover.h"
#include "game/letters.h"
#include "game/state.h"
#include "game/status.h"
#include "game/vatint.h"
#include "game/words.h"
#include "platform/dos/dos.h"
#include "platform/fortify/fortify.h"

namespace qlx {

bool aligned() { return pixelrow % 40 == 0; }

namespace {

// Whether the piece already lies on the bottom or on a letter: a bomb that
// came to rest through its sinking. It lands where it is instead of falling
// into the cell below it.
bool resting() { return pixelrow >= 400 || (aligned() && row >= 1 && row <= 9 && pit[col - 1][row] != 0); }

int fall(uint8_t ch, int pixels)
{
    // Already stored and drawn where it lies: nothing more to do.
    if (resting() && pit[col - 1][row - 1] == ch) return LANDED;
    spriteput(SET, 15, pixelcol, pixelrow, boxbackground);
    if (resting()) {
        place_piece(ch);
        return LANDED;
    }
    for (int i = 0; i < pixels; ++i) {
        ++pixelrow;
        if (aligned()) ++row;
        if (pixelrow >= 400) {
            place_piece(ch);
            return LANDED;
        }
        if (++totdowns > 10) totdowns = 1;
        if (aligned() && pit[col - 1][row] != 0) {
            place_piece(ch);
            return LANDED;
        }
    }
    spritegap(15, pixelcol, pixelrow, boxdata[ch - 65], boxbackground);
    sdelay(1);
    updatetimebonus();
    return 0;
}

} // namespace

int drop_letter(uint8_t ch) { return fall(ch, 1); }
int drop_letter2(uint8_t ch) { return fall(ch, 2); }
int drop_letter3(uint8_t ch) { return fall(ch, 8); }

void place_piece(uint8_t ch)
{
    if (row <= 2 && bombflag != 1) lose_game();
    if (wildflag == 1 && ch == '[') ch = choose_letter();
    pit[col - 1][row - 1] = ch;
    blkput(SET, pixelcol, pixelrow, boxdata[ch - 65]);
    if (nsound == 0) PlaySound(clicksound, soundlength[0], v_plain);
    Fortify_CheckAllMemory();
    if (bombflag != 1) check_horiz();
    if (rowdown != 0 && bombflag != 1) {
        row = rowdown;
        for (col = static_cast<int16_t>(col - 4 > 1 ? col - 4 : 1); col <= 7; ++col)
            if (pit[col - 1][row - 1] != 0) check_horiz();
        rowdown = 0;
    }
    if (bombflag != 1) {
        col = 5;
        row = 1;
        pixelrow = 40;
        pixelcol = 200;
    }
    if (wildflag == 1) {
        startbonus = static_cast<int32_t>(dos::time(nullptr));
        wildflag = 0;
    }
}

} // namespace qlx
