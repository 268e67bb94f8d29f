// The help screen, the sound and music switches and the change of the pit's
// background pattern.
#include "game/help.h"

#include <cstdio>

#include "game/keyb.h"
#include "game/state.h"
#include "platform/dos/dos.h"
#include "platform/dos/keycodes.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "platform/program_variables.h"
#include "platform/sound/sound.h"

namespace qlx {

QLX_VAR(int16_t, patternrotation, 1);

namespace {

constexpr char SAVED_SCREEN[] = "temp.swp";

} // namespace

void helpscreen()
{
    // The screen goes to temp.swp and comes back from it. Should the file not
    // be writable, an older temp.swp must not be drawn in its place: the
    // screen is then kept in memory instead (in the allocator's heap, like
    // every block), as long as the help screen shows.
    RasterBlock* kept = nullptr;
    const bool saved = pcxmake(0, 0, 639, 479, SAVED_SCREEN) == PCX_OK;
    if (!saved) {
        kept = static_cast<RasterBlock*>(Fortify_malloc(blksize(gfx::SCREEN_W, gfx::SCREEN_H)));
        if (kept != nullptr) blkget(0, 0, 639, 479, kept);
    }
    palset(pcxpal, 0, 255);
    pcxput(SET, 0, 0, "helpscr.pic");

    while (!IsKeyReallyPressed(KEY_ENTER)) {}

    if (saved) {
        pcxput(SET, 0, 0, SAVED_SCREEN);
    } else if (kept != nullptr) {
        blkput(SET, 0, 0, kept);
        Fortify_free(kept);
    }
}

void switchsound()
{
    if (soundcard != 0) nsound = nsound == 1 ? 0 : 1;
    dos::delay(100);
    while (IsKeyReallyPressed(KEY_F2)) {}
}

void switchmusic()
{
    if (nmusic != 0) {
        nmusic = 0;
        MidiCommand(v_play);
    } else {
        nmusic = 1;
        MidiCommand(v_stop);
    }
    dos::delay(100);
    while (IsKeyReallyPressed(KEY_F3)) {}
}

void changepattern()
{
    char name[16];

    ++patternrotation;
    if (patternrotation > 7) patternrotation = 1;
    std::snprintf(name, sizeof name, "t%d.pic", patternrotation);

    // A missing, bad or too small pattern keeps the old tile.
    (void)gfx::pcx_block(name, 40, 40, crusherbackground2);
    Fortify_CheckAllMemory();

    for (int i = 0; i < 10; ++i) {
        for (int j = 2; j < 10; ++j) {
            int8_t cell = static_cast<int8_t>(pit[i][j]);
            if (cell < 65 || cell > 90) blkput(SET, 40 * (i + 1), 40 * (j + 1), crusherbackground2);
        }
    }
}

} // namespace qlx
