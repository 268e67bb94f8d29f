// A game board set up in memory for routine-level tests: the pit, the letter
// images (image i all one colour), the saved blocks, an empty-cell tile
// painted into every cell, a dictionary of the test's words, graphics mode
// and the game's keyboard driver.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "backend/headless/headless.h"
#include "game/dictionary.h"
#include "game/keyb.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "platform/timing.h"
#include "tests/support/program_runner.h"
#include "tests/support/variables.h"

namespace board {

constexpr uint8_t TILE = 2;
constexpr uint8_t letter_colour(int image) { return static_cast<uint8_t>(100 + image); }

inline uint8_t* fill_block(uint8_t* b, uint8_t colour)
{
    b[0] = 39;
    b[1] = 0;
    b[2] = 39;
    b[3] = 0;
    std::memset(b + 4, colour, 1600);
    return b;
}

inline uint8_t* block_of(uint8_t colour)
{
    return fill_block(static_cast<uint8_t*>(Fortify_malloc(qlx::CELL_BLOCK)), colour);
}

inline uint8_t pixel(int x, int y) { return gfx::screen().pixels[y][x]; }

// Whether the 40 x 40 square at (x, y) is all one colour.
inline bool square_is(int x, int y, uint8_t colour)
{
    for (int dy = 0; dy < 40; ++dy)
        for (int dx = 0; dx < 40; ++dx)
            if (pixel(x + dx, y + dy) != colour) return false;
    return true;
}

inline void add_words(std::initializer_list<const char*> words)
{
    for (const char* w : words) {
        qlx::dictionary& d = qlx::worddata[w[0] - 'a'];
        std::strcpy(d.word[d.numwords++], w);
    }
}

// cells: rows from the top given as strings of 10 characters, '.' empty.
inline void set_rows(int first_row, std::initializer_list<const char*> rows)
{
    int r = first_row;
    for (const char* line : rows) {
        for (int c = 1; c <= 10; ++c) {
            uint8_t v = line[c - 1] == '.' ? 0 : static_cast<uint8_t>(line[c - 1]);
            qlx::pit[c - 1][r - 1] = v;
            blkput(SET, 40 * c, 40 * r, v ? qlx::boxdata[v - 65] : qlx::crusherbackground2);
        }
        ++r;
    }
}

inline std::string row_text(int r)
{
    std::string s;
    for (int c = 1; c <= 10; ++c) s += qlx::pit[c - 1][r - 1] ? static_cast<char>(qlx::pit[c - 1][r - 1]) : '.';
    return s;
}

inline void put_piece_at(int c, int pixelrow)
{
    qlx::col = static_cast<int16_t>(c);
    qlx::pixelcol = static_cast<int16_t>(40 * c);
    qlx::pixelrow = static_cast<int16_t>(pixelrow);
    qlx::row = static_cast<int16_t>(pixelrow / 40);
}

// The piece drawn at its place as the turn loop draws it.
inline void draw_piece(uint8_t ch)
{
    spritegap(15, qlx::pixelcol, qlx::pixelrow, qlx::boxdata[ch - 65], qlx::boxbackground);
}

class Board : public ::testing::Test {
protected:
    // A fresh script and clock, with no key held.
    static void restart_keys()
    {
        headless::reset();
        plat::reset_timing();
        qlxtest::reset_variables_of("game/keyb.cpp");
        qlx::SetGameKeys();
    }

    void SetUp() override
    {
        headless::reset();
        qlxtest::reset_platform();
        using namespace qlx;
        pit = strarrayalloc(10, 10);
        newpit = strarrayalloc(10, 10);
        boxdata = rastalloc(28, CELL_BLOCK);
        for (int i = 0; i < 28; ++i) fill_block(boxdata[i], letter_colour(i));
        boxbackground = block_of(0);
        crusherbackground = block_of(0);
        crusherbackground2 = block_of(TILE);
        tempbox = block_of(0);
        worddata = static_cast<dictionary*>(Fortify_malloc(26 * sizeof(dictionary)));
        std::memset(worddata, 0, 26 * sizeof(dictionary));
        res640();
        for (int c = 1; c <= 10; ++c)
            for (int r = 1; r <= 10; ++r) blkput(SET, 40 * c, 40 * r, crusherbackground2);
        nsound = 1;
        nmusic = 1;
        soundcard = 0;
        col = 5;
        row = 1;
        pixelcol = 200;
        pixelrow = 40;
        SetGameKeys();
    }
    void TearDown() override
    {
        qlx::UnSetGameKeys();
        qlxtest::reset_platform();
    }
};

} // namespace board
