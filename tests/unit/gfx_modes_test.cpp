// Video modes, display detection, the palette and the retrace wait.
#include <gtest/gtest.h>

#include "backend/headless/headless.h"
#include "platform/gfx/gfx.h"
#include "tests/support/program_runner.h"

namespace {

// Checks the state around the pixels: the video mode and its window, the reported display and
// memory, the palette, the retrace wait and the row range noted for redrawing. Both resets run
// before each test, because the tests change shared state such as the mode, the palette, the
// current font and the simulated display. Most of them act through the kit's calls and read the
// result from gfx::screen() or the headless backend. Time is the backend's own clock, so waits can
// be measured to the millisecond.
class GfxModes : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        qlxtest::reset_platform();
    }
};

TEST_F(GfxModes, StartsInTextModeAndSwitchesTheWindow)
{
    EXPECT_EQ(videomodeget(), TEXT_MODE);
    EXPECT_NE(whichvga(), 0);
    EXPECT_GE(whichmem(), 512);

    // Set while still in text mode, so that the 0 read after res640 shows the switch cleared the
    // screen.
    gfx::screen().pixels[10][10] = 7;
    ASSERT_EQ(res640(), 1);
    EXPECT_TRUE(headless::window_shown());
    EXPECT_EQ(videomodeget(), MODE_640x480);
    EXPECT_EQ(gfx::screen().pixels[10][10], 0); // cleared

    EXPECT_EQ(videomodeset(TEXT_MODE), 1);
    EXPECT_FALSE(headless::window_shown());
    EXPECT_EQ(videomodeget(), TEXT_MODE);
}

TEST_F(GfxModes, DisplayMemoryOfASmallerCard)
{
    gfx::set_display_memory_kb(256);
    EXPECT_EQ(whichmem(), 256);
    qlxtest::reset_platform();
    EXPECT_EQ(whichmem(), 1024);
}

TEST_F(GfxModes, NoDisplay)
{
    headless::set_display_available(false);
    EXPECT_EQ(whichvga(), 0);
    // A failed switch must leave no trace: no window appears and the mode is still text.
    EXPECT_EQ(res640(), 0);
    EXPECT_FALSE(headless::window_shown());
    EXPECT_EQ(videomodeget(), TEXT_MODE);
}

TEST_F(GfxModes, PalsetTakesSixBitComponentsOfTheGivenRange)
{
    PaletteData pal;
    // Red runs past the six-bit limit to test the clamp, while the constant blue of 63 marks an
    // entry as written, since untouched entries still have 0.
    for (int i = 0; i < 256; ++i) pal[i] = RGB{static_cast<uint8_t>(i), static_cast<uint8_t>(i / 4), 63};
    const uint64_t v = gfx::screen().version;
    palset(pal, 10, 70);
    EXPECT_GT(gfx::screen().version, v);
    // Points at the live palette, so the checks after the second palset see its effect without
    // fetching it again.
    const RGB* p = gfx::screen().palette;
    EXPECT_EQ(p[9].b, 0); // outside the range: untouched
    EXPECT_EQ(p[71].b, 0);
    EXPECT_EQ(p[10].r, 10);
    EXPECT_EQ(p[63].r, 63);
    EXPECT_EQ(p[64].r, 63); // above 63: clamped
    // Both ends of the range are included: entry 70 holds 70 / 4 = 17.
    EXPECT_EQ(p[70].g, 17);

    palset(pal, -5, 300); // a range past the ends is cut to 0..255
    EXPECT_EQ(p[0].b, 63);
    EXPECT_EQ(p[255].b, 63);

    RGB back[256] = {};
    palget(back, 0, 255);
    EXPECT_EQ(back[200].r, 63);
    EXPECT_EQ(back[200].g, 50);
}

TEST_F(GfxModes, ExpandScalesToFullWhite)
{
    EXPECT_EQ(gfx::expand6(0), 0);
    EXPECT_EQ(gfx::expand6(63), 255);
    // 32 * 255 / 63 is 129.5, and the fraction is dropped. Inputs above 63 count as 63.
    EXPECT_EQ(gfx::expand6(32), 129);
    EXPECT_EQ(gfx::expand6(200), 255);
}

