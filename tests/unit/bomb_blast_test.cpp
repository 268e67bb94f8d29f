// The bomb's drop and blast: the landing cell, the blast area cut at the
// edges, the explosion frame of each cell, the 500 ms of blasted cells, the
// clearing, the gap closed in the blast's columns, the redraw, and what
// explo.dat trouble does.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bomb_crusher_fixture.h"
#include "game/bomb.h"
#include "game/fall.h"

namespace {

using namespace qlx;
using namespace gdtest;

// The screen and pit while the blasted cells are marked.
struct BlastView {
    bool seen = false;
    std::array<std::array<uint8_t, 10>, 10> pit{}; // [c][r] from 0
    std::array<std::array<uint8_t, 10>, 10> look{};
    bool text_at_400 = false;
    bool text_at_460 = false;
};

bool white_text_at(int y)
{
    const auto& s = gfx::screen();
    for (int j = y; j < y + 8; ++j)
        for (int i = 0; i < 80; ++i)
            if (s.pixels[j][i] == 15) return true;
    return false;
}

class Bomb : public PitTest {
protected:
    void SetUp() override
    {
        PitTest::SetUp();
        loadexplodefile();
        write_explo(25);
    }

    // The bomb accepted and hanging at the top of column c.
    static void hang_bomb(int16_t c)
    {
        bombflag = 1;
        col = c;
        row = 1;
        pixelcol = static_cast<int16_t>(40 * c);
        pixelrow = 40;
        spritegap(15, pixelcol, pixelrow, boxdata[27], boxbackground);
    }

    BlastView drop_and_watch()
    {
        BlastView view;
        Watcher::start(
            [&view] {
                bool marked = false;
                for (int c = 0; c < 10; ++c)
                    for (int r = 0; r < 10; ++r) marked |= pit[c][r] == 32;
                if (!marked) return false;
                view.seen = true;
                for (int c = 0; c < 10; ++c)
                    for (int r = 0; r < 10; ++r) {
                        view.pit[c][r] = pit[c][r];
                        view.look[c][r] = look(c + 1, r + 1);
                    }
                view.text_at_400 = white_text_at(400);
                view.text_at_460 = white_text_at(460);
                return true;
            },
            0, 3000);
        EXPECT_EQ(drop_bomb('\\'), LANDED);
        Watcher::stop();
        return view;
    }
};

// The blasted cells with the frame each one showed, by (column, row).
using FrameMap = std::map<std::pair<int, int>, int>;

FrameMap blasted(const BlastView& v)
{
    FrameMap m;
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r)
            if (v.pit[c][r] == 32) m[{c + 1, r + 1}] = v.look[c][r] - frame_colour(0);
    return m;
}

