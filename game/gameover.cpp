// The end of a game whose pit is full.
#include "game/gameover.h"

#include "game/keyb.h"
#include "game/qlxh.h"
#include "game/state.h"
#include "game/vatint.h"
#include "platform/dos/dos.h"
#include "platform/gfx/gfx.h"
#include "platform/sound/sound.h"

namespace qlx {

namespace {

void read_key()
{
    if (dos::getch() == 0) dos::getch();
}

} // namespace

void lose_game()
{
    UnSetGameKeys();
    pcxput(SET, 40, 150, "gameover.pic");
    if (soundcard == 1) MidiCommand(v_stop);
    if (nsound == 0)
        qlxwavplay2("youlost.dat");
    else
        dos::printf("You lost, sucker!!!!!!!!");

    // Keys pressed during the last fall do not count: a fresh one is needed.
    // A key without a character comes as 0 and its scan code, both read
    // here so that the scan code does not reach the name entry.
    while (dos::kbhit()) read_key();
    read_key();

    processhighscorelist(playerscore, playerwords, playerlevel);
    videomodeset(vmode);
    if (soundcard == 1) {
        SBCleanUp();
        DropDeadVarmint();
    }
    dos::exit(3);
}

} // namespace qlx
