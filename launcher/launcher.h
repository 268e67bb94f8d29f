// The launcher's program-wide state and routines: introduction, menus.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"
#include "platform/sound/sound.h"

namespace qlx::intro {

extern int16_t nsound;              // 1: the launcher plays no music
extern int16_t soundcard;           // 1 when the sound set-up started the sound kit
extern int16_t escpressed;          // a key was waiting after a caption
extern bool soundstarted;           // the sound set-up has started the kit's output
extern RasterBlock* boxbackground;  // star field rows 140..240
extern RasterBlock* boxbackground2; // star field rows 240..340
extern modpiece* modfile;           // introduction music
extern modpiece* modfile2;          // closing picture and main menu music
extern modpiece* modfile3;          // the fade-out before a game
extern const int16_t rownum[9];     // marker rows of the options menu, by key number

constexpr int BAND_BLOCK = 64644; // 640 x 101 pixels and the block header

// Start-up.
void setupvideo();
void qlxmodsetup();

// Introduction.
void fadein(const char* pcxfilename, int16_t whichone);
void fadeout(int16_t whichone);
void displaystars();
void showit(const char* filename);
void democredits();
void showgraphic();

// Menus.
[[noreturn]] void mainmenu();
void optionsmenu();
void modend();

// Small helpers shared by the introduction and the menus.
void loadpalette(const char* pcxfilename); // a picture's palette, converted and loaded
void discardkeys();                        // every waiting console key thrown away
// Stops the music and starts piece from its beginning; an absent piece
// (one that did not load) leaves the music stopped.
void restartmusic(modpiece* piece);

} // namespace qlx::intro
