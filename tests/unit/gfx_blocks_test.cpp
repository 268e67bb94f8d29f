// Screen blocks, sprites and filled boxes: layout, clipping and pixel modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "backend/headless/headless.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/pcx.h"
#include "tests/support/program_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes x first although the pixel array is indexed row first. There is no range check here, so
// callers pass on-screen coordinates only, as the edge test does by testing x and y before it
// calls this.
uint8_t px(int x, int y) { return gfx::screen().pixels[y][x]; }

// Every pixel gets a value from its position, so that misplaced copies show.
void pattern_screen()
{
    // The value wraps at 256. One column to the side changes it by 3 and one row by 7, so a copy
    // that is off by a single pixel in either direction no longer matches.
    for (int y = 0; y < gfx::SCREEN_H; ++y)
        for (int x = 0; x < gfx::SCREEN_W; ++x) gfx::screen().pixels[y][x] = static_cast<uint8_t>(x * 3 + y * 7);
}

// Must stay the same formula as in pattern_screen: the tests use it to know what a pixel held
// before a draw replaced it.
uint8_t pattern(int x, int y) { return static_cast<uint8_t>(x * 3 + y * 7); }

// A w x h block whose pixel (i, j) is base + i + w * j.
Bytes numbered_block(int w, int h, int base)
{
    Bytes p(static_cast<size_t>(w * h));
    // Values wrap at 256 in large blocks. A 10 x 10 block with base 1 holds 1 to 100 and so has no
    // 0, which lets a test count drawn pixels as the nonzero ones.
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(base + static_cast<int>(i));
    return gfx::make_block(p.data(), w, h);
}

class GfxBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        qlxtest::reset_platform();
    }
};

TEST_F(GfxBlocks, BlkgetTakesBothCornersInTheKitLayout)
{
    pattern_screen();
    // The 0xEE filler makes bytes that blkget leaves alone recognisable.
    Bytes b(blksize(40, 40), 0xEE);
    ASSERT_EQ(blkget(40, 120, 79, 159, b.data()), 1);
    // The header is four bytes, width - 1 and then height - 1, low byte first: columns 40 to 79
    // are 40 pixels and are stored as 39. Pixel (i, j) follows at 4 + j * 40 + i.
    EXPECT_EQ((Bytes{b[0], b[1], b[2], b[3]}), (Bytes{39, 0, 39, 0}));
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i) ASSERT_EQ(b[static_cast<size_t>(4 + j * 40 + i)], pattern(40 + i, 120 + j));

    // Put back elsewhere: an exact copy, nothing around it touched.
    ASSERT_EQ(blkput(SET, 200, 40, b.data()), 1);
    // The scan reaches one pixel beyond the block on every side, so a copy that is a row or column
    // too large fails as well.
    for (int y = 39; y <= 80; ++y)
        for (int x = 199; x <= 240; ++x) {
            const bool inside = x >= 200 && x < 240 && y >= 40 && y < 80;
            // The block moved from (40, 120) to (200, 40), so the source of a pixel lies 160
            // columns to the left and 80 rows down: (200, 40) must hold pattern(40, 120).
            ASSERT_EQ(px(x, y), inside ? pattern(x - 160, y + 80) : pattern(x, y)) << x << "," << y;
        }
}

TEST_F(GfxBlocks, BlkgetClipsAndStoresTheClippedSize)
{
    pattern_screen();
    Bytes b(blksize(20, 20), 0xEE);
    // Of columns 630 to 649 only 630 to 639 exist, and of rows 470 to 489 only 470 to 479. The
    // block is therefore 10 x 10, with 9 in both header fields and its rows packed 10 bytes apart,
    // not 20.
    ASSERT_EQ(blkget(630, 470, 649, 489, b.data()), 1);
    EXPECT_EQ((Bytes{b[0], b[1], b[2], b[3]}), (Bytes{9, 0, 9, 0}));
    EXPECT_EQ(b[4], pattern(630, 470));
    EXPECT_EQ(b[4 + 99], pattern(639, 479));
    EXPECT_EQ(b[4 + 100], 0xEE); // nothing written past the clipped size

    // Five bytes, the header and one pixel. The rectangle ends at column -1, wholly off the
    // screen, so blkget returns 0 and must not write even a header.
    Bytes untouched(blksize(1, 1), 0xEE);
    EXPECT_EQ(blkget(-20, 10, -1, 30, untouched.data()), 0);
    EXPECT_EQ(untouched, Bytes(5, 0xEE));
}

