// The question of an offered event (Down accepts, Enter declines and wins,
// a Down still held is no answer, typed characters are dropped) and the
// crusher: the lowest empty row, the pit and the screen one row lower, the
// question removed and a new event interval either way.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bomb_crusher_fixture.h"
#include "game/crusher.h"

namespace {

using namespace qlx;
using namespace gdtest;

constexpr uint8_t QUESTION = 80;
constexpr uint8_t CRUSHER = 90;
constexpr uint8_t BELOW_PIT = 12; // the play screen under the pit

struct Sample {
    uint64_t ms;
    uint8_t top_left;             // the look of the cell at (40, 40)
    // Index r - 1 holds row r, so column1[5] is row 6.
    std::vector<uint8_t> column1; // the looks of column 1, rows 1 to 11
};

class Event : public PitTest {
protected:
    void SetUp() override
    {
        PitTest::SetUp();
        // Both question pictures get the same look, so one test of top_left serves either event.
        write_picture("bombques.pic", 400, 40, QUESTION);
        write_picture("crushqu.pic", 400, 40, QUESTION);
        write_picture("crusher.pic", 400, 40, CRUSHER);
        SetGameKeys();
    }

    // Samples the screen every 10 ms of the program's run.
    void watch(uint64_t to_ms)
    {
        // Samples of an earlier run would otherwise answer for this one, since a test with several
        // cases calls watch once in each.
        samples_.clear();
        Watcher::start(
            [this] {
                Sample s{headless::now_ms(), look_at(40, 40), {}};
                for (int y = 40; y <= 440; y += 40) s.column1.push_back(look_at(40, y));
                samples_.push_back(std::move(s));
                return false;
            },
            5, to_ms);
    }
    // True as soon as one sample satisfies p; with no samples it is false. A look that lasts only
    // part of the run can be checked this way after the call has returned.
    bool ever(const std::function<bool(const Sample&)>& p) const
    {
        for (const Sample& s : samples_)
            if (p(s)) return true;
        return false;
    }

