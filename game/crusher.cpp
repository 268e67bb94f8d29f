// The question shown for an offered event, and the crusher that presses the
// whole pit down by one row.
#include "game/crusher.h"

#include <cstdint>

#include "game/keyb.h"
#include "game/state.h"
#include "game/vatint.h"
#include "platform/dos/dos.h"
#include "platform/dos/keycodes.h"
#include "platform/gfx/gfx.h"
#include "platform/sound/sound.h"

namespace qlx {

namespace {

bool down_held() { return IsKeyReallyPressed(KEY_DOWN) || IsKeyReallyPressed(KEY_PAD_DOWN); }

void paint_row(int y, const RasterBlock* block)
{
    for (int x = 40; x <= 400; x += 40) blkput(SET, x, y, block);
}

bool row_holds_letter(int16_t r)
{
    for (int c = 0; c < 10; ++c)
        if (pit[c][r] != 0) return true;
    return false;
}

} // namespace

int askabort(const char* msgpcxfile)
{
    int answer = 0;

    dos::flush_typeahead();
    while (ReadNextChar() != 0) {}
    // A Down still held from the last fast fall is not an answer.
    while (down_held()) {}

    pcxput(SET, 40, 40, msgpcxfile);

    while (answer == 0) {
        if (down_held()) answer = 1;
        if (IsKeyReallyPressed(KEY_ENTER)) answer = -1;
    }
    return answer;
}

void crusher()
{
    int16_t abortit, nomorerow, nomorepixelrow;

    blkget(40, 40, 79, 79, crusherbackground);
    abortit = static_cast<int16_t>(askabort("crushqu.pic"));

    if (abortit == 1) {
        pcxput(SET, 40, 40, "crusher.pic");
        dos::delay(150);
        if (nsound == 0) PlaySound(crushitsound, soundlength[2], v_plain);
        dos::delay(500);

        blkget(40, 120, 440, 239, movebackground1);
        blkget(40, 240, 440, 399, movebackground2);

        // Rows 1 and 2 never hold a letter, so the search ends there at the latest.
        nomorerow = 9;
        while (nomorerow > 0 && row_holds_letter(nomorerow)) --nomorerow;
        nomorepixelrow = 40 * nomorerow + 40;

        paint_row(40, crusherbackground);
        pcxput(SET, 40, nomorepixelrow, "crusher.pic");
        dos::delay(500);
        if (nsound == 0) PlaySound(crushedsound, soundlength[3], v_plain);

        for (int16_t rowc = 9; rowc >= 1; --rowc)
            for (int16_t colc = 0; colc < 10; ++colc) pit[colc][rowc] = pit[colc][rowc - 1];
        for (int16_t colc = 0; colc < 10; ++colc) pit[colc][0] = 0;

        // With the bottom row empty, the row below the crusher lies under
        // the pit, where the play screen shows its own labels: the crusher
        // is not drawn there and nothing is painted over them.
        bool below_pit = nomorepixelrow + 40 > 400;
        paint_row(nomorepixelrow, crusherbackground2);
        if (!below_pit) pcxput(SET, 40, nomorepixelrow + 40, "crusher.pic");
        blkput(SET, 40, 160, movebackground1);
        blkput(SET, 40, 280, movebackground2);
        if (!below_pit) paint_row(nomorepixelrow + 40, crusherbackground2);
    }

    paint_row(40, crusherbackground);
    startbonus = dos::time(nullptr);
}

} // namespace qlx
