// The help screen, the sound and music switches and the change of the pit's
// background pattern.
#include "game/help.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "game/keyb.h"
#include "game/state.h"
#include "platform/dos/dos.h"
#include "platform/dos/keycodes.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/pcx.h"
#include "platform/sound/sound.h"

namespace qlx {

int16_t patternrotation = 1;

namespace {

constexpr char SAVED_SCREEN[] = "temp.swp";

// Larger than any picture the graphics kit accepts.
constexpr size_t MAX_PICTURE_FILE = size_t{64} * 1024 * 1024;

// The top-left 40 x 40 pixels of a picture file as a cell block; false when
// the file cannot be read, is smaller than one cell, or ends before the
// cell's last pixel.
bool load_tile(const char* name, RasterBlock* tile)
{
    std::FILE* in = std::fopen(name, "rb");
    if (in == nullptr) return false;
    std::vector<uint8_t> data;
    uint8_t buf[4096];
    size_t got;
    bool too_big = false;
    while (!too_big && (got = std::fread(buf, 1, sizeof buf, in)) > 0) {
        too_big = data.size() + got > MAX_PICTURE_FILE;
        if (!too_big) data.insert(data.end(), buf, buf + got);
    }
    std::fclose(in);
    if (too_big) return false;

    gfx::PcxImage picture;
    if (!gfx::pcx_decode(data.data(), data.size(), picture)) return false;
    if (picture.width < 40 || picture.height < 40) return false;
    if (picture.valid_pixels < static_cast<size_t>(39) * static_cast<size_t>(picture.width) + 40) return false;
    tile[0] = 39;
    tile[1] = 0;
    tile[2] = 39;
    tile[3] = 0;
    for (int y = 0; y < 40; ++y)
        std::memcpy(tile + 4 + 40 * y, picture.pixels.data() + static_cast<size_t>(y) * picture.width, 40);
    return true;
}

} // namespace

void helpscreen()
{
    // The screen goes to temp.swp and comes back from it. Should the file not
    // be writable, an older temp.swp must not be drawn in its place: the
    // screen is then kept in memory instead.
    std::vector<RasterBlock> kept;
    if (pcxmake(0, 0, 639, 479, SAVED_SCREEN) != PCX_OK) {
        kept.resize(blksize(gfx::SCREEN_W, gfx::SCREEN_H));
        blkget(0, 0, 639, 479, kept.data());
    }
    palset(pcxpal, 0, 255);
    pcxput(SET, 0, 0, "helpscr.pic");

    while (!IsKeyReallyPressed(KEY_ENTER)) {}

    if (kept.empty())
        pcxput(SET, 0, 0, SAVED_SCREEN);
    else
        blkput(SET, 0, 0, kept.data());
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

    // An unreadable pattern keeps the old tile.
    (void)load_tile(name, crusherbackground2);
    Fortify_CheckAllMemory();

    for (int i = 0; i < 10; ++i) {
        for (int j = 2; j < 10; ++j) {
            int8_t cell = static_cast<int8_t>(pit[i][j]);
            if (cell < 65 || cell > 90) blkput(SET, 40 * (i + 1), 40 * (j + 1), crusherbackground2);
        }
    }
}

void reset_help_vars() { patternrotation = 1; }

} // namespace qlx
