// The high-score file and table, the high-score screen and the name entry.
#pragma once
#include <cstdint>
namespace qlx {
extern char names[10][11];
extern uint32_t scores[10];
extern int16_t highwords[10];
extern int16_t highlevels[10];
// The score that asks processhighscorelist only to show the table.
constexpr uint32_t VIEW_ONLY_SCORE = 100000000;
void loadhighscorelist();
// 1 when the table was written, 0 when high.dat could not be (errno says why).
int16_t savehighscorelist();
void changehighscorelist(const char* name, uint32_t score, int16_t playerwords, int16_t playerlevel);
// 1 when score has a place in the table in memory (some entry's is lower).
int16_t deservesplace(uint32_t score);
// The entry put into the table as high.dat holds it now (read again under
// the file's lock) and saved under that lock: 1 when saved; NO_PLACE when
// that table, which other games may have changed meanwhile, holds ten
// better scores (the table in memory is then the file's, without the
// entry); 0 when it could not be saved (errno says why; the table in memory
// has the entry).
constexpr int16_t NO_PLACE = 2;
int16_t savehighscoreentry(const char* name, uint32_t score, int16_t playerwords, int16_t playerlevel);
void processhighscorelist(uint32_t score, int16_t playerwords, int16_t playerlevel);
// The name entry: returns the name's length; *x ends past the initial text.
int16_t getinput(int16_t* x, int16_t* y, int16_t max, char* buf);
} // namespace qlx
