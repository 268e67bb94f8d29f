// The end of a lost game, run headless from a pit that just filled up: the
// message or the sample, the keys already waiting discarded, the name entry,
// the start mode back and exit code 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "game/gameover.h"
#include "game/keyb.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "platform/dos/dos.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/pcx.h"
#include "platform/pckeys.h"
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
    int middle = -1;        // the pixel in the middle of the pit
};
Ending ending;

// Records what the program left when it ends.
void record_ending()
{
    plat::at_program_end([] {
        ending.mode = gfx::screen().mode;
        ending.keyb_flags = KeyBdFlags;
        ending.top_left_white = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8 * 24; ++x) ending.top_left_white += gfx::screen().pixels[y][x] == 15;
        ending.middle = gfx::screen().pixels[240][240];
    });
}

int lose_main(int, char**)
{
    record_ending();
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

// Down held since the last fall, as in a game that ends while the player
// drops the letters: the keyboard driver sees its press, the console then
// only its auto-repeat.
int lose_with_down_held_main(int, char**)
{
    record_ending();
    nsound = 1;
    soundcard = 0;
    playerscore = 250;
    res640();
    SetGameKeys();
    dos::delay(300);
    lose_game();
}

// A PCX picture of one colour, as file bytes.
std::string plain_picture(int w, int h, uint8_t colour)
{
    const std::vector<uint8_t> px(static_cast<size_t>(w) * h, colour);
    const std::vector<uint8_t> bytes = gfx::pcx_encode(px.data(), w, h, nullptr);
    return {bytes.begin(), bytes.end()};
}

constexpr int GAMEOVER_COLOUR = 7, NAME_ENTRY_COLOUR = 9;

// Down goes down at 100 ms and repeats every 40 ms from 760 ms to until_ms.
void hold_down(uint64_t until_ms)
{
    headless::key_down(plat::pc::DOWN, 100);
    for (uint64_t t = 760; t <= until_ms; t += 40) headless::key_repeat(plat::pc::DOWN, t);
    headless::key_up(plat::pc::DOWN, until_ms + 10);
}

class GameOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        ending = {};
        options.program_name = "QLXPLAY";
    }
    void TearDown() override { headless::reset(); }
    qlxtest::RunOptions options;
    void with_pictures()
    {
        options.files = {{"gameover.pic", plain_picture(400, 100, GAMEOVER_COLOUR)},
                         {"qlxscore.pic", plain_picture(640, 480, NAME_ENTRY_COLOUR)}};
    }
};

TEST_F(GameOver, TheAutoRepeatOfAKeyHeldFromThePlayIsNoFreshKey)
{
    with_pictures();
    hold_down(5000);
    options.fail_on_time_limit = false;
    headless::set_time_limit_ms(6000);
    const qlxtest::RunResult r = qlxtest::run_main(lose_with_down_held_main, options);
    EXPECT_TRUE(r.time_limit_hit) << "the picture waits for a fresh key";
    EXPECT_EQ(ending.middle, GAMEOVER_COLOUR) << "the game-over picture is still up";
}

TEST_F(GameOver, ANewPressEndsThePictureAndALetterHeldInTheNameEntryRepeats)
{
    with_pictures();
    hold_down(2500);
    headless::key_press(0x10, 1500); // q, while Down still repeats: the fresh key
    // A held in the name entry: pressed, then its auto-repeat.
    headless::key_down(0x1E, 3000);
    for (uint64_t t = 3500; t <= 3580; t += 40) headless::key_repeat(0x1E, t);
    headless::key_up(0x1E, 3600);
    headless::type_text("\r", 4000);
    headless::type_text("x", 5000); // closes the table
    const qlxtest::RunResult r = qlxtest::run_main(lose_with_down_held_main, options);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_STREQ(qlxtest::read_file(r.dir / "high.dat").c_str(), "AAAA")
        << "q was the fresh key, not typed into the name";
}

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
