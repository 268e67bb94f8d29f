// The launcher's main menu and options menu. The launcher ends with an exit
// code that names the player's choice; the driving script acts on it.
#include "launcher/launcher.h"
#include "platform/dos/dos.h"
#include "platform/program_variables.h"
#include "settings/settings.h"

namespace qlx::intro {

const int16_t rownum[9] = {0, 313, 329, 362, 377, 410, 425, 440, 455};

namespace {

QLX_VAR(bool, sound_is_down, false); // the kit is shut down at most once

void stop_sound()
{
    if (soundcard == 1 && !sound_is_down) {
        DropDeadVarmint();
        sound_is_down = true;
    }
}

// The "o" of one option row; a value outside the row's range (a hand-edited
// file) shows no marker until a key sets it.
void drawmarker(int first_key, int count, int16_t value)
{
    if (value < 0 || value >= count) return;
    drwstring(SET, 255, 0, "o", 22, rownum[first_key + value]);
}

[[noreturn]] void leave(int code)
{
    videomodeset(TEXT_MODE);
    dos::exit(code);
}

} // namespace

void modend()
{
    if (sound_is_down) return;
    DropDeadVarmint();
    SBCleanUp();
    sound_is_down = true;
}

void optionsmenu()
{
    int16_t soundon = 0, musicon = 0, timeset = 0;
    loadsettings("quillax2.cfg", soundon, musicon, timeset);
    pcxput(SET, 0, 263, "options.pic");
    for (;;) {
        drwfillbox(SET, 255, 0, 263, 32, 479);
        drawmarker(1, 2, soundon);
        drawmarker(3, 2, musicon);
        drawmarker(5, 4, timeset);
        discardkeys();
        int key = dos::getch();
        if (key == '1' || key == '2') {
            soundon = static_cast<int16_t>(key - '1');
        } else if (key == '3' || key == '4') {
            musicon = static_cast<int16_t>(key - '3');
        } else if (key >= '5' && key <= '8') {
            timeset = static_cast<int16_t>(key - '5');
        } else if (key == 27) {
            savesettings("quillax2.cfg", soundon, musicon, timeset);
            break;
        } else if (key == 'S' || key == 's') {
            savesettings("quillax.cfg", soundon, musicon, timeset);
            savesettings("quillax2.cfg", soundon, musicon, timeset);
            break;
        }
    }
    pcxput(SET, 0, 0, "main.pic");
}

void mainmenu()
{
    char errstring[90];
    modfile3 = LoadMod("qlxmus3.mus", errstring);

    int16_t soundon = 0, musicon = 0, timeset = 0;
    loadsettings("quillax.cfg", soundon, musicon, timeset);
    savesettings("quillax2.cfg", soundon, musicon, timeset);

    loadpalette("main.pic");
    pcxput(SET, 0, 0, "main.pic");

    for (;;) {
        int key = dos::getch();
        switch (key) {
        case 27: stop_sound(); leave(3);
        case '1':
            if (nsound == 0) restartmusic(modfile3);
            fadeout(2);
            dos::delay(2000);
            if (soundcard == 1) modend();
            leave(5);
        case '2': optionsmenu(); break;
        case '3':
            pcxmake(0, 0, 639, 419, "temp2.swp");
            stop_sound();
            leave(15);
        default: break;
        }
    }
}

} // namespace qlx::intro
