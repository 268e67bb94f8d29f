// Scoring, levels and the status fields of the play screen.
#pragma once
#include <cstdint>
namespace qlx {

// One line of the word chart: the word as found and its score.
struct worddat {
    char words[5];
    int32_t scores;
};
extern worddat wordchart[6];
extern int16_t wordcounter; // newest chart entry, -1 while empty
extern const int16_t lettervalue[26];

int32_t calcscore(const char* theword);
// The success path of check_word: score, chart, word count, level, displays.
void creditword(const char* theword);
void displayscore();
void displaywords();
void updatetimebonus();
void displaynext(uint8_t chnxt);
void updatewordchart();
} // namespace qlx
