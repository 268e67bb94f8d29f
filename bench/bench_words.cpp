// Cost of a dictionary lookup and of one word check around a landed letter,
// on a full dictionary (350 words in every record). Prints the mean time per
// call over a fixed run.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "game/dictionary.h"
#include "game/help.h"
#include "game/state.h"
#include "game/status.h"
#include "game/words.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"

#include "bench/measure.h"

namespace {

// 350 words per record, none of them "cat"/"cats" except where placed: each
// record's words are its initial, then three letters counted through.
void fill_dictionary()
{
    qlx::worddata = static_cast<qlx::dictionary*>(Fortify_malloc(26 * sizeof(qlx::dictionary)));
    qlx::resetdictionary();
    for (int n = 0; n < 26; ++n) {
        qlx::dictionary& d = qlx::worddata[n];
        for (int i = 0; i < qlx::MAXWORDS; ++i) {
            char* w = d.word[i];
            w[0] = static_cast<char>('a' + n);
            w[1] = static_cast<char>('a' + i / 26 % 26);
            w[2] = static_cast<char>('a' + i % 26);
            w[3] = (i % 2) ? 'q' : '\0';
        }
        d.numwords = qlx::MAXWORDS;
    }
    std::strcpy(qlx::worddata[2].word[qlx::MAXWORDS - 1], "cats");
    std::strcpy(qlx::worddata[2].word[qlx::MAXWORDS - 2], "cat");
}

void setup()
{
    qlx::pit = qlx::strarrayalloc(10, 10);
    qlx::newpit = qlx::strarrayalloc(10, 10);
    qlx::boxdata = qlx::rastalloc(28, qlx::CELL_BLOCK);
    for (int i = 0; i < 28; ++i) {
        std::memset(qlx::boxdata[i], 0, qlx::CELL_BLOCK);
        qlx::boxdata[i][0] = qlx::boxdata[i][2] = 39;
    }
    qlx::crusherbackground2 = static_cast<RasterBlock*>(Fortify_malloc(qlx::CELL_BLOCK));
    std::memcpy(qlx::crusherbackground2, qlx::boxdata[0], qlx::CELL_BLOCK);
    fill_dictionary();
    qlx::nsound = 1;
    res640();
}

// A busy bottom half: rows 6 to 10 full of letters that make no word.
void busy_pit()
{
    const char* rows = "ZXQJVWKYBZ";
    for (int c = 0; c < 10; ++c)
        for (int r = 5; r < 10; ++r) qlx::pit[c][r] = static_cast<uint8_t>(rows[(c + r) % 10]);
}

} // namespace

int main()
{
    setup();

    measure("check_word, absent (whole record searched)", 200000, [] { qlx::check_word("zzzz"); });
    measure("check_word, first character not a letter", 200000, [] { qlx::check_word(" cat"); });

    busy_pit();
    qlx::col = 5;
    qlx::row = 6;
    measure("check_horiz, no word (8 + 2 candidates)", 50000, [] { qlx::check_horiz(); });

    // A found word: both candidates of C A T S score, the row is redrawn.
    measure("check_horiz, cats and cat found and removed", 20000, [] {
        busy_pit();
        qlx::pit[2][5] = 'C';
        qlx::pit[3][5] = 'A';
        qlx::pit[4][5] = 'T';
        qlx::pit[5][5] = 'S';
        qlx::col = 6;
        qlx::row = 6;
        qlx::playerwords = 1; // no level change inside the run
        qlx::check_horiz();
    });
    return 0;
}