TEST_F(Bomb, BlastsTheCellsAroundItsLandingAndClosesTheGap)
{
    struct Case {
        const char* name;
        int16_t bomb_col;
        std::vector<std::pair<int, std::string>> stacks;
        FrameMap frames;
        std::vector<std::pair<int, std::string>> after; // columns, row 1 first
    };
    const Case cases[] = {
        {"empty column: rows 9 and 10 of three columns, side letters come down 2",
         5,
         {{4, "ABCDE"}, {6, "XY"}, {7, "QRS"}},
         {{{4, 9}, 0}, {{5, 9}, 1}, {{6, 9}, 2}, {{4, 10}, 5}, {{5, 10}, 6}, {{6, 10}, 7}},
         {{4, ".......ABC"}, {5, ".........."}, {6, ".........."}, {7, ".......QRS"}}},
        {"column 1: the left frames",
         1,
         {{2, "ABC"}, {3, "DE"}},
         {{{1, 9}, 0}, {{2, 9}, 1}, {{1, 10}, 5}, {{2, 10}, 6}},
         {{1, ".........."}, {2, ".........A"}, {3, "........DE"}}},
        {"column 10: cut at the right edge",
         10,
         {{9, "AB"}},
         {{{9, 9}, 0}, {{10, 9}, 1}, {{9, 10}, 5}, {{10, 10}, 6}},
         {{9, ".........."}, {10, ".........."}}},
        {"on a stack topped in row 6: rows 4 to 6, a row-3 letter comes down 3",
         5,
         {{4, "KLMNOPQR"}, {5, "FGHIJ"}, {6, "ST"}},
         {{{4, 4}, 0},
          {{5, 4}, 1},
          {{6, 4}, 2},
          {{4, 5}, 5},
          {{5, 5}, 6},
          {{6, 5}, 7},
          {{4, 6}, 10},
          {{5, 6}, 11},
          {{6, 6}, 12}},
         {{4, ".....KOPQR"}, {5, "......GHIJ"}, {6, "........ST"}}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        TearDown();
        SetUp();
        for (const auto& [c, letters] : t.stacks) stack(c, letters);
        hang_bomb(t.bomb_col);
        startbonus = 5;

        BlastView view = drop_and_watch();
        ASSERT_TRUE(view.seen);
        EXPECT_EQ(blasted(view), t.frames);
        EXPECT_FALSE(view.text_at_400 || view.text_at_460);

        for (const auto& [c, expected] : t.after) EXPECT_EQ(column(c), expected) << "column " << c;
        expect_screen_matches_pit();
        EXPECT_EQ(bombflag, 0);
        EXPECT_EQ(row, 1);
        EXPECT_EQ(col, 5);
        EXPECT_EQ(startbonus, dos::time(nullptr));
        EXPECT_EQ(playerscore, 0u);
        for (int c = 1; c <= 10; ++c) {
            EXPECT_EQ(look(c, 1), ROW1_LOOK);
            EXPECT_EQ(look(c, 2), ROW2_LOOK);
        }
    }
}

// A bomb that lands in row 2 does not end the game; rows 1 and 2 take the
// look of their left-edge cell back, also when that cell was blasted too.
TEST_F(Bomb, LandingInRowTwoClearsTheTopRowsWithTheirOwnLook)
{
    for (int16_t bomb_col : {5, 2, 1}) {
        SCOPED_TRACE(bomb_col);
        TearDown();
        SetUp();
        stack(bomb_col, "ABCDEFGH"); // topped in row 3
        if (bomb_col < 10) stack(bomb_col + 1, "IJKLMNOP");
        hang_bomb(bomb_col);

        BlastView view = drop_and_watch();
        ASSERT_TRUE(view.seen);
        EXPECT_EQ(blasted(view).size(), bomb_col == 1 ? 6u : 9u);
        EXPECT_EQ(blasted(view).at({bomb_col, 2}), bomb_col == 1 ? 5 : 6);

        EXPECT_EQ(column(bomb_col), "...BCDEFGH");
        EXPECT_EQ(column(bomb_col + 1), "...JKLMNOP");
        for (int c = 1; c <= 10; ++c) {
            EXPECT_EQ(look(c, 1), ROW1_LOOK) << "row 1, column " << c;
            EXPECT_EQ(look(c, 2), ROW2_LOOK) << "row 2, column " << c;
        }
        expect_screen_matches_pit();
        EXPECT_EQ(bombflag, 0);
    }
}

// Brought to rest by its sinking after sideways moves, the bomb goes off
// where it lies, without falling into the cell below.
TEST_F(Bomb, BombAlreadyRestingExplodesWhereItLies)
{
    stack(5, "AB");
    bombflag = 1;
    col = 5;
    row = 8;
    pixelcol = 200;
    pixelrow = 320;
    pit[4][7] = '\\';
    blkput(SET, 200, 320, boxdata[27]);

    BlastView view = drop_and_watch();
    ASSERT_TRUE(view.seen);
    EXPECT_EQ(blasted(view).size(), 9u);
    EXPECT_EQ(blasted(view).at({5, 8}), 6);
    EXPECT_EQ(column(5), ".........B");
    expect_screen_matches_pit();
}

TEST_F(Bomb, ExplosionFileTroubleDrawsWhatItCanAndTheBlastGoesOn)
{
    auto frame_with_header = [](int k, uint16_t w1, uint16_t h1) {
        auto b = solid_block(frame_colour(k));
        b[0] = static_cast<uint8_t>(w1);
        b[1] = static_cast<uint8_t>(w1 >> 8);
        b[2] = static_cast<uint8_t>(h1);
        b[3] = static_cast<uint8_t>(h1 >> 8);
        return b;
    };
    struct Case {
        const char* name;
        std::function<void()> make_file;
        FrameMap frames; // what each blasted cell showed (-1: not a frame)
        bool text_at_400;
    };
    // The blast of a bomb in column 5 of an empty pit: cells (4..6, 9..10).
    auto none = static_cast<int>(TILE) - frame_colour(0);
    const Case cases[] = {
        {"missing file: no frames, the text",
         [] { std::filesystem::remove("explo.dat"); },
         {{{4, 9}, none},
          {{5, 9}, none},
          {{6, 9}, none},
          {{4, 10}, none},
          {{5, 10}, letter_colour('\\') - frame_colour(0)},
          {{6, 10}, none}},
         true},
        {"frame 1 not 40 x 40: that cell keeps its look",
         [&] {
             std::vector<uint8_t> file;
             for (int k = 0; k < 13; ++k) {
                 auto b = k == 1 ? frame_with_header(k, 19, 39) : solid_block(frame_colour(k));
                 file.insert(file.end(), b.begin(), b.end());
             }
             write_bytes("explo.dat", file);
         },
         {{{4, 9}, 0}, {{5, 9}, none}, {{6, 9}, 2}, {{4, 10}, 5}, {{5, 10}, 6}, {{6, 10}, 7}},
         false},
        {"file of 6 frames: the reads past its end leave the last frame read",
         [] { write_explo(6); },
         {{{4, 9}, 0}, {{5, 9}, 1}, {{6, 9}, 2}, {{4, 10}, 5}, {{5, 10}, 5}, {{6, 10}, 5}},
         false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        TearDown();
        SetUp();
        t.make_file();
        stack(7, "AB");
        hang_bomb(5);

        BlastView view = drop_and_watch();
        ASSERT_TRUE(view.seen);
        EXPECT_EQ(blasted(view), t.frames);
        EXPECT_EQ(view.text_at_400, t.text_at_400);
        EXPECT_FALSE(view.text_at_460);

        EXPECT_EQ(column(5), "..........");
        EXPECT_EQ(column(7), "........AB");
        // The text stays over the bottom-left cell.
        if (t.text_at_400)
            expect_screen_matches_pit(1, 10);
        else
            expect_screen_matches_pit();
        EXPECT_EQ(white_text_at(400), t.text_at_400);
        EXPECT_EQ(bombflag, 0);
    }
}

TEST_F(Bomb, FrameOffsetsAreTheFileFrames)
{
    for (int k = 0; k < 25; ++k) EXPECT_EQ(filepos[k], 1604 * k);
    // The frame of a cell is chosen from a grid five frames wide.
    explodeselect(2, 2, 120, 200);
    EXPECT_EQ(look_at(120, 200), frame_colour(12));
    explodeselect(1, 0, 120, 200);
    EXPECT_EQ(look_at(120, 200), frame_colour(1));
}

} // namespace
