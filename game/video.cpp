// The display mode, the 28 letter images and the play screen.
#include "game/video.h"

#include <cstdio>
#include <cstring>

#include "game/startup.h"
#include "game/state.h"
#include "game/status.h"
#include "platform/dos/files.h"
#include "platform/fortify/fortify.h"

namespace qlx {

namespace {

// A display failure's message, then, on a line of its own, what the display
// system said of it, when it said anything.
[[noreturn]] void video_fatal(const char* message)
{
    char text[400];
    const char* why = gfx::display_error();
    std::snprintf(text, sizeof text, *why ? "%s%s\n" : "%s", message, why);
    fatal(text);
}

} // namespace

void setupvideo()
{
    vmode = static_cast<int16_t>(videomodeget());
    if (whichvga() == 0) video_fatal("Fatal Error: Unable to initialize Super VGA card\n");
    if (whichmem() < 512) video_fatal("Fatal Error: Not enough memory on Super VGA card\n");
    if (res640() == 0) video_fatal("Fatal Error: Cannot switch to video mode\n");
}

void loadletters()
{
    std::FILE* f = dos::open_read("LET3D.DAT");
    if (f == nullptr) fatal("Error in loading file LET3D.DAT\n\n");
    for (int i = 0; i < 28; ++i) {
        Fortify_CheckAllMemory();
        RasterBlock* block = boxdata[i];
        // A short file leaves the rest of its blocks blank, and every block
        // is a 40 x 40 image whatever its header says, so that no draw ever
        // reads past the block's 1604 bytes.
        std::memset(block, 0, CELL_BLOCK);
        size_t got = std::fread(block, 1, CELL_BLOCK, f);
        (void)got;
        block[0] = 39;
        block[1] = 0;
        block[2] = 39;
        block[3] = 0;
    }
    std::fclose(f);
}

void draw_screen()
{
    pcxgetinfo("playscr.pic", nullptr, nullptr, nullptr, pcxpal);
    gfx::palette_to_6bit(pcxpal);
    palset(pcxpal, 0, 255);
    pcxput(SET, 0, 0, "playscr.pic");
    pcxput(SET, 40, 120, "t1.pic");
    blkget(40, 120, 79, 159, boxbackground);
    for (int x = 40; x <= 400; x += 40)
        for (int y = 120; y <= 400; y += 40) blkput(SET, x, y, boxbackground);
    blkput(SET, 200, 40, boxbackground);
    displayscore();
    displaywords();
}

} // namespace qlx
