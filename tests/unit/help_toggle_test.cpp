// The help screen and its saved screen, the sound and music switches, and the
// background pattern that comes with each level.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bomb_crusher_fixture.h"
#include "game/help.h"

namespace {

using namespace qlx;
using namespace gdtest;

// Runs the help screen, the sound and music switches and the change of background pattern against
// key events scheduled on the headless clock, then checks game variables, pixels, files and
// elapsed time. Key events are queued first, and a short dos::delay lets the first one arrive
// before the routine starts. Tests with a table of cases repeat TearDown and SetUp for each row,
// so every case begins with a new fixture. Pictures are written in distinct colours, so a pixel's
// value tells which picture it came from.
constexpr uint8_t HELP = 33;

std::vector<uint8_t> screen_pixels()
{
    const auto& s = gfx::screen();
    // A copy, so later drawing does not change it. sizeof counts bytes and equals the number of
    // pixels because a pixel is one byte.
    return std::vector<uint8_t>(&s.pixels[0][0], &s.pixels[0][0] + sizeof s.pixels);
}

class Help : public PitTest {
protected:
    void SetUp() override
    {
        PitTest::SetUp();
        // Without the game's driver installed, key events go to the console and the key queries
        // report nothing.
        SetGameKeys();
    }
};

TEST_F(Help, NewLevelPatternFillsTheEmptyCells)
{
    struct Case {
        const char* name;
        int16_t before;
        int16_t after;
        // Where it is set it equals after, so the pattern being switched to is the bad one: 3 has
        // no file, 4 is only 30 x 30, 5 is truncated. The rotation still advances in these cases.
        int missing; // pattern number without a usable picture, or 0
        uint8_t tile;
    };
    const Case cases[] = {
        {"the first level brings pattern 2", 1, 2, 0, 62},
        {"after pattern 7 comes pattern 1", 7, 1, 0, 61},
        {"an unreadable pattern keeps the old tile", 2, 3, 3, TILE},
        {"a pattern smaller than a cell keeps the old tile", 3, 4, 4, TILE},
        {"a pattern cut short inside its first cell keeps the old tile", 4, 5, 5, TILE},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        TearDown();
        SetUp();
        // Pattern k brings tile colour 60 + k: going from 1 to 2 must show 62, and going from 7
        // round to 1 must show 61.
        for (int k = 1; k <= 7; ++k)
            if (k != t.missing) write_picture("t" + std::to_string(k) + ".pic", 80, 60, 50, 60 + k);
        if (t.missing == 4) write_picture("t4.pic", 30, 30, 64);
        if (t.missing == 5) {
            // The header and the first few scan lines only.
            write_picture("t5.pic", 80, 60, 50, 65);
            // 128 bytes are the header, so only 40 bytes of picture data remain.
            std::filesystem::resize_file("t5.pic", 128 + 40);
        }
        stack(2, "ABC");
        stack(9, "DEFGHIJK");
        patternrotation = t.before;

        changepattern();
        EXPECT_EQ(patternrotation, t.after);
        EXPECT_EQ(std::memcmp(crusherbackground2, solid_block(t.tile).data(), CELL_BLOCK), 0);
        for (int c = 1; c <= 10; ++c) {
            EXPECT_EQ(look(c, 1), ROW1_LOOK);
            EXPECT_EQ(look(c, 2), ROW2_LOOK);
            for (int r = 3; r <= 10; ++r) {
                // pit counts from 0 and look from 1. A nonzero entry is a letter, which must keep
                // its own colour while the empty cells around it take the new tile.
                uint8_t v = pit[c - 1][r - 1];
                EXPECT_EQ(look(c, r), v ? letter_colour(v) : t.tile) << "cell " << c << "," << r;
            }
        }
    }
}

TEST_F(Help, SoundSwitchTogglesOnceAndWaitsForRelease)
{
    struct Case {
        int16_t card, before, after;
    };
    for (const Case& t : {Case{1, 0, 1}, Case{1, 1, 0}, Case{0, 0, 0}, Case{0, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "card " << t.card << ", nsound " << t.before);
        TearDown();
        SetUp();
        soundcard = t.card;
        nsound = t.before;
        // F2 stays down for 800 ms, so a switch that acted on the held key again would flip nsound
        // more than once.
        headless::key_down(plat::pc::F2, 0);
        headless::key_up(plat::pc::F2, 800);
        dos::delay(10);

        switchsound();
        EXPECT_EQ(nsound, t.after);
        // This holds for the rows without a card too: the switch waits for the release even when
        // it changes nothing.
        EXPECT_GE(headless::now_ms(), 800u);
        EXPECT_LT(headless::now_ms(), 810u);
    }
}

TEST_F(Help, MusicSwitchTwiceStopsAndStartsAgain)
{
    nmusic = 0;
    soundcard = 0; // the switch does not look at the card
    headless::key_press(plat::pc::F3, 0, 300);
    headless::key_press(plat::pc::F3, 500, 50);
    dos::delay(10);
    switchmusic();
    EXPECT_EQ(nmusic, 1);
    // The 100 ms wait would end near 110, so here the release at 300 decides.
    EXPECT_GE(headless::now_ms(), 300u);
    // Brings the clock to 505, when the second press is down. The first call must have returned by
    // then, since the subtraction is unsigned.
    dos::delay(500 - headless::now_ms() + 5);
    switchmusic();
    EXPECT_EQ(nmusic, 0);
    // F3 is already up at 550, so this time the 100 ms wait from 505 decides.
    EXPECT_GE(headless::now_ms(), 600u); // the 100 ms wait, then the release
}

TEST_F(Help, HelpScreenComesAndGoesWithEnter)
{
    struct Case {
        const char* name;
        bool enter_held; // F1 while Enter is held
        bool swap_unwritable;
    };
    const Case cases[] = {
        {"Enter pressed while the help shows", false, false},
        {"F1 while Enter is held: the help goes at once", true, false},
        {"temp.swp cannot be written: the screen still comes back", false, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        TearDown();
        SetUp();
        write_picture("helpscr.pic", 640, 480, HELP);
        // A directory of that name keeps the file from being created.
        if (t.swap_unwritable) std::filesystem::create_directory("temp.swp");
        stack(4, "QUIL");
        drwfillbox(SET, 9, 500, 300, 600, 400);
        // Entry 200 gets red 200 / 4 = 50, the value expected in the screen palette after the help
        // has gone.
        for (int i = 0; i < 256; ++i) pcxpal[i] = {static_cast<uint8_t>(i / 4), 5, 60};
        const std::vector<uint8_t> before = screen_pixels();

        if (t.enter_held)
            headless::key_down(plat::pc::ENTER, 0);
        else
            headless::key_press(plat::pc::ENTER, 300, 50);
        dos::delay(10);
        std::vector<uint8_t> shown;
        Watcher::start(
            [&shown] {
                // The copy is taken from 150 ms on, well before Enter arrives at 300, so it shows
                // the help and not the restored screen.
                if (headless::now_ms() < 150) return false;
                shown = screen_pixels();
                return true;
            },
            20, 290);

        helpscreen();
        // Both directions are checked: with Enter held the call must end before 300 ms, otherwise
        // not until the press.
        EXPECT_EQ(headless::now_ms() >= 300, !t.enter_held);
        EXPECT_TRUE(screen_pixels() == before) << "the screen is put back as it was";
        EXPECT_EQ(gfx::screen().palette[200].r, 50);
        EXPECT_EQ(gfx::screen().palette[200].b, 60);
        if (!t.enter_held) {
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.front(), HELP);
            EXPECT_EQ(shown.back(), HELP);
        }
        if (!t.swap_unwritable) {
            gfx::PcxImage saved;
            std::string bytes = qlxtest::read_file("temp.swp");
            ASSERT_TRUE(gfx::pcx_decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), saved));
            EXPECT_EQ(saved.width, 640);
            EXPECT_EQ(saved.height, 480);
            EXPECT_TRUE(saved.pixels == before) << "temp.swp holds the screen";
        }
        // The lambda refers to shown, which is local to this pass of the loop, so the watcher is
        // stopped before shown goes away.
        Watcher::stop();
    }
}

} // namespace