TEST_F(GfxBlocks, BlkputClipsAtEveryEdge)
{
    const Bytes b = numbered_block(10, 10, 1);
    struct Case {
        int x, y;
    };
    // (-9, -9) and (639, 479) leave a single pixel visible. At x = -10 the last column falls on -1
    // and at x = 640 the first is already outside, so nothing may be drawn.
    for (Case c : {Case{-5, 100}, Case{635, 100}, Case{100, -5}, Case{100, 475}, Case{-9, -9}, Case{639, 479},
                   Case{-10, 0}, Case{640, 0}}) {
        gfx::reset();
        blkput(SET, c.x, c.y, b.data());
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i) {
                const int x = c.x + i, y = c.y + j;
                if (x >= 0 && x < 640 && y >= 0 && y < 480) {
                    ASSERT_EQ(px(x, y), 1 + i + 10 * j) << c.x << "," << c.y << " " << i << "," << j;
                }
            }
        // The loop above proves the visible pixels right; this count proves that no others were
        // lit, such as a clipped row wrapping round to the opposite edge.
        int lit = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) lit += px(x, y) != 0;
        // For x = -5 this gives 5 - 0 = 5 columns, and with 10 visible rows 50 lit pixels. For x =
        // 640 it gives 640 - 640 = 0.
        const int vis_w = std::min(c.x + 10, 640) - std::max(c.x, 0);
        const int vis_h = std::min(c.y + 10, 480) - std::max(c.y, 0);
        EXPECT_EQ(lit, std::max(vis_w, 0) * std::max(vis_h, 0)) << c.x << "," << c.y;
    }
}

TEST_F(GfxBlocks, OrModeCombinesWithTheScreen)
{
    drwfillbox(SET, 32, 0, 0, 9, 9);
    // 22 and 32 share no bits, so the overlap, columns and rows 5 to 9, becomes their sum 54.
    // Beyond the box the screen is 0 and the block's own 22 appears.
    const Bytes b = gfx::make_block(Bytes(100, 22).data(), 10, 10);
    blkput(OR_MODE, 5, 5, b.data());
    EXPECT_EQ(px(4, 4), 32);
    EXPECT_EQ(px(5, 5), 54); // 32 | 22
    EXPECT_EQ(px(9, 9), 54);
    EXPECT_EQ(px(10, 10), 22); // 0 | 22
    EXPECT_EQ(px(14, 14), 22);
    EXPECT_EQ(px(15, 15), 0);
}

TEST_F(GfxBlocks, SpritegapSavesTheScreenAndSkipsTheTransparentColour)
{
    pattern_screen();
    // All transparent but for three pixels on the diagonal: index 0 is (0, 0), 41 is (1, 1) and
    // 1599 is (39, 39).
    Bytes p(40 * 40, 15);
    p[0] = 3;
    p[41] = 4;
    p[1599] = 5;
    const Bytes sprite = gfx::make_block(p.data(), 40, 40);
    Bytes save(blksize(40, 40), 0xEE);

    ASSERT_EQ(spritegap(15, 200, 40, sprite.data(), save.data()), 1);
    EXPECT_EQ((Bytes{save[0], save[1], save[2], save[3]}), (Bytes{39, 0, 39, 0}));
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i) {
            const size_t k = static_cast<size_t>(j * 40 + i);
            // The background is saved under transparent pixels too, not just where the sprite
            // draws.
            ASSERT_EQ(save[4 + k], pattern(200 + i, 40 + j));
            ASSERT_EQ(px(200 + i, 40 + j), p[k] == 15 ? pattern(200 + i, 40 + j) : p[k]);
        }

    // Putting the saved block back (mode 1, transparent 15) restores the
    // screen wherever the background was not colour 15 itself.
    ASSERT_EQ(spriteput(SET, 15, 200, 40, save.data()), 1);
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i) {
            // Where the background was 15 the screen stays as the sprite made it.
            const uint8_t bg = pattern(200 + i, 40 + j);
            ASSERT_EQ(px(200 + i, 40 + j), bg != 15 ? bg : p[static_cast<size_t>(j * 40 + i)]);
        }
}

