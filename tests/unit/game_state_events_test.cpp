// The timed-event intervals and the event cycle: six wild letters, the bomb
// offer, the crusher offer, and back to the wild letter.
#include "game_state_board.h"

#include "platform/dos/dos.h"
#include "platform/pckeys.h"
#include "platform/program_variables.h"

namespace {

using namespace qlx;
using board::Board;

using plat::pc::DOWN;
using plat::pc::ENTER;

TEST(EventIntervals, TablesBySettingAndLevel)
{
    const int16_t expected[3][11] = {
        {50, 45, 41, 37, 33, 28, 24, 20, 18, 16, 9},
        {40, 37, 34, 32, 29, 24, 21, 18, 16, 13, 9},
        {30, 27, 24, 21, 19, 17, 15, 13, 11, 10, 9},
    };
    for (int s = 0; s < 3; ++s) {
        // event_interval works from timebonus, so each setting's row has to be copied there before
        // its levels are checked.
        std::memcpy(timebonus, bonustable[s], sizeof timebonus);
        for (int level = 0; level <= 10; ++level)
            EXPECT_EQ(event_interval(static_cast<int16_t>(level)), expected[s][level]) << s + 1 << " " << level;
        // A level past those listed gets the same 9 as level 10.
        EXPECT_EQ(event_interval(25), 9);
    }
    // A plain TEST has no Board teardown, so the timebonus written above is put back here.
    plat::reset_program_variables();
}

TEST_F(Board, CycleBringsSixWildLettersThenTheOffers)
{
    ch = 'K';
    // 0, 1 and 5 step on by one; 8 starts the cycle over and ends at 1, just as 0 does.
    for (int16_t from : {0, 1, 5, 8}) {
        SCOPED_TRACE(from);
        bonusrotation = from;
        wildflag = 0;
        startbonus = 77;
        event_cycle();
        EXPECT_EQ(bonusrotation, from == 8 ? 1 : from + 1);
        EXPECT_EQ(ch, '[');
        EXPECT_EQ(wildflag, 1);
        EXPECT_EQ(startbonus, 77); // renewed when the wild letter lands
    }
}

TEST_F(Board, BombOfferAcceptedWaitsForDownToBeReleased)
{
    // Only the first cell gets colour 7, yet the last check expects it in all ten cells of the top
    // row: after the offer that row is repainted with the first cell's picture.
    blkput(SET, 40, 40, board::block_of(7));
    ch = 'K';
    bonusrotation = 6;
    startbonus = 77;
    uint64_t t = headless::now_ms();
    // Down is held from t + 100 to t + 400, so a return on the press alone would fail the time
    // check below.
    headless::key_press(DOWN, t + 100, 300);
    event_cycle();
    EXPECT_GE(headless::now_ms(), t + 400);
    EXPECT_EQ(bonusrotation, 7);
    EXPECT_EQ(ch, '\\');
    EXPECT_EQ(bombflag, 1);
    EXPECT_EQ(startbonus, 77); // renewed by the explosion
    for (int x = 40; x <= 400; x += 40) EXPECT_TRUE(board::square_is(x, 40, 7)) << x;
}

TEST_F(Board, DeclinedOffersStartANewInterval)
{
    for (int16_t from : {6, 7}) {
        SCOPED_TRACE(from);
        restart_keys();
        board::set_rows(10, {"ABCDEFGHIJ"});
        ch = 'K';
        bonusrotation = from;
        startbonus = 77;
        headless::key_press(ENTER, headless::now_ms() + 1500);
        event_cycle();
        EXPECT_EQ(bonusrotation, from + 1);
        EXPECT_EQ(ch, 'K');
        EXPECT_EQ(bombflag, 0);
        // Declining renews startbonus at once, so the 77 must be gone, whereas accepting the bomb
        // leaves it in place.
        EXPECT_EQ(startbonus, static_cast<int32_t>(dos::time(nullptr)));
        EXPECT_EQ(board::row_text(10), "ABCDEFGHIJ");
    }
}

} // namespace
