// The introduction on the virtual clock: how long its phases take, and a key
// during the captions cutting the sequence short.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "launcher/launcher.h"
#include "launcher/qlxintro.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/pcx.h"
#include "platform/pckeys.h"
#include "tests/support/program_runner.h"
#include "tests/unit/sound_fixtures.h"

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

// The launcher with the introduction, on the shipped data (linked, never
// written).
qlxtest::RunOptions whole_intro_on_shipped_data()
{
    qlxtest::RunOptions o;
    o.args = {"\xff"};
    o.seed_dir = QLX_DATA_DIR;
    o.link_seed = true;
    return o;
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
        o.files = {
            {"stars.pic", picture(640, 480, 1)}, {"once.pic", picture(200, 100, 2)}, {"in.pic", picture(200, 100, 3)},
            {"qlx.pic", picture(640, 480, 9)},   {"quillax.cfg", "0 0 1\r\n"},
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
    headless::key_press(plat::pc::SPACE, 4000); // while the first caption shows
    qlxtest::RunResult r = qlxtest::run_main(democredits_main, options());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NEAR(static_cast<double>(returned_at_ms), 3700 + 3150, 50);
    EXPECT_EQ(shot[240][320], 2) << "the first caption stays on screen";
    EXPECT_EQ(shot[0][0], 1) << "the title was not shown";
}

TEST_F(Intro, KeyDuringTheFadeInTakesEffectAfterTheFirstCaption)
{
    headless::key_press(plat::pc::SPACE, 500);
    qlxtest::RunResult r = qlxtest::run_main(democredits_main, options());
    EXPECT_NEAR(static_cast<double>(returned_at_ms), 3700 + 3150, 50);
}

TEST_F(Intro, ShortCaptionIsWipedByTheBands)
{
    headless::key_press(plat::pc::SPACE, 3700 + 4725 + 1000); // during the second caption
    qlxtest::RunResult r = qlxtest::run_main(democredits_main, options());
    EXPECT_EQ(shot[240][320], 3) << "the second caption is up";
    EXPECT_EQ(shot[240][100], 1) << "the first one was wiped off the star field";
}

TEST_F(Intro, WholeRunWithoutAKeyUntilTheClosingPicture)
{
    // The closing picture waits for a key: typed long after the introduction
    // has ended; then the 2000 ms blank pause, the menu, and Esc.
    headless::key_press(plat::pc::SPACE, 80000);
    headless::key_press(plat::pc::ESC, 83000);
    qlxtest::RunOptions o = options();
    o.args = {"\xff"};
    qlxtest::RunResult r = qlxtest::run_main(qlx::qlxintro_main, o);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "");
}

TEST_F(Intro, AKeyHeldFromTheCaptionsDoesNotCloseTheClosingPicture)
{
    // Space pressed during the first caption ends the sequence, and is held
    // on, repeating, far past the closing picture's fade-in.
    headless::key_down(plat::pc::SPACE, 4000);
    for (uint64_t t = 4660; t <= 20000; t += 40) headless::key_repeat(plat::pc::SPACE, t);
    headless::key_up(plat::pc::SPACE, 20010);
    headless::key_press(plat::pc::ESC, 25000); // the closing picture's fresh key
    headless::key_press(plat::pc::ESC, 30000); // quits the main menu
    qlxtest::RunOptions o = options();
    o.args = {"\xff"};
    qlxtest::RunResult r = qlxtest::run_main(qlx::qlxintro_main, o);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_GE(headless::now_ms(), 30000u) << "the first Esc closed the picture, the second quit";
}

int main_without_bands(int argc, char** argv)
{
    fortify::fail_next_allocations(2);
    return qlx::qlxintro_main(argc, argv);
}

TEST_F(Intro, BandBuffersThatCannotBeAllocatedAreNotUsed)
{
    // The introduction runs its full time; the captions are not wiped.
    headless::key_press(plat::pc::SPACE, 80000);
    headless::key_press(plat::pc::ESC, 83000);
    qlxtest::RunOptions o = options();
    o.args = {"\xff"};
    qlxtest::RunResult r = qlxtest::run_main(main_without_bands, o);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.error, "");
    EXPECT_NEAR(static_cast<double>(headless::now_ms()), 83000, 60);
}

