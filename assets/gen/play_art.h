// The game program's artwork, all in the play screen's palette: the play
// screen, the pit patterns, the letter tiles, the blast, the help screen,
// the questions, the crusher, game over and the two high-score pictures.
#pragma once

#include "assets/gen/output.h"
#include "assets/gen/text.h"

namespace qgen {

// Palette indices that the programs draw with themselves.
constexpr int IDX_BLACK = 0;
constexpr int IDX_WHITE = 15; // text, and the falling piece's see-through colour
constexpr int IDX_SCORE = 20;
constexpr int IDX_WORDS = 22;
constexpr int IDX_UNLIT = 32;
constexpr int IDX_SCORE_LIT = 52; // 32 | 20
constexpr int IDX_WORDS_LIT = 54; // 32 | 22

// The value of each letter, as the game scores it.
extern const int LETTER_VALUE[26];

void make_play_art(const Output& out, Fonts& fonts);

} // namespace qgen