TEST_F(GfxModes, SdelayWaitsThatManyRetraces)
{
    ASSERT_EQ(res640(), 1);
    const uint64_t t0 = headless::now_us();
    // Taken after res640, whose cleared screen has not been presented yet; the first retrace does
    // that.
    const uint64_t shown = headless::presents();
    sdelay(3);
    const uint64_t waited = headless::now_us() - t0;
    // Three whole frames, each ending on a millisecond tick.
    EXPECT_GE(waited, 3 * 1000000u / 60 - 1000);
    // Three frames at 60 Hz are 3000000 / 60 = 50000 us, so the wait may be 49000 to 51000 us. The
    // 1000 us margin is for the rounding to millisecond ticks.
    EXPECT_LE(waited, 3 * 1000000u / 60 + 1000);
    EXPECT_EQ(waited % 1000, 0u);
    // The cleared screen is shown by the first; nothing is new after it.
    EXPECT_EQ(headless::presents(), shown + 1);

    const uint64_t t1 = headless::now_us();
    // Zero retraces must return at once, not wait for the end of the current frame.
    sdelay(0);
    EXPECT_LT(headless::now_us() - t1, 1000u);
}

TEST_F(GfxModes, ResetIsAFreshStart)
{
    ASSERT_EQ(res640(), 1);
    drwfillbox(SET, 5, 0, 0, 639, 479);
    PaletteData pal;
    for (auto& c : pal) c = RGB{1, 2, 3};
    palset(pal, 0, 255);
    // Byte 1 of the font buffer is the glyph height; 16 differs from the system font's 8, so the
    // reset has something to restore.
    fontcurrent[1] = 16;

    gfx::reset();
    EXPECT_EQ(videomodeget(), TEXT_MODE);
    EXPECT_EQ(gfx::screen().pixels[479][639], 0);
    EXPECT_EQ(gfx::screen().palette[255].b, 0);
    EXPECT_EQ(fontcurrent[1], 8);
}

} // namespace

// What the window needs to convert again: the rows each drawing touched
// (clipped), all of them for a palette, nothing once taken.
TEST_F(GfxModes, DrawingNotesTheRowsItChanged)
{
    ASSERT_EQ(res640(), 1);
    int top = 0, bottom = 0;
    // The mode switch marks all rows. Taking them here empties the record, so each case below sees
    // its own rows only.
    ASSERT_TRUE(gfx::take_changed_rows(top, bottom));
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, 479);
    EXPECT_FALSE(gfx::take_changed_rows(top, bottom));

    // A 40 x 40 block. Drawn at row 41 it ends at 80; at row 460 it would end at 499 and is cut to
    // 479.
    RasterBlock block[4 + 40 * 40] = {39, 0, 39, 0};
    struct Case {
        const char* what;
        void (*draw)(const RasterBlock*);
        int top, bottom;
    } const cases[] = {
        {"a box", [](const RasterBlock*) { drwfillbox(SET, 1, 10, 100, 20, 119); }, 100, 119},
        {"a block", [](const RasterBlock* b) { blkput(SET, 200, 41, b); }, 41, 80},
        {"a sprite off the bottom", [](const RasterBlock* b) { spriteput(SET, 15, 200, 460, b); }, 460, 479},
        {"text", [](const RasterBlock*) { drwstring(SET, 15, 0, "88", 205, 450); }, 450, 457},
        {"a palette", [](const RasterBlock*) { palset(gfx::screen().palette, 0, 255); }, 0, 479},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.draw(block);
        ASSERT_TRUE(gfx::take_changed_rows(top, bottom));
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
    }
    // Two separate boxes are kept as one span from the topmost to the lowest row, which also
    // covers the untouched rows 13 to 299.
    drwfillbox(SET, 1, 0, 10, 5, 12);
    drwfillbox(SET, 1, 0, 300, 5, 301);
    ASSERT_TRUE(gfx::take_changed_rows(top, bottom));
    EXPECT_EQ(top, 10);
    EXPECT_EQ(bottom, 301);
}
