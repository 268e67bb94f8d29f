// The introduction on the virtual clock: how long its phases take, and a key
// during the captions cutting the sequence short.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "launcher/launcher.h"
#include "launcher/qlxintro.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/pcx.h"
#include "tests/support/program_runner.h"

namespace {

// A picture of one colour, as a PCX file's bytes.
std::string picture(int w, int h, uint8_t colour)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h, colour);
    RGB pal[256] = {};
    for (int i = 0; i < 256; ++i) pal[i] = RGB{uint8_t(i), uint8_t(i), uint8_t(i)};
    std::vector<uint8_t> bytes = gfx::pcx_encode(pixels.data(), w, h, pal);
    return std::string(bytes.begin(), bytes.end());
}

uint64_t returned_at_ms;
uint8_t shot[480][640];

int democredits_main(int, char**)
{
    res640();
    uint64_t start = headless::now_ms();
    qlx::intro::democredits();
    returned_at_ms = headless::now_ms() - start;
    std::memcpy(shot, gfx::screen().pixels, sizeof shot);
    return 0;
}

class Intro : public ::testing::Test {
protected:
    void SetUp() override { headless::reset(); }

    qlxtest::RunOptions options()
    {
        qlxtest::RunOptions o;
        o.reset = qlx::reset_launcher_state;
        o.files = {
            {"stars.pic", picture(640, 480, 1)},
            {"once.pic", picture(200, 100, 2)},
            {"in.pic", picture(200, 100, 3)},
            {"qlx.pic", picture(640, 480, 9)},
            {"quillax.cfg", "0 0 1\r\n"},
        };
        return o;
    }
};

TEST_F(Intro, CaptionSequenceTakesItsFullTimeWithoutAKey)
{
    qlxtest::RunResult r = qlxtest::run_main(democredits_main, options());
    EXPECT_EQ(r.exit_code, 0);
    // Star field 3400 + 300, eight captions of 4725, the title 3150.
    EXPECT_NEAR(static_cast<double>(returned_at_ms), 3700 + 8 * 4725 + 3150, 50);
    EXPECT_EQ(shot[0][0], 9) << "the title is on screen";
}

TEST_F(Intro, KeyDuringTheFirstCaptionSkipsTheRestAndTheTitle)
{
    headless::key_press(0x39, 4000);   // space, while the first caption shows
    qlxtest::RunResult r = qlxtest::run_main(democredits_main, options());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NEAR(static_cast<double>(returned_at_ms), 3700 + 3150, 50);
    EXPECT_EQ(shot[240][320], 2) << "the first caption stays on screen";
    EXPECT_EQ(shot[0][0], 1) << "the title was not shown";
}

TEST_F(Intro, KeyDuringTheFadeInTakesEffectAfterTheFirstCaption)
{
    headless::key_press(0x39, 500);
    qlxtest::RunResult r = qlxtest::run_main(democredits_main, options());
    EXPECT_NEAR(static_cast<double>(returned_at_ms), 3700 + 3150, 50);
}

TEST_F(Intro, ShortCaptionIsWipedByTheBands)
{
    headless::key_press(0x39, 3700 + 4725 + 1000);   // during the second caption
    qlxtest::RunResult r = qlxtest::run_main(democredits_main, options());
    EXPECT_EQ(shot[240][320], 3) << "the second caption is up";
    EXPECT_EQ(shot[240][100], 1) << "the first one was wiped off the star field";
}

TEST_F(Intro, WholeRunWithoutAKeyUntilTheClosingPicture)
{
    // The closing picture waits for a key: typed long after the introduction
    // has ended; then the 2000 ms blank pause, the menu, and Esc.
    headless::key_press(0x39, 80000);
    headless::key_press(0x01, 83000);
    qlxtest::RunOptions o = options();
    o.args = {"\xff"};
    qlxtest::RunResult r = qlxtest::run_main(qlx::qlxintro_main, o);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "");
}

} // namespace
