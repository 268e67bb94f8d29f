/*
 * Builds the bytes of the default settings and the starting high-score table, and make_tables()
 * writes each to its file.
 */
#include "assets/gen/tables.h"

#include <cstring>

namespace qgen {

std::vector<uint8_t> default_settings() { return {'0', ' ', '0', ' ', '1', '\r', '\n'}; }

std::vector<uint8_t> shipped_high_scores()
{
    struct Entry {
        const char* name;
        uint32_t score;
        int16_t words, level;
    };
    // Scores that a player can reach: about 25 points a word at these levels.
    const Entry table[10] = {
        {"MAVIS", 2400, 72, 7}, {"BORIS", 1950, 61, 6}, {"TILDA", 1600, 52, 5}, {"OSCAR", 1280, 44, 4},
        {"GRETA", 1010, 36, 3}, {"HUGO", 780, 29, 2},   {"NELL", 590, 23, 2},   {"FELIX", 420, 17, 1},
        {"IRMA", 260, 11, 1},   {"OTTO", 120, 6, 0},
    };
    // Stored by column: ten 11-byte names, then ten 4-byte scores from 110, ten 2-byte word counts
    // from 150 and ten 2-byte levels from 170.
    std::vector<uint8_t> out(190, 0);
    for (int i = 0; i < 10; ++i) {
        // The zeroed buffer supplies the padding, so a name of at most 10 characters keeps a
        // closing zero.
        std::memcpy(&out[size_t(11 * i)], table[i].name, std::strlen(table[i].name));
        // Low byte first: 2400 is 0x960 and becomes 60 09 00 00.
        for (int b = 0; b < 4; ++b) out[size_t(110 + 4 * i + b)] = uint8_t(table[i].score >> (8 * b));
        for (int b = 0; b < 2; ++b) {
            out[size_t(150 + 2 * i + b)] = uint8_t(uint16_t(table[i].words) >> (8 * b));
            out[size_t(170 + 2 * i + b)] = uint8_t(uint16_t(table[i].level) >> (8 * b));
        }
    }
    return out;
}

void make_tables(const Output& out)
{
    out.file("quillax.cfg", default_settings());
    out.file("high.dat", shipped_high_scores());
}

} // namespace qgen
