// What the player hears from the bomb and the crusher: each effect at its
// moment, played for the length its own entry gives, and nothing with the
// effects switched off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bomb_crusher_fixture.h"
#include "game/bomb.h"
#include "game/crusher.h"
#include "game/fall.h"
#include "game/vatint.h"
#include "platform/sound/sound.h"
#include "sound_fixtures.h"

namespace {

using namespace qlx;
using namespace gdtest;

// Each effect a steady level of its own, so that the capture tells them apart.
constexpr int CLICK = 100, BOMB = 1000, CRUSHIT = 3000, CRUSHED = 7000;

// Where a level was heard, in ms of the capture.
struct Heard {
    bool any = false;
    double from_ms = 0, to_ms = 0;
};

class Effects : public PitTest {
protected:
    void SetUp() override
    {
        PitTest::SetUp();
        ASSERT_NE(SBSetUp(), 0);
        GoVarmint();
        clicksound = wave("click.wav", CLICK, 0.05, 0);
        bombsound = wave("bomb.wav", BOMB, 0.2, 1);
        crushitsound = wave("crushit.wav", CRUSHIT, 0.1, 2);
        crushedsound = wave("crushed.wav", CRUSHED, 0.3, 3);
        nsound = 0;
        soundcard = 1;
    }

    // A file of one second whose entry of soundlength asks for `seconds`
    // of it: what is heard shows which entry was used.
    static uint8_t* wave(const std::string& name, int level, double seconds, int entry)
    {
        const int rate = 44100;
        soundtest::write_file(name, soundtest::wav_bytes(rate, 1, 16, std::vector<int>(rate, level)));
        uint8_t* data = LoadWave(name.c_str(), &soundlength[entry]);
        EXPECT_NE(data, nullptr) << name;
        EXPECT_EQ(headless::audio_rate(), rate);
        soundlength[entry] = static_cast<uint32_t>(4 * rate * seconds); // 16-bit stereo frames
        return data;
    }

    static double ms_of(size_t frame) { return 1000.0 * static_cast<double>(frame) / headless::audio_rate(); }
    static double heard_ms() { return ms_of(headless::audio_capture().size() / 2); }

    // The first and last frame at which the level (alone or with a quieter
    // effect on top, below the next level) was heard.
    static Heard heard(int level, int below)
    {
        const auto& s = headless::audio_capture();
        Heard h;
        for (size_t f = 0; f < s.size() / 2; ++f) {
            int v = std::abs(static_cast<int>(s[2 * f]));
            if (v < level || v >= below) continue;
            if (!h.any) h.from_ms = ms_of(f);
            h.any = true;
            h.to_ms = ms_of(f + 1);
        }
        return h;
    }
};

TEST_F(Effects, BombSoundsWithTheBlastAndBeforeItsWait)
{
    for (int16_t off : {0, 1}) {
        SCOPED_TRACE(off ? "effects off" : "effects on");
        TearDown();
        SetUp();
        nsound = off;
        loadexplodefile();
        write_explo(13);
        bombflag = 1;
        row = 1;
        col = 5;
        pixelcol = 200;
        pixelrow = 40;
        spritegap(15, pixelcol, pixelrow, boxdata[27], boxbackground);

        EXPECT_EQ(drop_bomb('\\'), LANDED);
        const double returned = heard_ms();
        dos::delay(300);

        // The bomb goes off as the landing's click plays: both are heard together.
        const Heard both = heard(BOMB + CLICK, BOMB + CLICK + 1);
        const Heard bomb = heard(BOMB, CRUSHIT);
        EXPECT_EQ(both.any, off == 0);
        EXPECT_EQ(heard(1, 32768).any, off == 0);
        if (off == 0) {
            EXPECT_NEAR(both.to_ms - both.from_ms, 50, 15);
            EXPECT_NEAR(bomb.from_ms, both.from_ms, 15);
            EXPECT_NEAR(bomb.to_ms - bomb.from_ms, 200, 15) << "the bomb's own length";
            // The 500 ms of marked cells come after it has started.
            EXPECT_NEAR(returned - bomb.from_ms, 500, 20);
        }
    }
}

TEST_F(Effects, CrusherSoundsAsItComesDownAndAsItPresses)
{
    write_picture("crushqu.pic", 400, 40, 80);
    write_picture("crusher.pic", 400, 40, 90);
    SetGameKeys();
    stack(3, "ABC");
    headless::key_press(plat::pc::DOWN, 100, 50);

    crusher();
    dos::delay(400);

    const Heard first = heard(CRUSHIT, CRUSHED);
    const Heard second = heard(CRUSHED, 32768);
    ASSERT_TRUE(first.any);
    ASSERT_TRUE(second.any);
    // Down at 100 ms; 150 ms with the crusher at the top, then the first
    // sound; 500 + 500 ms later the second, when it lies on the letters.
    EXPECT_NEAR(first.from_ms, 250, 20);
    EXPECT_NEAR(first.to_ms - first.from_ms, 100, 15);
    EXPECT_NEAR(second.from_ms, 1250, 20);
    EXPECT_NEAR(second.to_ms - second.from_ms, 300, 15);
    EXPECT_EQ(column(3), "........AB");
}

TEST_F(Effects, CrusherIsSilentWithEffectsOff)
{
    write_picture("crushqu.pic", 400, 40, 80);
    write_picture("crusher.pic", 400, 40, 90);
    SetGameKeys();
    nsound = 1;
    headless::key_press(plat::pc::DOWN, 100, 50);

    crusher();
    dos::delay(400);
    EXPECT_FALSE(heard(1, 32768).any);
}

} // namespace
