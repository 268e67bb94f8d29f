// QLXH, first half: the high-score table in memory and its file "high.dat".
//
// The file is 190 bytes: 10 names of 11 bytes, 10 scores (u32 LE), 10 word
// counts (i16 LE), 10 levels (i16 LE). It is replaced whole
// (dos::replace_file), so a failed or interrupted save leaves the old table.
// A new entry goes into the table as the file holds it at the moment of the
// save, under the file's lock: two games that end in one folder at about
// the same time both keep their scores, and a score that ten better ones
// saved meanwhile have pushed out is not saved at all.
#include "game/qlxh.h"

#include <cstdio>
#include <cstring>

#include "platform/dos/files.h"
#include "platform/program_variables.h"

namespace qlx {

QLX_VAR(char[10][11], names, {});
QLX_VAR(uint32_t[10], scores, {});
QLX_VAR(int16_t[10], highwords, {});
QLX_VAR(int16_t[10], highlevels, {});

namespace {

constexpr const char* HIGH_FILE = "high.dat";
constexpr size_t NAMES_BYTES = sizeof names; // 110
constexpr size_t HIGH_FILE_SIZE = NAMES_BYTES + 10 * 4 + 10 * 2 + 10 * 2;

void put_u16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put_u32(uint8_t* p, uint32_t v)
{
    put_u16(p, static_cast<uint16_t>(v));
    put_u16(p + 2, static_cast<uint16_t>(v >> 16));
}

uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t get_u32(const uint8_t* p) { return get_u16(p) | (static_cast<uint32_t>(get_u16(p + 2)) << 16); }

} // namespace

void loadhighscorelist()
{
    std::FILE* f = dos::open_read(HIGH_FILE);
    if (f == nullptr) return;
    uint8_t data[HIGH_FILE_SIZE];
    const size_t got = std::fread(data, 1, sizeof data, f);
    std::fclose(f);

    // A short file fills the arrays in file order as far as it goes; a
    // number is only taken when all of its bytes are there.
    std::memcpy(names, data, got < NAMES_BYTES ? got : NAMES_BYTES);
    size_t at = NAMES_BYTES;
    for (int i = 0; i < 10 && at + 4 <= got; ++i, at += 4) scores[i] = get_u32(data + at);
    at = NAMES_BYTES + 40;
    for (int i = 0; i < 10 && at + 2 <= got; ++i, at += 2) highwords[i] = static_cast<int16_t>(get_u16(data + at));
    at = NAMES_BYTES + 60;
    for (int i = 0; i < 10 && at + 2 <= got; ++i, at += 2) highlevels[i] = static_cast<int16_t>(get_u16(data + at));
    // A name with no terminator in its slot ends after 10 characters.
    for (auto& name : names) name[10] = 0;
}

int16_t savehighscorelist()
{
    uint8_t data[HIGH_FILE_SIZE];
    std::memcpy(data, names, NAMES_BYTES);
    for (int i = 0; i < 10; ++i) {
        put_u32(data + NAMES_BYTES + 4 * i, scores[i]);
        put_u16(data + NAMES_BYTES + 40 + 2 * i, static_cast<uint16_t>(highwords[i]));
        put_u16(data + NAMES_BYTES + 60 + 2 * i, static_cast<uint16_t>(highlevels[i]));
    }
    // A save that fails (a full disk, a high.dat that may not be written)
    // keeps the old file.
    return dos::replace_file(HIGH_FILE, data, sizeof data) ? 1 : 0;
}

int16_t deservesplace(uint32_t score)
{
    for (uint32_t s : scores)
        if (s < score) return 1;
    return 0;
}

int16_t savehighscoreentry(const char* name, uint32_t score, int16_t playerwords, int16_t playerlevel)
{
    // Another game may have saved its score since this one loaded the
    // table: the entry goes into the table the file holds now, and only
    // when it still has a place there (changehighscorelist replaces the
    // last entry whatever it holds).
    const bool locked = dos::lock_file(HIGH_FILE);
    if (locked) {
        loadhighscorelist();
        if (!deservesplace(score)) {
            dos::unlock_file();
            return NO_PLACE;
        }
    }
    changehighscorelist(name, score, playerwords, playerlevel);
    const int16_t saved = locked ? savehighscorelist() : 0;
    if (locked) dos::unlock_file();
    return saved;
}

void changehighscorelist(const char* name, uint32_t score, int16_t playerwords, int16_t playerlevel)
{
    const size_t len = strnlen(name, 10);
    std::memcpy(names[9], name, len);
    names[9][len] = 0;
    scores[9] = score;
    highwords[9] = playerwords;
    highlevels[9] = playerlevel;

    for (int i = 0; i < 9; ++i) {
        for (int j = i + 1; j < 10; ++j) {
            if (scores[j] <= scores[i]) continue;
            char temp[11];
            std::strcpy(temp, names[i]);
            std::strcpy(names[i], names[j]);
            std::strcpy(names[j], temp);
            const uint32_t s = scores[i];
            scores[i] = scores[j];
            scores[j] = s;
            const int16_t w = highwords[i];
            highwords[i] = highwords[j];
            highwords[j] = w;
            const int16_t l = highlevels[i];
            highlevels[i] = highlevels[j];
            highlevels[j] = l;
        }
    }
}

} // namespace qlx
