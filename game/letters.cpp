// Which letter falls next: a five-step rotation of a dictionary word's
// initial, its second letter, a vowel and twice a weighted choice that holds
// back overused letters; and the flip of a letter into its look-alike.
#include "game/letters.h"

#include <cstring>

#include "game/dictionary.h"
#include "game/startup.h"
#include "platform/dos/dos.h"
#include "platform/program_variables.h"

namespace qlx {

QLX_VAR(int16_t, rotation, 0);
QLX_VAR(char[5], useword, {});
QLX_VAR(int16_t[26], letterused, {});
QLX_VAR(int16_t, totalused, 0);

namespace {

constexpr const char* STEP_VOWELS = "AAEEIIOOU";
constexpr const char* CHOICE_VOWELS = "AEIOU";
constexpr int LETTER_Q = 'Q' - 'A';
// Redraws tried before the first free letter is taken in turn; far beyond
// what the draws ever need while some letter is free.
constexpr int MAX_REDRAWS = 1000;

bool overused(int l) { return letterused[l] > 1; }

bool anyfree()
{
    for (int l = 0; l < 26; ++l)
        if (!overused(l)) return true;
    return false;
}

// Draws letters until one is not overused. Some letter must be free.
int redraw()
{
    int l = dos::rand() % 26;
    for (int tries = 1; overused(l) && tries < MAX_REDRAWS; ++tries) l = dos::rand() % 26;
    for (int k = 0; overused(l) && k < 26; ++k) l = (l + 1) % 26;
    return l;
}

// Step 1 of the rotation: the initial of a random dictionary word, which is
// kept in useword. A letter whose record holds no word gives way to another
// drawn among those that have words; with no word at all, the weighted
// choice decides (and has counted its letter already).
bool wordinitial(uint8_t& letter)
{
    std::memset(useword, 0, sizeof useword);
    int f = dos::rand() % 26;
    if (worddata[f].numwords <= 0) {
        int withwords = 0;
        for (int i = 0; i < 26; ++i)
            if (worddata[i].numwords > 0) ++withwords;
        if (withwords == 0) {
            letter = choose_letter();
            return false;
        }
        int pick = dos::rand() % withwords;
        for (f = 0; worddata[f].numwords <= 0 || pick-- > 0; ++f) {}
    }
    const int w = dos::rand() % worddata[f].numwords;
    std::memcpy(useword, worddata[f].word[w], sizeof useword);
    letter = static_cast<uint8_t>('A' + f);
    return true;
}

} // namespace

uint8_t letter_handler()
{
    seed_rand();
    if (++rotation > 5) rotation = 1;

    uint8_t letter = 0;
    switch (rotation) {
    case 1:
        if (!wordinitial(letter)) return letter;
        break;
    case 2:
        if (useword[1] < 'a' || useword[1] > 'z') return choose_letter(); // no word drawn
        letter = static_cast<uint8_t>(dos::toupper(useword[1]));
        break;
    case 3: letter = static_cast<uint8_t>(STEP_VOWELS[dos::rand() % 9]); break;
    default: return choose_letter();
    }
    ++letterused[letter - 'A'];
    return letter;
}

uint8_t choose_letter()
{
    letterused[LETTER_Q] = 2;
    seed_rand();

    int l = dos::rand() % 26;
    if (overused(l)) {
        const int chold = l;
        // With every letter overused nothing better can be drawn: the first
        // draw stands and its counter starts again.
        if (anyfree()) l = redraw();
        letterused[chold] = 0;
    }

    if (dos::rand() % 10 < 4) {
        l = CHOICE_VOWELS[dos::rand() % 5] - 'A';
        const int chold = l;
        if (overused(l)) l = redraw();
        if (overused(chold)) letterused[chold] = 0;
    }

    ++letterused[l];
    return static_cast<uint8_t>('A' + l);
}

uint8_t flipletter(uint8_t ch)
{
    switch (ch) {
    case 'C': ch = 'U'; break;
    case 'U': ch = 'C'; break;
    case 'H': ch = 'I'; break;
    case 'I': ch = 'H'; break;
    case 'N': ch = 'Z'; break;
    case 'Z': ch = 'N'; break;
    case 'E': ch = 'M'; break;
    case 'M': ch = 'W'; break;
    case 'W': ch = 'E'; break;
    default: break;
    }
    dos::delay(150);
    return ch;
}

} // namespace qlx
