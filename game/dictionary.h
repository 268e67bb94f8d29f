// The dictionary: 26 files of three- and four-letter words, one per initial.
#pragma once
#include <cstdint>
namespace qlx {

constexpr int MAXWORDS = 350; // slots of one record

// The words of one initial letter: slots 0..numwords-1 in file order, each a
// zero-terminated word of at most four lower-case letters.
struct dictionary {
    char word[MAXWORDS][5];
    int16_t numwords;
};
static_assert(sizeof(dictionary) == 1752, "a record takes 1752 bytes");

// The whole dictionary: 26 records, 'a' first. Allocated by the start-up
// (26 * sizeof(dictionary) = 45552 bytes), read-only once loaded.
extern dictionary* worddata;

void resetdictionary();
void load_dictionary();
int16_t check_word(const char* checkword);
} // namespace qlx
