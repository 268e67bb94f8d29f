// The launcher: argument check, set-up of sound and display, and the
// animated introduction before the main menu.
#include "launcher/qlxintro.h"

#include <cstdio>

#include "launcher/launcher.h"
#include "platform/dos/dos.h"
#include "platform/fortify/fortify.h"
#include "platform/program_variables.h"
#include "platform/runtime.h"
#include "settings/settings.h"

namespace qlx {

namespace intro {

QLX_VAR(int16_t, nsound, 0);
QLX_VAR(int16_t, soundcard, 1);
QLX_VAR(int16_t, escpressed, 0);
QLX_VAR(bool, soundstarted, false);
QLX_VAR(RasterBlock*, boxbackground, nullptr);
QLX_VAR(RasterBlock*, boxbackground2, nullptr);
QLX_VAR(modpiece*, modfile, nullptr);
QLX_VAR(modpiece*, modfile2, nullptr);
QLX_VAR(modpiece*, modfile3, nullptr);

// Takes only the palette from the picture file; the pixels on screen stay and change colour, which
// is what fadein and fadeout step through.
void loadpalette(const char* pcxfilename)
{
    RGB pal[256] = {};
    int w = 0, h = 0, colours = 0;
    pcxgetinfo(pcxfilename, &w, &h, &colours, pal);
    gfx::palette_to_6bit(pal);
    palset(pal, 0, 255);
}

void discardkeys()
{
    while (dos::kbhit()) dos::getch();
}

void restartmusic(modpiece* piece)
{
    ModCommand(v_stop);
    if (piece) {
        mod_data = piece;
        ModCommand(v_play);
    }
}

namespace {

// A settings file that cannot be read or written ends the launcher; the
// sound kit goes down first if it was started.
void settings_failure_cleanup()
{
    // loadsettings first runs before qlxmodsetup, when soundcard is already 1 but nothing has been
    // started, so soundcard alone would shut down a kit that is not running.
    if (soundcard == 1 && soundstarted) modend();
}

// The palette series of a fade: 1 the star field's, 2 the menu's.
const char* series_name(int16_t whichone) { return whichone == 1 ? "pal-%d.pic" : "pcl-%d.pic"; }

} // namespace

void setupvideo()
{
    const char* failure = nullptr;
    // The chain stops at the first failure, so res640 switches the mode only after the card and
    // its memory have passed.
    if (whichvga() == 0)
        failure = "Fatal Error: Unable to initialize Super VGA card\n";
    else if (whichmem() < 512)
        failure = "Fatal Error: Not enough memory on Super VGA card\n";
    else if (res640() == 0)
        failure = "Fatal Error: Cannot switch to video mode\n";
    if (failure) {
        if (soundcard == 1) modend();
        dos::printf("%s", failure);
        // What the display system said of it, on a line of its own.
        const char* why = gfx::display_error();
        if (*why) dos::printf("%s\n", why);
        plat::keep_text_screen();
        dos::exit(1);
    }
    TimeVSync();
    sync_on = 1;
}

void qlxmodsetup()
{
    soundcard = 1;
    if (!SBSetUp()) {
        dos::puts("Sound Blaster not found at 0220h");
        dos::puts("Do you wish to force Sound Blaster sound effects?");
        dos::puts("( Hit 'Y' for yes; any other key for no )");
        discardkeys();
        if (dos::getch() != 'Y') {
            // Without the kit, nsound overrides the player's setting, so the later music calls
            // guarded by it are skipped.
            nsound = 1;
            soundcard = 0;
        }
    }
    dos::delay(1000);
    if (soundcard == 1) {
        SetSampleRate(22000);
        GoVarmint();
        soundstarted = true;
    }
    dos::delay(1000);
}

// The first palette of the series is loaded before the picture is drawn, so the picture appears in
// it and not in whatever was loaded before. Palettes 2 to 9 follow at 300 ms each, then the
// picture's own; the waits add up to 3.4 seconds.
void fadein(const char* pcxfilename, int16_t whichone)
{
    char name[16];
    std::snprintf(name, sizeof name, series_name(whichone), 1);
    loadpalette(name);
    pcxput(SET, 0, 0, pcxfilename);
    dos::delay(1000);
    for (int n = 2; n <= 9; ++n) {
        std::snprintf(name, sizeof name, series_name(whichone), n);
        loadpalette(name);
        dos::delay(300);
    }
    loadpalette(pcxfilename);
}

// Walks the series backwards, with waits of 2.7 seconds in all, and leaves palette 1 loaded.
void fadeout(int16_t whichone)
{
    char name[16];
    for (int n = 9; n >= 1; --n) {
        std::snprintf(name, sizeof name, series_name(whichone), n);
        loadpalette(name);
        dos::delay(300);
    }
}

void displaystars()
{
    fadein("stars.pic", 1);
    dos::delay(300);
}

void showit(const char* filename)
{
    int w = 0, h = 0, colours = 0;
    pcxgetinfo(filename, &w, &h, &colours, nullptr);
    // Centres on a 640 x 480 screen: a 200 x 100 caption goes to 220, 190.
    pcxput(SET, 320 - w / 2, 240 - h / 2, filename);
    dos::delay(3150);
    // Any waiting key ends the captions. It is not read here, and the caption stays on screen;
    // qlxintro_main discards the key before its own wait.
    if (dos::kbhit()) {
        escpressed = 1;
        return;
    }
    // Without its band buffers the launcher cannot wipe the caption.
    if (boxbackground) blkput(SET, 0, 140, boxbackground);
    if (boxbackground2) blkput(SET, 0, 240, boxbackground2);
    dos::delay(1575);
}

void democredits()
{
    constexpr const char* captions[] = {
        "once.pic", "in.pic", "these.pic", "qlxpiece.pic", "and.pic", "orvprod.pic", "korvgame.pic", "h---of.pic",
    };
    discardkeys();
    displaystars();
    // The bands must be saved while only the stars are drawn, since showit wipes a caption by
    // putting them back. Together they cover rows 140 to 340, sharing row 240, so a centred
    // caption up to 201 rows high is wiped whole.
    if (boxbackground) blkget(0, 140, 639, 240, boxbackground);
    if (boxbackground2) blkget(0, 240, 639, 340, boxbackground2);
    Fortify_CheckAllMemory();
    for (const char* caption : captions) {
        showit(caption);
        if (escpressed == 1) return;
    }
    pcxput(SET, 0, 0, "qlx.pic");
    dos::delay(3150);
}

void showgraphic()
{
    res640();
    fadein("intro2.pic", 2);
}

} // namespace intro

int qlxintro_main(int argc, char** argv)
{
    using namespace intro;
    // The cast lets byte 255 match where plain char is signed and would read as -1.
    if (argc != 2 || (static_cast<unsigned char>(argv[1][0]) != 255 && argv[1][0] != 'h')) {
        dos::printf("Please type QUILLAX to start the game.\n");
        plat::keep_text_screen();
        dos::exit(10);
    }
    const bool skip_intro = argv[1][0] == 'h';
    // Must be in place before loadsettings, which may end the launcher.
    settings_cleanup = settings_failure_cleanup;

    boxbackground = static_cast<RasterBlock*>(Fortify_malloc(BAND_BLOCK));
    boxbackground2 = static_cast<RasterBlock*>(Fortify_malloc(BAND_BLOCK));

    char errstring[90];
    modfile = LoadMod("qlxmus.mus", errstring);
    modfile2 = LoadMod("qlxmus2.mus", errstring);
    if (modfile) {
        modfile->repeatmusic = 0;
        modfile->chain = modfile2;
    }
    // The kit loads a piece to repeat without end; the closing picture's
    // and the menu's music plays once.
    if (modfile2) modfile2->repeatmusic = 0;

    int16_t soundon = 0, musicon = 0, timeset = 0;
    loadsettings("quillax.cfg", soundon, musicon, timeset);
    // A stored 0 means music on; any other value silences the launcher.
    nsound = soundon == 0 ? 0 : 1;

    // Has to follow the reading of the settings, since it may set nsound to 1 and that must not be
    // overwritten.
    qlxmodsetup();
    mod_volume = 7;
    Fortify_CheckAllMemory();
    setupvideo();

    if (!skip_intro) {
        if (nsound == 0 && modfile) {
            mod_data = modfile;
            ModCommand(v_play);
        }
        democredits();
        if (nsound == 0) restartmusic(modfile2);
        fadeout(1);
        showgraphic();
        // Drops keys hit during the introduction, so the closing picture waits for a fresh one.
        discardkeys();
        dos::getch();
        res640();
        dos::delay(2000);
    }
    mainmenu();
}

} // namespace qlx