TEST_F(Intro, WholeIntroductionWithTheShippedDataOnTheVirtualClock)
{
    // Sound set-up 2000, star field 3700, captions 37800, title 3150,
    // fade-out 2700, closing picture 3400: the closing picture waits for a
    // key from 52750 ms. A key during its fade-in is thrown away; the fresh
    // key at 53000 is followed by the 2000 ms blank pause, and the menu then
    // takes the Esc typed during that pause.
    headless::set_audio_render(false);
    headless::key_press(plat::pc::SPACE, 48000); // during the fade-out
    headless::key_press(plat::pc::SPACE, 52600); // during the closing picture's fade-in
    headless::key_press(plat::pc::SPACE, 53000);
    headless::key_press(plat::pc::ESC, 54000);
    qlxtest::RunOptions o = whole_intro_on_shipped_data();
    o.copy_anyway = {"quillax.cfg"};
    qlxtest::RunResult r = qlxtest::run_main(qlx::qlxintro_main, o);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NEAR(static_cast<double>(headless::now_ms()), 55000, 60);
}

// The sound set-up without a card: the question, one key read, and the two
// 1000 ms waits; only "Y" starts the output, at 22000 samples a second.
struct SetupSeen {
    int16_t nsound, soundcard;
    bool started;
    int rate;
    uint64_t took_ms;
} setup_seen;

int soundsetup_main(int, char**)
{
    uint64_t start = headless::now_ms();
    qlx::intro::qlxmodsetup();
    setup_seen = SetupSeen{qlx::intro::nsound, qlx::intro::soundcard, headless::audio_starts() > 0,
                           headless::audio_rate(), headless::now_ms() - start};
    return 0;
}

TEST_F(Intro, SoundSetUpWithoutACardAsksAndWaits)
{
    struct Case {
        const char* key;
        int16_t nsound, soundcard;
        bool started;
    } const cases[] = {{"Y", 0, 1, true}, {"y", 1, 0, false}, {"\r", 1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        headless::reset();
        headless::set_sound_card(false);
        headless::console_input_at(c.key, 300);
        qlxtest::RunOptions o;
        qlxtest::RunResult r = qlxtest::run_main(soundsetup_main, o);
        EXPECT_EQ(r.out, "Sound Blaster not found at 0220h\n"
                         "Do you wish to force Sound Blaster sound effects?\n"
                         "( Hit 'Y' for yes; any other key for no )\n");
        EXPECT_EQ(setup_seen.nsound, c.nsound);
        EXPECT_EQ(setup_seen.soundcard, c.soundcard);
        EXPECT_EQ(setup_seen.started, c.started);
        if (c.started) {
            EXPECT_EQ(setup_seen.rate, 22050) << "the standard rate nearest 22000";
        }
        EXPECT_NEAR(static_cast<double>(setup_seen.took_ms), 300 + 2000, 20);
    }
}

// The introduction's music: a 1.28 s piece for the introduction and an
// octave higher one for the closing picture and the menu. The output starts
// after the first 1000 ms wait of the sound set-up, and is closed while
// nothing plays.
void run_with_music(const std::string& saved)
{
    headless::reset();
    headless::key_press(plat::pc::SPACE, 53000);
    headless::key_press(plat::pc::ESC, 56000);
    qlxtest::RunOptions o = whole_intro_on_shipped_data();
    o.files = {{"quillax.cfg", saved},
               {"qlxmus.mus", soundtest::held_note_mod(428)},
               {"qlxmus2.mus", soundtest::held_note_mod(214)}};
    qlxtest::RunResult r = qlxtest::run_main(qlx::qlxintro_main, o);
    EXPECT_EQ(r.exit_code, 3);
}

TEST_F(Intro, SecondPieceIsRestartedAfterTheCaptionsAndPlaysOnce)
{
    run_with_music("0 0 1\r\n");
    const std::vector<int16_t> intro = headless::audio_heard(2100, 3200), restart = headless::audio_heard(46700, 47800),
                               after = headless::audio_heard(48500, 55500);
    soundtest::Heard a{intro}, b{restart}, c{after};
    EXPECT_GT(a.rms(0, a.frames()), 500) << "the introduction music";
    // Restarted at the end of the title (46650 ms), over by 47930 ms.
    EXPECT_GT(b.rms(0, b.frames()), 500);
    EXPECT_EQ(c.peak(0, c.frames()), 0) << "the second piece plays once";
}

TEST_F(Intro, SoundOffInTheSavedSettingsStartsTheOutputButPlaysNoMusic)
{
    run_with_music("1 0 1\r\n");
    EXPECT_GE(headless::audio_starts(), 1u) << "the kit was started";
    const std::vector<int16_t> all = headless::audio_heard(0, 56000);
    soundtest::Heard h{all};
    EXPECT_EQ(h.peak(0, h.frames()), 0);
}

} // namespace
