// The state the word and scoring routines work on, built directly: a pit,
// letter images of one colour each, an empty-cell tile, a dictionary filled
// by the test, and a temporary working directory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "backend/headless/headless.h"
#include "game/dictionary.h"
#include "game/help.h"
#include "game/letters.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "game/status.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "tests/support/program_runner.h"

namespace words_fixture {

constexpr uint8_t EMPTY_COLOUR = 2;
constexpr uint8_t letter_colour(int code) { return static_cast<uint8_t>(100 + code - 'A'); }

inline void write_text(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

class WordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        qlxtest::reset_platform();
        saved_ = std::filesystem::current_path();
        dir_ = qlxtest::make_temp_dir("gb");
        std::filesystem::current_path(dir_);
        res640();

        qlx::pit = qlx::strarrayalloc(10, 10);
        qlx::newpit = qlx::strarrayalloc(10, 10);
        qlx::boxdata = qlx::rastalloc(28, qlx::CELL_BLOCK);
        for (int i = 0; i < 28; ++i) fill_block(qlx::boxdata[i], letter_colour('A' + i));
        qlx::crusherbackground2 = static_cast<RasterBlock*>(Fortify_malloc(qlx::CELL_BLOCK));
        fill_block(qlx::crusherbackground2, EMPTY_COLOUR);
        qlx::worddata = static_cast<qlx::dictionary*>(Fortify_malloc(26 * sizeof(qlx::dictionary)));
        std::memset(qlx::worddata, 0x5A, 26 * sizeof(qlx::dictionary));
        qlx::resetdictionary();
        for (int n = 0; n < 26; ++n) qlx::worddata[n].numwords = 0;
        qlx::nsound = 1;
    }

    void TearDown() override
    {
        std::filesystem::current_path(saved_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        qlxtest::reset_platform();
    }

    static void fill_block(RasterBlock* b, uint8_t colour)
    {
        b[0] = 39;
        b[1] = 0;
        b[2] = 39;
        b[3] = 0;
        std::memset(b + 4, colour, 1600);
    }

    // Puts words straight into the table, each in its initial's record.
    static void set_words(std::initializer_list<const char*> words)
    {
        for (const char* w : words) {
            qlx::dictionary& d = qlx::worddata[w[0] - 'a'];
            std::memcpy(d.word[d.numwords], w, std::min<size_t>(std::strlen(w), 4));
            ++d.numwords;
        }
    }

    // Cell (c, r), both from 1; a string puts its letters from left to right
    // (or downwards with down set).
    static void put(int c, int r, const char* letters, bool down = false)
    {
        for (int i = 0; letters[i] != '\0'; ++i) {
            const uint8_t v = letters[i] == '.' ? 0 : static_cast<uint8_t>(letters[i]);
            if (down)
                qlx::pit[c - 1][r - 1 + i] = v;
            else
                qlx::pit[c - 1 + i][r - 1] = v;
        }
    }

    static uint8_t cell(int c, int r) { return qlx::pit[c - 1][r - 1]; }

    // Row r of the pit as text, '.' for an empty cell.
    static std::string rowtext(int r)
    {
        std::string s;
        for (int c = 1; c <= 10; ++c) s += cell(c, r) ? static_cast<char>(cell(c, r)) : '.';
        return s;
    }

    static uint8_t pixel(int x, int y) { return gfx::screen().pixels[y][x]; }

    // The words of the chart, oldest first, as "word:score" separated by blanks.
    static std::string chart()
    {
        std::string s;
        for (int i = 0; i <= qlx::wordcounter; ++i) {
            if (!s.empty()) s += ' ';
            s += std::string(qlx::wordchart[i].words) + ":" + std::to_string(qlx::wordchart[i].scores);
        }
        return s;
    }

    std::filesystem::path saved_, dir_;
};

} // namespace words_fixture
