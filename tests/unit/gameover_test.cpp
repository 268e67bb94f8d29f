// The end of a lost game, run headless from a pit that just filled up: the
// message or the sample, the keys already waiting discarded, the name entry,
// the start mode back and exit code 3.
#include <gtest/gtest.h>

#include <string>

#include "backend/headless/headless.h"
#include "game/gameover.h"
#include "game/keyb.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "platform/dos/dos.h"
#include "platform/gfx/gfx.h"
#include "platform/runtime.h"
#include "tests/support/program_runner.h"

namespace {

using namespace qlx;

struct Setup {
    int16_t nsound, soundcard;
    uint32_t score;
};
Setup setup;

// What the program left when it ended.
struct Ending {
    int mode = -1;
    int keyb_flags = -1;
    int top_left_white = 0; // colour-15 pixels in the first text line
};
Ending ending;

int lose_main(int, char**)
{
    plat::at_program_end([] {
        ending.mode = gfx::screen().mode;
        ending.keyb_flags = KeyBdFlags;
        ending.top_left_white = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8 * 24; ++x) ending.top_left_white += gfx::screen().pixels[y][x] == 15;
    });
    vmode = static_cast<int16_t>(videomodeget());
    res640();
    nsound = setup.nsound;
    soundcard = setup.soundcard;
    playerscore = setup.score;
    playerwords = 7;
    playerlevel = 2;
    // Keys that reach the console before the game ends are waiting there.
    dos::delay(300);
    SetGameKeys();
    lose_game();
}

class GameOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        ending = {};
        options.program_name = "QLXPLAY";
        options.reset = reset_game_state;
    }
    void TearDown() override { headless::reset(); }
    qlxtest::RunOptions options;
};

TEST_F(GameOver, TextWithSoundOffThenNameEntryAndExitCode3)
{
    setup = {1, 1, 250};
    headless::type_text("zz", 100);    // waiting when the game ends: discarded
    headless::type_text("q", 1000);    // the fresh key after the picture
    headless::type_text("ab\r", 2000); // the name
    headless::type_text("x", 4000);    // closes the table
    const qlxtest::RunResult r = qlxtest::run_main(lose_main, options);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.out.find("You lost, sucker!!!!!!!!"), std::string::npos);
    EXPECT_EQ(r.out.find("You lost, sucker!!!!!!!!\n"), std::string::npos);
    const std::string high = qlxtest::read_file(r.dir / "high.dat");
    ASSERT_EQ(high.size(), 190u);
    EXPECT_STREQ(high.c_str(), "AB");
    EXPECT_EQ(static_cast<uint8_t>(high[110]), 250);
    EXPECT_EQ(high[150], 7);
    EXPECT_EQ(high[170], 2);
    EXPECT_EQ(ending.mode, TEXT_MODE);
    EXPECT_EQ(ending.keyb_flags & 1, 0);
}

TEST_F(GameOver, TheMessageShowsOnTheScreenUntilAKey)
{
    setup = {1, 0, 0};
    options.fail_on_time_limit = false; // no key ever comes: stop in the wait
    headless::set_time_limit_ms(2000);
    const qlxtest::RunResult r = qlxtest::run_main(lose_main, options);
    EXPECT_TRUE(r.time_limit_hit);
    EXPECT_EQ(ending.mode, MODE_640x480);
    EXPECT_GT(ending.top_left_white, 0);
}

TEST_F(GameOver, SampleWithSoundOnAndAScoreOfZero)
{
    setup = {0, 1, 0};
    headless::type_text("q", 500);
    headless::type_text("x", 3000);
    const qlxtest::RunResult r = qlxtest::run_main(lose_main, options);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out.find("You lost"), std::string::npos);
    // A score of 0 earns no place in an empty table: nothing is saved.
    EXPECT_FALSE(std::filesystem::exists(r.dir / "high.dat"));
    EXPECT_EQ(ending.mode, TEXT_MODE);
}

} // namespace
