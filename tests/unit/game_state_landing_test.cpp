// The fall by pixels and the landing: where a piece comes to rest, the step
// count, the game-over test, the wild letter, the word check with its
// removal and the re-check of the row into which letters dropped.
#include "game_state_board.h"

#include "game/landing.h"
#include "game/status.h"
#include "platform/dos/dos.h"
#include "platform/pckeys.h"
#include "platform/runtime.h"

namespace {

using namespace qlx;
using board::Board;

int fall_until_landed(uint8_t ch, int (*fall)(uint8_t))
{
    int calls = 0;
    while (++calls < 1000 && fall(ch) != 5) {}
    return calls;
}

TEST_F(Board, PieceInAnEmptyColumnLandsInRow10)
{
    board::put_piece_at(3, 40);
    EXPECT_EQ(fall_until_landed('C', drop_letter), 360);
    EXPECT_EQ(pit[2][9], 'C');
    EXPECT_TRUE(board::square_is(120, 400, board::letter_colour('C' - 65)));
    // 359 counted steps: the one that reached y 400 is not counted.
    EXPECT_EQ(totdowns, 9);
    // Ready for the next piece at the start cell.
    EXPECT_EQ(col, 5);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(pixelcol, 200);
    EXPECT_EQ(pixelrow, 40);
}

TEST_F(Board, PieceOnAStackLandsAlignedAboveIt)
{
    board::set_rows(10, {"..X......."});
    board::put_piece_at(3, 40);
    EXPECT_EQ(fall_until_landed('C', drop_letter3), 40);
    EXPECT_EQ(board::row_text(9), "..C.......");
    EXPECT_TRUE(board::square_is(120, 360, board::letter_colour(2)));
    // 320 steps, the last one (on top of the X) counted too.
    EXPECT_EQ(totdowns, 10);
}

TEST_F(Board, FallStepsDrawThePieceAndCountCyclically)
{
    board::put_piece_at(7, 40);
    board::draw_piece('E');
    for (int i = 1; i <= 12; ++i) {
        ASSERT_EQ(drop_letter('E'), 0);
        EXPECT_EQ(totdowns, (i - 1) % 10 + 1);
    }
    EXPECT_EQ(pixelrow, 52);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(board::pixel(280, 52), board::letter_colour(4));
    EXPECT_EQ(board::pixel(280, 51), board::TILE); // erased where it was
    ASSERT_EQ(drop_letter2('E'), 0);
    EXPECT_EQ(pixelrow, 54);
    // 399: still row 9, overlapping rows 9 and 10; one more pixel lands it.
    board::put_piece_at(10, 399);
    EXPECT_EQ(row, 9);
    EXPECT_EQ(drop_letter('E'), 5);
    EXPECT_EQ(pit[9][9], 'E');
}

TEST_F(Board, RestingInRow3PlaysOnRestingInRow2EndsTheGame)
{
    board::set_rows(4,
                    {"....X.....", "....X.....", "....X.....", "....X.....", "....X.....", "....X.....", "....X....."});
    EXPECT_EQ(fall_until_landed('A', drop_letter), 80);
    EXPECT_EQ(pit[4][2], 'A');

    // Now the column is full up to row 3: the next piece rests in row 2.
    // The game-over screen and the high-score list each wait for a key.
    for (int i = 1; i <= 4; ++i) headless::key_press(plat::pc::SPACE, headless::now_ms() + 1000 * i);
    board::put_piece_at(5, 40);
    try {
        fall_until_landed('B', drop_letter);
        ADD_FAILURE() << "the game went on";
    } catch (const plat::ProgramExit& e) {
        EXPECT_EQ(e.code, 3);
    }
    EXPECT_EQ(pit[4][1], 0);                                   // neither stored ...
    EXPECT_NE(board::pixel(200, 80), board::letter_colour(1)); // ... nor drawn
}

TEST_F(Board, BombRestingInRow2DoesNotEndTheGame)
{
    board::set_rows(3, {"....X.....", "....X.....", "....X.....", "....X.....", "....X.....", "....X.....",
                        "....X.....", "....X....."});
    bombflag = 1;
    board::put_piece_at(5, 40);
    EXPECT_EQ(fall_until_landed('\\', drop_letter3), 5);
    EXPECT_EQ(pit[4][1], '\\');
    EXPECT_TRUE(board::square_is(200, 80, board::letter_colour(27)));
    // The position stays for the explosion.
    EXPECT_EQ(row, 2);
    EXPECT_EQ(pixelrow, 80);
    EXPECT_EQ(bombflag, 1);
}

TEST_F(Board, WildLetterBecomesALetterAndStartsANewInterval)
{
    startbonus = 12345;
    board::put_piece_at(2, 399);
    ASSERT_EQ(drop_letter('K'), 5);
    EXPECT_EQ(startbonus, 12345); // an ordinary letter leaves the clock alone

    wildflag = 1;
    board::put_piece_at(1, 399);
    ASSERT_EQ(drop_letter('['), 5);
    EXPECT_GE(pit[0][9], 'A');
    EXPECT_LE(pit[0][9], 'Z');
    EXPECT_TRUE(board::square_is(40, 400, board::letter_colour(pit[0][9] - 65)));
    EXPECT_EQ(startbonus, static_cast<int32_t>(dos::time(nullptr)));
    EXPECT_EQ(wildflag, 0);

    // A wild letter named while it fell stays what it was named.
    wildflag = 1;
    board::put_piece_at(3, 399);
    ASSERT_EQ(drop_letter('E'), 5);
    EXPECT_EQ(pit[2][9], 'E');
}

TEST_F(Board, FourAndThreeLetterWordsUnderAnX)
{
    board::add_words({"cats", "cat"});
    board::set_rows(9, {"...X......", "..CAT....."});
    board::put_piece_at(6, 399);
    ASSERT_EQ(drop_letter('S'), 5);
    EXPECT_EQ(board::row_text(9), "..........");
    EXPECT_EQ(board::row_text(10), "..........");
    EXPECT_EQ(playerwords, 2);
    EXPECT_STREQ(wordchart[0].words, "cats");
    EXPECT_STREQ(wordchart[1].words, "cat");
    EXPECT_EQ(playerscore, 42u + 17u);
    for (int c = 3; c <= 6; ++c) EXPECT_TRUE(board::square_is(40 * c, 400, board::TILE)) << c;
    EXPECT_EQ(rowdown, 0);
}

TEST_F(Board, HorizontalAndVerticalWordThroughTheLandedLetter)
{
    board::add_words({"cat", "cow"});
    board::set_rows(6, {"...BD.....", "...AT.....", "..OXX.....", "..WXX.....", "..XXX....."});
    board::put_piece_at(3, 279);
    ASSERT_EQ(drop_letter('C'), 5);
    EXPECT_EQ(playerwords, 2);
    EXPECT_STREQ(wordchart[0].words, "cat");
    EXPECT_STREQ(wordchart[1].words, "cow");
    EXPECT_EQ(board::row_text(6), "..........");
    EXPECT_EQ(board::row_text(7), "...BD.....");
    EXPECT_EQ(board::row_text(8), "...XX.....");
    EXPECT_EQ(board::row_text(9), "...XX.....");
    EXPECT_EQ(board::row_text(10), "..XXX.....");
    EXPECT_TRUE(board::square_is(120, 280, board::TILE));
    EXPECT_TRUE(board::square_is(160, 280, board::letter_colour('B' - 65)));
}

TEST_F(Board, RecheckOfTheRowReachesColumn7Only)
{
    // "cat" lands with its C in column 2; D and O drop into row 7 and make
    // "dog" with the G there. "elk" in columns 8 to 10 is beyond the re-check.
    board::add_words({"cat", "dog", "elk"});
    board::set_rows(6, {"..DO......", "..ATG.ZELK", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX"});
    board::put_piece_at(2, 279);
    ASSERT_EQ(drop_letter('C'), 5);
    EXPECT_EQ(playerwords, 2);
    EXPECT_STREQ(wordchart[0].words, "cat");
    EXPECT_STREQ(wordchart[1].words, "dog");
    EXPECT_EQ(board::row_text(6), "..........");
    EXPECT_EQ(board::row_text(7), "......ZELK");
    EXPECT_EQ(rowdown, 0);
    EXPECT_EQ(col, 5);
    EXPECT_EQ(row, 1);
}

} // namespace

namespace {

TEST_F(Board, LandingChecksTheHeap)
{
    const uint8_t guard = qlx::pit[2][10]; // just past the block of column 3
    qlx::pit[2][10] = static_cast<uint8_t>(guard ^ 0xFF);
    board::put_piece_at(5, 399);
    testing::internal::CaptureStderr();
    ASSERT_EQ(qlx::drop_letter('A'), 5);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("state.cpp"), std::string::npos) << err;   // where the block was made
    EXPECT_NE(err.find("landing.cpp"), std::string::npos) << err; // where the check ran
    qlx::pit[2][10] = guard;
}

} // namespace
