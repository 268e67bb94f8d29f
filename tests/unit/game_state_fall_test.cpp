// The falling letter under the keys: sideways moves and their waits, the
// fast fall and its point, the flip, the wild letter's choice, the fall
// interval by level, and the bomb that only Down and the sideways sinking move.
#include "game_state_board.h"

#include <algorithm>
#include <vector>

#include "game/fall.h"
#include "game/landing.h"
#include "platform/pckeys.h"

namespace {

using namespace qlx;
using board::Board;

using plat::pc::DOWN;
using plat::pc::ENTER;
using plat::pc::ESC;
using plat::pc::LEFT;
using plat::pc::RIGHT;
constexpr int PAD_LEFT = plat::pc::KP_4;

uint64_t t0() { return headless::now_ms(); }

TEST_F(Board, SidewaysMovesNeedTheNeighbouringCellsFree)
{
    struct Case {
        const char* what;
        int col, pixelrow;
        int16_t direction;
        int expected_col;
    } const cases[] = {
        {"aligned in row 4 beside a stack up to row 5", 5, 160, MOVE_LEFT, 5},
        {"one pixel higher, over rows 3 and 4", 5, 159, MOVE_LEFT, 4},
        {"aligned in row 3, rows 3 and 4 free", 5, 120, MOVE_LEFT, 4},
        {"overlapping rows 4 and 5", 5, 161, MOVE_LEFT, 5},
        {"right, nothing in the way", 5, 160, MOVE_RIGHT, 6},
        {"left edge", 1, 200, MOVE_LEFT, 1},
        {"right edge", 10, 200, MOVE_RIGHT, 10},
        {"no direction", 5, 200, MOVE_NONE, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board::set_rows(
            4, {"..........", "...X......", "...X......", "...X......", "...X......", "...X......", "...X......"});
        board::put_piece_at(c.col, c.pixelrow);
        movedhoriz = 0;
        board::draw_piece('A');
        uint64_t before = t0();
        EXPECT_EQ(move_letter(c.direction, 'A'), 0);
        EXPECT_EQ(col, c.expected_col);
        EXPECT_EQ(pixelcol, 40 * c.expected_col);
        EXPECT_EQ(pixelrow, c.pixelrow);
        bool moved = c.expected_col != c.col;
        EXPECT_EQ(movedhoriz, moved ? 1 : 0);
        EXPECT_EQ(t0() - before >= 150, moved);
        if (moved) {
            EXPECT_EQ(board::pixel(40 * c.expected_col, c.pixelrow), board::letter_colour(0));
            EXPECT_EQ(board::pixel(40 * c.col, c.pixelrow), board::TILE);
            blkput(SET, 40 * c.expected_col, c.pixelrow, crusherbackground2);
        } else {
            blkput(SET, 40 * c.col, c.pixelrow, crusherbackground2);
        }
        if (c.pixelrow % 40) blkput(SET, 40 * c.col, c.pixelrow / 40 * 40 + 40, crusherbackground2);
    }
}

TEST_F(Board, FastFallGivesAPointEvery16Steps)
{
    board::draw_piece('T');
    for (int i = 1; i <= 16; ++i) {
        ASSERT_EQ(move_letter(MOVE_DOWN, 'T'), 0);
        EXPECT_EQ(downs, i % 16);
    }
    EXPECT_EQ(pixelrow, 40 + 16 * 8);
    EXPECT_EQ(playerscore, 1u);
    // The step that lands the piece counts as well.
    downs = 15;
    board::put_piece_at(5, 392);
    EXPECT_EQ(move_letter(MOVE_DOWN, 'T'), 5);
    EXPECT_EQ(pit[4][9], 'T');
    EXPECT_EQ(playerscore, 2u);
    EXPECT_EQ(downs, 0);
}

TEST_F(Board, EscEndsTheLoopAtOnce)
{
    board::draw_piece('A');
    headless::key_down(ESC, t0());
    EXPECT_EQ(move_loop('A'), 113);
    EXPECT_EQ(pixelrow, 40);
}

TEST_F(Board, LeftAndRightTogetherMoveRightDownWinsOverBoth)
{
    board::draw_piece('A');
    headless::key_down(LEFT, t0());
    headless::key_down(RIGHT, t0());
    headless::key_down(ESC, t0() + 100); // during the 150 ms wait
    EXPECT_EQ(move_loop('A'), 113);
    EXPECT_EQ(col, 6);
    EXPECT_EQ(pixelrow, 42); // the two-pixel fall after the move

    restart_keys();
    board::put_piece_at(5, 40);
    headless::key_down(PAD_LEFT, t0());
    headless::key_down(DOWN, t0());
    headless::key_down(ESC, t0() + 100);
    EXPECT_EQ(move_loop('A'), 113);
    EXPECT_EQ(col, 5);
    EXPECT_GE(pixelrow, 40 + 4 * 8);
}

TEST_F(Board, WildLetterTakesTheFirstTypedLetter)
{
    struct Case {
        const char* typed;
        uint8_t stored;
    } const cases[] = {{"7e", 'E'}, {"ex", 'E'}, {"Q", 'Q'}};
    int c = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        restart_keys();
        wildflag = 1;
        board::put_piece_at(5, 40);
        board::draw_piece('[');
        headless::type_text(k.typed, t0() + 10);
        headless::key_down(DOWN, t0() + 400);
        ASSERT_EQ(move_loop('['), 5);
        EXPECT_EQ(pit[4][10 - c], k.stored);
        EXPECT_EQ(wildflag, 0);
        ++c;
    }
}

TEST_F(Board, EnterFlipsAtTheFallIntervalAndDrops16Pixels)
{
    board::draw_piece('E');
    headless::key_down(ENTER, t0());
    headless::key_down(ESC, t0() + 60); // caught after the first flip
    EXPECT_EQ(move_loop('E'), 113);
    EXPECT_EQ(pixelrow, 40 + 16 + 1);
    EXPECT_EQ(board::pixel(200, 57), board::letter_colour('M' - 65));
}

TEST_F(Board, FallIntervalByLevel)
{
    const int16_t expected[] = {50, 47, 39, 31, 23, 18, 15, 10, 5, 1};
    for (int level = 0; level < 10; ++level) EXPECT_EQ(fall_interval(static_cast<int16_t>(level)), expected[level]);
    EXPECT_EQ(fall_interval(10), 1);
    EXPECT_EQ(fall_interval(12), 1);

    // Down the whole of an empty column: one pixel per interval, and each
    // step waits for one display frame as well, so a pixel takes the
    // interval plus 1/60 s, as in the real window (whose polls cost a
    // microsecond or so, not the 20 us of the virtual clock's default).
    for (int level : {0, 1, 2, 3, 5, 9, 12}) {
        SCOPED_TRACE(level);
        restart_keys();
        headless::set_poll_step_us(1);
        playerlevel = static_cast<int16_t>(level);
        board::put_piece_at(5, 40);
        board::draw_piece('A');
        const uint64_t start = headless::now_us();
        ASSERT_EQ(move_loop('A'), LANDED);
        const double per_pixel_ms = (headless::now_us() - start) / 1000.0 / 360;
        EXPECT_NEAR(per_pixel_ms, fall_interval(playerlevel) + 1000.0 / 60, (fall_interval(playerlevel) + 16.67) / 100);
        pit[4][9] = 0;
        blkput(SET, 200, 400, crusherbackground2);
    }
}

// The thread held up for a few milliseconds between the loop's clock read
// and its key queries (pre-empted, a page fault), at every pass or at some:
// the letter goes on falling at its rate, never stopping for more than a
// step, and what the hold-ups cost is made up by the waits after them.
TEST_F(Board, AThreadHeldUpBetweenItsClockReadAndItsKeysStillFallsAtItsRate)
{
    struct Case {
        int level;
        uint64_t gap_us;
        int every; // clock reads
    } const cases[] = {{0, 3000, 1}, {0, 5000, 7}, {3, 2500, 1}, {9, 3000, 16}, {9, 2000, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", " << c.gap_us << " us every " << c.every);
        restart_keys();
        headless::set_time_limit_ms(120'000);
        int reads = 0;
        bool after_read = false;
        headless::on_poll([&](bool clock_read) -> uint64_t {
            if (clock_read) {
                after_read = ++reads % c.every == 0;
                return 0;
            }
            const bool held = after_read;
            after_read = false;
            return held ? c.gap_us : 0;
        });
        std::vector<uint64_t> shown;
        headless::on_present([&](const gfx::Screen&) { shown.push_back(headless::now_us()); });
        playerlevel = static_cast<int16_t>(c.level);
        board::put_piece_at(5, 40);
        board::draw_piece('A');
        const uint64_t start = headless::now_us();
        int how = 0;
        EXPECT_NO_THROW(how = move_loop('A'));
        headless::on_poll(nullptr);
        headless::on_present(nullptr);
        EXPECT_EQ(how, LANDED);
        const double step_ms = fall_interval(playerlevel) + 1000.0 / 60;
        const double per_pixel_ms = (headless::now_us() - start) / 1000.0 / 360;
        EXPECT_NEAR(per_pixel_ms, step_ms, step_ms / 100);
        uint64_t longest = 0;
        for (size_t i = 1; i < shown.size(); ++i) longest = std::max(longest, shown[i] - shown[i - 1]);
        EXPECT_LE(longest / 1000.0, 2 * step_ms);
        pit[4][9] = 0;
        blkput(SET, 200, 400, crusherbackground2);
    }
}

TEST_F(Board, BombFallsOnlyWithDownOrSideways)
{
    bombflag = 1;
    board::draw_piece('\\');
    headless::key_press(LEFT, t0() + 100, 100);
    headless::key_down(ESC, t0() + 3000);
    EXPECT_EQ(move_loop('\\'), 113);
    EXPECT_EQ(col, 4);
    EXPECT_EQ(pixelrow, 42);
    EXPECT_EQ(bombflag, 1);
}

TEST_F(Board, BombBroughtToRestBySinkingWaitsForDownAndGoesOffWhereItLies)
{
    // Left takes the bomb over rows 9 and 10 of column 4; its two-pixel
    // sinking brings it to rest on the stack in row 9.
    board::set_rows(10, {"...XX....."});
    bombflag = 1;
    board::put_piece_at(5, 358);
    board::draw_piece('\\');
    headless::key_press(LEFT, t0() + 10, 100);
    headless::key_press(RIGHT, t0() + 1000, 100); // it moves no more
    headless::key_down(ESC, t0() + 3000);
    EXPECT_EQ(move_loop('\\'), 113);
    EXPECT_EQ(bombflag, 1);
    EXPECT_EQ(col, 4);
    EXPECT_EQ(board::row_text(10), "...XX.....");

    board::set_rows(10, {"...XX....."});
    bombflag = 1;
    board::put_piece_at(5, 358);
    board::draw_piece('\\');
    headless::key_up(ESC, t0());
    headless::key_press(LEFT, t0() + 10, 100);
    headless::key_press(DOWN, t0() + 2000, 100);
    EXPECT_EQ(move_loop('\\'), 5);
    EXPECT_EQ(bombflag, 0);
    EXPECT_EQ(board::row_text(9), "..........");
    EXPECT_EQ(board::row_text(10), "..........");
}

} // namespace
