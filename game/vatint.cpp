// The game's sound: the card set-up and its question, the five effects and
// the tune, and the one-shot player of the game-over sample.
#include "game/vatint.h"

#include <cstring>

#include "game/startup.h"
#include "game/state.h"
#include "platform/dos/dos.h"
#include "platform/program_variables.h"

namespace qlx {

QLX_VAR(uint8_t*, clicksound, nullptr);
QLX_VAR(uint8_t*, bombsound, nullptr);
QLX_VAR(uint8_t*, crushitsound, nullptr);
QLX_VAR(uint8_t*, crushedsound, nullptr);
QLX_VAR(uint8_t*, wheesound, nullptr);
// Entry n is filled by the same load as the matching pointer, so the two go to PlaySound as a
// pair, as check_horiz does with wheesound and entry 4.
QLX_VAR(uint32_t[6], soundlength, {});
QLX_VAR(midi*, mid1, nullptr);

void qlxmodsetup()
{
    if (SBSetUp() == 0) {
        dos::puts("Sound Blaster not found at 0220h");
        dos::puts("Do you wish to force Sound Blaster sound effects?");
        dos::puts("( Hit 'Y' for yes; any other key for no )");
        while (dos::kbhit()) dos::getch();
        // Keys typed earlier are dropped above so that they cannot answer the question. Only a
        // capital Y leaves soundcard as it is; a lower-case y clears it.
        if (dos::getch() != 'Y') soundcard = 0;
    }
    if (soundcard == 1) {
        GoVarmint();
        soundstarted = 1;
    }
}

void setupcommonsounds()
{
    char errstring[90];
    clicksound = LoadWave("click.dat", &soundlength[0]);
    bombsound = LoadWave("bomb.dat", &soundlength[1]);
    crushitsound = LoadWave("crushit.dat", &soundlength[2]);
    crushedsound = LoadWave("crushed.dat", &soundlength[3]);
    wheesound = LoadWave("whee.dat", &soundlength[4]);
    mid1 = LoadMidi("m1.mus", errstring);
    // A tune that did not load leaves mid1 null.
    if (mid1 != nullptr) mid1->repeat = -1;
}

void qlxwavplay2(const char* filename)
{
    uint32_t length = 0;
    uint8_t* data = LoadWave(filename, &length);
    // A sample that did not load plays nothing.
    if (data != nullptr) PlaySound(data, length, v_plain);
}

} // namespace qlx