    std::vector<Sample> samples_;
};

TEST_F(Event, AskabortAnswers)
{
    struct Case {
        const char* name;
        std::function<void()> keys;
        int answer;
        // An absolute time on the virtual clock. The answer must come within 20 ms from it, so a
        // Down pressed at 100 must be answered at 100 to 119 ms.
        uint64_t not_before_ms; // the answer comes no earlier
        uint64_t no_picture_until_ms;
    };
    const Case cases[] = {
        {"Down accepts", [] { headless::key_press(plat::pc::DOWN, 100, 50); }, 1, 100, 0},
        {"keypad Down accepts", [] { headless::key_press(plat::pc::KP_2, 100, 50); }, 1, 100, 0},
        {"Enter declines", [] { headless::key_press(plat::pc::ENTER, 100, 50); }, -1, 100, 0},
        {"Down and Enter together decline",
         [] {
             // Both keys go down in the same millisecond, so the answer -1 shows that Enter takes
             // precedence over Down.
             headless::key_down(plat::pc::DOWN, 100);
             headless::key_down(plat::pc::ENTER, 100);
         },
         -1, 100, 0},
        {"a Down still held waits for its release and a new press",
         [] {
             // Held from 0 and released at 300, this Down must not count. The question may appear
             // only from 300 on, and the press at 500 gives the answer.
             headless::key_down(plat::pc::DOWN, 0);
             headless::key_up(plat::pc::DOWN, 300);
             headless::key_press(plat::pc::DOWN, 500, 50);
         },
         1, 500, 300},
        {"a keypad Down still held, then Enter",
         [] {
             headless::key_down(plat::pc::KP_2, 0);
             headless::key_up(plat::pc::KP_2, 300);
             headless::key_press(plat::pc::ENTER, 400, 50);
         },
         -1, 400, 300},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // The framework calls SetUp once per test, so each case rebuilds the fixture by hand; the
        // times in the table count from that fresh start.
        TearDown();
        SetUp();
        t.keys();
        headless::type_text("xy", 1, 5);
        dos::delay(20); // the held key and the typing arrive first
        // The watcher has to be running before askabort, which returns only once it has an answer.
        watch(1000);

        EXPECT_EQ(askabort("bombques.pic"), t.answer);
        EXPECT_GE(headless::now_ms(), t.not_before_ms);
        EXPECT_LT(headless::now_ms(), t.not_before_ms + 20);
        std::string left;
        while (int16_t c = ReadNextChar()) left += static_cast<char>(c);
        // Enter leaves its own carriage return to be read, while Down leaves nothing. The x and y
        // typed before the question must be gone in both cases.
        EXPECT_EQ(left, t.answer == -1 ? "\r" : "") << "what was typed before is dropped";
        EXPECT_EQ(look_at(40, 40), QUESTION) << "the picture stays for the caller";
        // No sample can be earlier than 0 ms, so this check bites only in the two cases with a
        // held key.
        EXPECT_FALSE(ever([&](const Sample& s) { return s.ms < t.no_picture_until_ms && s.top_left == QUESTION; }));
        Watcher::stop();
    }
}

TEST_F(Event, DeclinedCrusherLeavesThePit)
{
    stack(2, "ABCD");
    stack(7, "EF");
    // A marker value: the check at the end passes only if crusher() has set startbonus to the
    // current second.
    startbonus = 3;
    headless::key_press(plat::pc::ENTER, 100, 50);
    watch(400);

    crusher();
    // Without proof that the question was shown, finding the top row clear afterwards would say
    // nothing about its removal.
    EXPECT_TRUE(ever([](const Sample& s) { return s.top_left == QUESTION; }));
    // column() lists rows 1 to 10 from the top with a dot for an empty cell, so ABCD fills rows 7
    // to 10.
    EXPECT_EQ(column(2), "......ABCD");
    EXPECT_EQ(column(7), "........EF");
    expect_screen_matches_pit();
    for (int c = 1; c <= 10; ++c) {
        EXPECT_EQ(look(c, 1), ROW1_LOOK) << "question removed, column " << c;
        EXPECT_EQ(look(c, 2), ROW2_LOOK);
    }
    EXPECT_EQ(startbonus, dos::time(nullptr));
    EXPECT_EQ(playerscore, 0u);
}

// The crusher rests in the lowest row that is empty in every column, then each column moves down
// one row and loses its bottom letter. With stacks of 4 and 2, rows 7 to 10 hold letters, so it
// rests in row 6; ABCD becomes ABC in rows 8 to 10 and EF becomes E in row 10.
TEST_F(Event, CrushPressesThePitDownOneRow)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> stacks;
        int crusher_row; // where the crusher rests on the letters, 1..10
        std::vector<std::pair<int, std::string>> after;
        uint8_t row2_after;
    };
    const Case cases[] = {
        {"empty pit: the crusher comes down to the bottom row",
         {},
         10,
         {{1, ".........."}, {5, ".........."}},
         ROW2_LOOK},
        {"stacks of 4 and 2: it rests in row 6",
         {{2, "ABCD"}, {6, "EF"}, {10, "G"}},
         6,
         {{2, ".......ABC"}, {6, ".........E"}, {10, ".........."}},
         ROW2_LOOK},
        {"a column filled to row 3: it rests in row 2, which takes the tile",
         {{3, "ABCDEFGH"}, {1, "IJ"}, {10, "K"}},
         2,
         {{3, "...ABCDEFG"}, {1, ".........I"}, {10, ".........."}},
         TILE},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        TearDown();
        SetUp();
        for (const auto& [c, letters] : t.stacks) stack(c, letters);
        // Fills row 11 across all ten columns, to show later that moving the pit down does not
        // push its bottom row into the area below.
        drwfillbox(SET, BELOW_PIT, 40, 440, 439, 479);
        startbonus = 3;
        headless::key_press(plat::pc::DOWN, 100, 50);
        watch(2000);

        crusher();
        // Down at 100 ms, the crusher at the top 650 ms, then on the letters 500 ms.
        EXPECT_TRUE(ever([](const Sample& s) { return s.ms > 100 && s.ms < 750 && s.top_left == CRUSHER; }));
        const int r = t.crusher_row;
        // The crusher rests from 750 to 1250 ms; the window stays 10 ms inside both ends. Column 1
        // is enough because the picture is ten columns wide, and the top row must already show its
        // normal look again.
        EXPECT_TRUE(ever([r](const Sample& s) {
            return s.ms > 760 && s.ms < 1240 && s.column1[r - 1] == CRUSHER && s.top_left == ROW1_LOOK;
        }));
        EXPECT_GE(headless::now_ms(), 1250u);

        for (const auto& [c, expected] : t.after) EXPECT_EQ(column(c), expected) << "column " << c;
        expect_screen_matches_pit();
        for (int c = 1; c <= 10; ++c) {
            EXPECT_EQ(look(c, 1), ROW1_LOOK) << "column " << c;
            EXPECT_EQ(look(c, 2), t.row2_after) << "column " << c;
        }
        // Below the pit the play screen keeps its labels.
        for (int c = 1; c <= 10; ++c) EXPECT_EQ(look(c, 11), BELOW_PIT) << "column " << c;
        EXPECT_EQ(startbonus, dos::time(nullptr));
        // Letters pressed out of the pit earn no points.
        EXPECT_EQ(playerscore, 0u);
        Watcher::stop();
    }
}

} // namespace
