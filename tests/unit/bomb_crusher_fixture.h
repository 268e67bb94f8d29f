// A play screen and pit for the routine-level tests of the bomb, the crusher
// and the help screen: every block the game allocates at start-up, letter
// images and tiles of one colour each so that a cell's look names what it
// shows, picture fixtures written into a fresh working directory, and a
// watcher that sees the screen in the middle of a wait.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "game/keyb.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "platform/dos/dos.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/pcx.h"
#include "platform/pckeys.h"
#include "tests/support/program_runner.h"
#include "tests/support/watcher.h"

namespace gdtest {

// Colours of the fixture's artwork.
constexpr uint8_t TILE = 7;      // the empty-cell tile
constexpr uint8_t ROW1_LOOK = 3; // the play picture in pit row 1
constexpr uint8_t ROW2_LOOK = 4; // and in row 2
constexpr uint8_t MIXED = 255;   // what look() gives for a cell of several colours
inline uint8_t letter_colour(uint8_t code) { return static_cast<uint8_t>(100 + (code - 'A')); }
inline uint8_t frame_colour(int k) { return static_cast<uint8_t>(200 + k); }

using qlxtest::MARK_KEY;
using qlxtest::Watcher;

inline std::vector<uint8_t> solid_block(uint8_t colour)
{
    std::vector<uint8_t> px(1600, colour);
    return gfx::make_block(px.data(), 40, 40);
}

inline void write_bytes(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A PCX picture of w x h pixels in one colour, with its top-left 40 x 40 in
// another when corner differs.
inline void write_picture(const std::string& name, int w, int h, uint8_t colour, int corner = -1)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h, colour);
    if (corner >= 0)
        for (int y = 0; y < 40 && y < h; ++y)
            for (int x = 0; x < 40 && x < w; ++x) px[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(corner);
    RGB pal[256];
    for (int i = 0; i < 256; ++i) pal[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
    write_bytes(name, gfx::pcx_encode(px.data(), w, h, pal));
}

// explo.dat with `frames` frames, frame k all in frame_colour(k).
inline void write_explo(int frames)
{
    std::vector<uint8_t> file;
    for (int k = 0; k < frames; ++k) {
        auto b = solid_block(frame_colour(k));
        file.insert(file.end(), b.begin(), b.end());
    }
    write_bytes("explo.dat", file);
}

// The colour of the 40 x 40 square at (x, y), or MIXED.
inline uint8_t look_at(int x, int y)
{
    const auto& s = gfx::screen();
    uint8_t first = s.pixels[y][x];
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i)
            if (y + j < gfx::SCREEN_H && x + i < gfx::SCREEN_W && s.pixels[y + j][x + i] != first) return MIXED;
    return first;
}
inline uint8_t look(int c, int r) { return look_at(40 * c, 40 * r); }

class PitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        qlxtest::reset_platform();
        dir_ = qlxtest::make_temp_dir("gd");
        old_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);

        ASSERT_EQ(res640(), 1);
        using namespace qlx;
        pit = strarrayalloc(10, 10);
        newpit = strarrayalloc(10, 10);
        boxdata = rastalloc(28, CELL_BLOCK);
        for (int i = 0; i < 28; ++i) fill_block(boxdata[i], letter_colour(static_cast<uint8_t>('A' + i)));
        boxbackground = alloc(CELL_BLOCK);
        crusherbackground = alloc(CELL_BLOCK);
        crusherbackground2 = alloc(CELL_BLOCK);
        fill_block(crusherbackground2, TILE);
        tempbox = alloc(CELL_BLOCK);
        movebackground1 = alloc(48124);
        movebackground2 = alloc(64164);
        nsound = 1;
        nmusic = 1;
        soundcard = 0;
        draw_pit();
    }

    void TearDown() override
    {
        Watcher::stop();
        qlx::UnSetGameKeys();
        std::filesystem::current_path(old_dir_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        qlxtest::reset_platform();
    }

    static RasterBlock* alloc(size_t n)
    {
        auto* p = static_cast<RasterBlock*>(Fortify_malloc(n));
        std::memset(p, 0, n);
        return p;
    }
    static void fill_block(RasterBlock* b, uint8_t colour)
    {
        auto s = solid_block(colour);
        std::memcpy(b, s.data(), s.size());
    }

    // The play screen for the pit as it stands: rows 1 and 2 as the play
    // picture shows them, the tile in empty cells, the letters' images.
    static void draw_pit()
    {
        for (int c = 1; c <= 10; ++c) {
            drwfillbox(SET, ROW1_LOOK, 40 * c, 40, 40 * c + 39, 79);
            drwfillbox(SET, ROW2_LOOK, 40 * c, 80, 40 * c + 39, 119);
            for (int r = 3; r <= 10; ++r) {
                uint8_t v = qlx::pit[c - 1][r - 1];
                blkput(SET, 40 * c, 40 * r, v ? qlx::boxdata[v - 'A'] : qlx::crusherbackground2);
            }
        }
    }

    // Letters stacked on the bottom of column c, given from the top down.
    static void stack(int c, const std::string& letters)
    {
        int r = 10 - static_cast<int>(letters.size()) + 1;
        for (char l : letters) {
            qlx::pit[c - 1][r - 1] = static_cast<uint8_t>(l);
            blkput(SET, 40 * c, 40 * r, qlx::boxdata[l - 'A']);
            ++r;
        }
    }

    // Column c from row 1 down, '.' for an empty cell.
    static std::string column(int c)
    {
        std::string s;
        for (int r = 0; r < 10; ++r) s += qlx::pit[c - 1][r] ? static_cast<char>(qlx::pit[c - 1][r]) : '.';
        return s;
    }

    // Every cell of rows 3 to 10 shows what the pit holds (but the one to skip).
    static void expect_screen_matches_pit(int skip_c = 0, int skip_r = 0)
    {
        for (int c = 1; c <= 10; ++c)
            for (int r = 3; r <= 10; ++r) {
                if (c == skip_c && r == skip_r) continue;
                uint8_t v = qlx::pit[c - 1][r - 1];
                EXPECT_EQ(look(c, r), v ? letter_colour(v) : TILE) << "cell " << c << "," << r;
            }
    }

    std::filesystem::path dir_, old_dir_;
};

} // namespace gdtest