TEST_F(GfxBlocks, SpritegapOffTheEdgeRestoresInPlace)
{
    pattern_screen();
    // Values 100 to 199, so no pixel equals the transparent 15 and the whole visible part is
    // drawn.
    const Bytes sprite = numbered_block(10, 10, 100);
    Bytes save(blksize(10, 10));
    spritegap(15, -4, 475, sprite.data(), save.data());
    // Unlike blkget, which stores the clipped size, the save block keeps the sprite's layout. That
    // is why it can be put back at the same off-screen corner (-4, 475) and still line up.
    EXPECT_EQ((Bytes{save[0], save[2]}), (Bytes{9, 9})); // the sprite's full size
    // With the left edge at -4, sprite column 4 lands on screen column 0: 100 + 4 = 104.
    EXPECT_EQ(px(0, 475), 104);
    blkput(SET, -4, 475, save.data());
    for (int y = 470; y < 480; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(px(x, y), pattern(x, y)) << x << "," << y;
}

TEST_F(GfxBlocks, SpriteputModes)
{
    drwfillbox(SET, 0x30, 0, 0, 639, 479);
    Bytes p{0x01, 15, 0x0F, 0x02};
    const Bytes b = gfx::make_block(p.data(), 2, 2);
    // Transparency is decided on the sprite's own value before the OR: 0x0F is skipped and leaves
    // 0x30, where combining it would give 0x3F.
    spriteput(OR_MODE, 15, 10, 10, b.data());
    EXPECT_EQ(px(10, 10), 0x31);
    EXPECT_EQ(px(11, 10), 0x30); // transparent
    EXPECT_EQ(px(10, 11), 0x30); // 0x0F is 15 too
    EXPECT_EQ(px(11, 11), 0x32);
}

TEST_F(GfxBlocks, FillboxIncludesBothCornersAndClips)
{
    drwfillbox(SET, 255, 0, 263, 32, 479);
    EXPECT_EQ(px(0, 263), 255);
    EXPECT_EQ(px(32, 479), 255);
    EXPECT_EQ(px(33, 300), 0);
    EXPECT_EQ(px(10, 262), 0);

    drwfillbox(SET, 7, 630, -10, 700, 5); // clipped
    EXPECT_EQ(px(639, 0), 7);
    EXPECT_EQ(px(629, 0), 0);
    EXPECT_EQ(px(639, 6), 0);
    drwfillbox(SET, 9, 50, 50, 40, 40); // corners in either order
    EXPECT_EQ(px(40, 40), 9);
    EXPECT_EQ(px(50, 50), 9);
    // Equal corners fill exactly one pixel; 9 | 0x10 = 0x19.
    drwfillbox(OR_MODE, 0x10, 40, 40, 40, 40);
    EXPECT_EQ(px(40, 40), 0x19);
}

TEST_F(GfxBlocks, HeapBlockWithACorruptHeaderIsNotOverrun)
{
    // A letter image as a program holds it, then its header spoiled the way
    // a corrupt data file would.
    auto* letter = static_cast<uint8_t*>(Fortify_malloc(1604));
    // 1604 bytes are the 4-byte header and 40 x 40 pixels, so an intact letter fits its heap block
    // exactly.
    auto* save = static_cast<uint8_t*>(Fortify_malloc(1604));
    const Bytes good = numbered_block(40, 40, 1);
    std::copy(good.begin(), good.end(), letter);
    EXPECT_EQ(blkput(SET, 0, 0, letter), 1);
    EXPECT_EQ(spritegap(15, 0, 0, letter, save), 1);
    EXPECT_EQ(px(39, 39), good[1603]);

    // Clears what the good draws left, so that a 0 at (0, 0) further down proves the refused calls
    // drew nothing.
    gfx::reset();
    letter[0] = letter[1] = letter[2] = letter[3] = 0xFF; // 65536 x 65536
    EXPECT_EQ(blkput(SET, 0, 0, letter), 0);
    EXPECT_EQ(spriteput(SET, 15, 0, 0, letter), 0);
    EXPECT_EQ(spritegap(15, 0, 0, letter, save), 0);
    letter[0] = 40; // 41 x 65536: still too big for the block
    EXPECT_EQ(blkput(SET, 0, 0, letter), 0);
    EXPECT_EQ(px(0, 0), 0);

    // A sprite larger than the save block: nothing saved, nothing drawn.
    auto* small = static_cast<uint8_t*>(Fortify_malloc(100));
    // The sprite's header is valid here; it is the 100-byte save block that cannot take 1604
    // bytes. blkget is refused for the same reason.
    EXPECT_EQ(spritegap(15, 0, 0, good.data(), small), 0);
    EXPECT_EQ(blkget(0, 0, 39, 39, small), 0);
    // Has to run while the blocks are still allocated: it looks for damage around them, and 0
    // means none was found.
    EXPECT_EQ(Fortify_CheckAllMemory(), 0);
    EXPECT_EQ(px(0, 0), 0);
    fortify::release_all();
}

TEST_F(GfxBlocks, EveryDrawBumpsTheScreenVersion)
{
    const Bytes b = numbered_block(2, 2, 1);
    Bytes save(blksize(2, 2));
    // Draws the version before and after one call. It asks only for an increase, not for a step of
    // exactly one, so a draw may raise the version more than once.
    const auto bumps = [](auto draw) {
        const uint64_t before = gfx::screen().version;
        draw();
        return gfx::screen().version > before;
    };
    EXPECT_TRUE(bumps([&] { blkput(SET, 0, 0, b.data()); }));
    EXPECT_TRUE(bumps([&] { spriteput(SET, 15, 0, 0, b.data()); }));
    EXPECT_TRUE(bumps([&] { spritegap(15, 0, 0, b.data(), save.data()); }));
    EXPECT_TRUE(bumps([&] { drwfillbox(SET, 1, 0, 0, 3, 3); }));
    EXPECT_TRUE(bumps([&] { drwstring(SET, 15, 0, "A", 0, 0); }));
}

} // namespace
