// The falling letter under the player's keys: polling, sideways moves, the
// fast fall, the flip and the choice of the wild letter.
#include "game/fall.h"

#include "game/bomb.h"
#include "game/help.h"
#include "game/keyb.h"
#include "game/landing.h"
#include "game/letters.h"
#include "game/state.h"
#include "platform/dos/dos.h"
#include "platform/dos/keycodes.h"
#include "platform/fortify/fortify.h"

namespace qlx {

const int16_t timelimit[10] = {50, 47, 39, 31, 23, 18, 15, 10, 5, 1};

// A level outside the table, a negative one included, gets 1 ms, so the index stays within 0 to 9.
int16_t fall_interval(int16_t level) { return (level >= 0 && level < 10) ? timelimit[level] : 1; }

namespace {

// col and pixelcol must change together, 40 pixels a column: col 5 at pixel 200 becomes col 4 at
// 160. The wait paces the steps while a key is held.
void step_aside(int16_t dx)
{
    pixelcol = static_cast<int16_t>(pixelcol + 40 * dx);
    col = static_cast<int16_t>(col + dx);
    dos::delay(150);
}

} // namespace

// Runs one piece until it lands or Esc is down. Each pass polls the keys, makes at most one player
// move and, once the level's interval has passed, lets the piece fall a pixel.
int move_loop(uint8_t piece)
{
    dos::timeb start{}, timing{};
    dos::ftime(&start);
    int16_t timestart = static_cast<int16_t>(start.millitm);
    dos::flush_typeahead();
    // A bomb brought to rest by its sinking after sideways moves lies in the
    // pit until Down sets it off where it lies; it moves no more.
    bool bomb_resting = false;
    for (;;) {
        dos::ftime(&timing);
        int16_t timeprogress = static_cast<int16_t>(timing.millitm);
        // millitm starts again at 0 every second: with a start at 990, a reading of 10 becomes
        // 1010, a difference of 20.
        if (timeprogress < timestart) timeprogress = static_cast<int16_t>(timeprogress + 1000);

        if (IsKeyReallyPressed(KEY_ESC)) return QUIT;

        if (piece != '[') {
            // Draining the ring keeps it from filling up and keeps old characters from choosing a
            // later wild piece's letter.
            while (ReadNextChar() != 0) {}
        } else {
            int16_t wildch = ReadNextChar();
            if (wildch != 0) {
                wildch = static_cast<int16_t>(dos::toupper(wildch));
                // From here on piece is no longer '[', so later passes only drain the ring and the
                // first letter typed stands.
                if (wildch >= 'A' && wildch <= 'Z') piece = static_cast<uint8_t>(wildch);
            }
        }

        int16_t direction = MOVE_NONE;
        if (IsKeyReallyPressed(KEY_F1)) helpscreen();
        if (IsKeyReallyPressed(KEY_F2)) switchsound();
        if (IsKeyReallyPressed(KEY_F3)) switchmusic();
        // The last key found down wins: Down over Right over Left.
        if (IsKeyReallyPressed(KEY_LEFT) || IsKeyReallyPressed(KEY_PAD_LEFT)) direction = MOVE_LEFT;
        if (IsKeyReallyPressed(KEY_RIGHT) || IsKeyReallyPressed(KEY_PAD_RIGHT)) direction = MOVE_RIGHT;
        if (IsKeyReallyPressed(KEY_DOWN) || IsKeyReallyPressed(KEY_PAD_DOWN)) direction = MOVE_DOWN;

        if (bomb_resting) {
            if (direction == MOVE_DOWN) return drop_bomb(piece);
            continue;
        }

        int tempvar = move_letter(direction, piece);
        if (tempvar == LANDED) return LANDED;

        if (movedhoriz == 1) {
            movedhoriz = 0;
            if (drop_letter2(piece) == LANDED) {
                if (bombflag == 1) {
                    bomb_resting = true;
                    continue;
                }
                return LANDED;
            }
        }

        int16_t timediff = static_cast<int16_t>(timeprogress - timestart);
        int16_t timelevel = fall_interval(playerlevel);
        if (timediff < timelevel || bombflag == 1) {
            // Nothing falls before the interval has passed; the bomb never
            // falls by itself.
            dos::idle_until(&start, bombflag == 1 ? -1 : timelevel);
            continue;
        }

        if (IsKeyReallyPressed(KEY_ENTER)) {
            piece = flipletter(piece);
            // A landing must end the loop at once: place_piece has already moved the position back
            // to the top, so another step would move the next piece.
            if (drop_letter3(piece) == LANDED) return LANDED;
            if (drop_letter3(piece) == LANDED) return LANDED;
        }
        if (drop_letter(piece) == LANDED) return LANDED;
        dos::ftime(&start);
        timestart = static_cast<int16_t>(start.millitm);
    }
}

int move_letter(int16_t direction, uint8_t piece)
{
    int16_t tempcol = col;
    int16_t temppixelcol = pixelcol;

    if (bombflag == 1 && direction == MOVE_DOWN) return drop_bomb(piece);

    if (direction == MOVE_LEFT) {
        // col and row count from 1, pit from 0, so the left neighbour is col - 2. An aligned piece
        // also needs the cell below that one free, as it sinks two pixels right after the move.
        if (col > 1 && aligned() && pit[col - 2][row - 1] == 0 && pit[col - 2][row] == 0) step_aside(-1);
        if (col > 1 && !aligned() && pit[col - 2][row] == 0) step_aside(-1);
    } else if (direction == MOVE_RIGHT) {
        if (col < 10 && aligned() && pit[col][row - 1] == 0 && pit[col][row] == 0) step_aside(1);
        if (col < 10 && !aligned() && pit[col][row] == 0) step_aside(1);
    } else if (direction == MOVE_DOWN) {
        int landed = drop_letter3(piece);
        // Every 16th fast step earns a point, and the step that lands counts too.
        if (++downs == 16) {
            playerscore += 1;
            downs = 0;
        }
        // This must come before the column test below: landing sets col to 5, which could pass for
        // a sideways move.
        if (landed == LANDED) return LANDED;
    } else {
        return 0;
    }

    if (col != tempcol) {
        movedhoriz = 1;
        spriteput(SET, 15, temppixelcol, pixelrow, boxbackground);
        spritegap(15, pixelcol, pixelrow, boxdata[piece - 65], boxbackground);
        Fortify_CheckAllMemory();
    }
    return 0;
}

} // namespace qlx
