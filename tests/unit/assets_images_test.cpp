// The generated pictures, letter images and blast frames, read back from
// the build's data folder: sizes, the shared palettes and the palette
// indices that the programs draw with themselves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/unit/assets_files.h"

namespace {

using assets::bytes_of;
using assets::picture;

// Checks the generated pictures and block files by the palette indices they store, not only by the
// colours they show. Pictures come from assets::picture with one index per pixel, row by row, and
// a palette of 256 entries; raw block files come from bytes_of. The helpers here compare whole
// palettes entry by entry, search a screen rectangle for an index, or require a rectangle to hold
// a single index. Each test loads its own files, so the tests share no state and can run in any
// order.
bool same_palette(const gfx::PcxImage& a, const gfx::PcxImage& b)
{
    for (int i = 0; i < 256; ++i)
        if (a.palette[i].r != b.palette[i].r || a.palette[i].g != b.palette[i].g || a.palette[i].b != b.palette[i].b)
            return false;
    return true;
}

// Where index `v` appears in the picture drawn at (ox, oy), inside the
// screen rectangle x0..x1, y0..y1; -1, -1 when nowhere.
std::pair<int, int> find_index(const gfx::PcxImage& p, int ox, int oy, int x0, int y0, int x1, int y1, uint8_t v)
{
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const int sx = ox + x, sy = oy + y;
            // The rectangle is in screen coordinates while x and y are the picture's own: pixel
            // (0, 0) of a tile drawn at (40, 120) is tested as (40, 120). Parts of the picture
            // outside the rectangle are ignored.
            if (sx < x0 || sx > x1 || sy < y0 || sy > y1) continue;
            if (p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)] == v)
                return {sx, sy};
        }
    return {-1, -1};
}

// Takes picture coordinates with both ends included, so 500..563 is 64 pixels wide. The rectangle
// is not checked against the picture's size and must lie inside it.
bool all_index(const gfx::PcxImage& p, int x0, int y0, int x1, int y1, uint8_t v)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)] != v)
                return false;
    return true;
}

// The plain sum of the channels, 0 to 765, with no weighting for the eye.
int brightness(const RGB& c) { return c.r + c.g + c.b; }

struct Size {
    const char* name;
    int w, h; // exact size, or with `at_most` the largest allowed
    bool at_most;
};

TEST(AssetsPictures, EveryPictureHasItsSize)
{
    const Size sizes[] = {
        {"playscr.pic", 640, 480, false},  {"helpscr.pic", 640, 480, false}, {"qlxscore.pic", 640, 480, false},
        {"qlxblunk.pic", 640, 480, false}, {"stars.pic", 640, 480, false},   {"qlx.pic", 640, 480, false},
        {"intro2.pic", 640, 480, false},   {"main.pic", 640, 480, false},    {"options.pic", 640, 217, false},
        {"bombques.pic", 400, 40, true},   {"crushqu.pic", 400, 40, true},   {"crusher.pic", 400, 40, true},
        {"gameover.pic", 400, 290, true},  {"once.pic", 640, 201, true},     {"in.pic", 640, 201, true},
        {"these.pic", 640, 201, true},     {"qlxpiece.pic", 640, 201, true}, {"and.pic", 640, 201, true},
        {"orvprod.pic", 640, 201, true},   {"korvgame.pic", 640, 201, true}, {"h---of.pic", 640, 201, true},
    };
    for (const Size& s : sizes) {
        const auto p = picture(s.name);
        if (s.at_most) {
            EXPECT_LE(p.width, s.w) << s.name;
            EXPECT_LE(p.height, s.h) << s.name;
            // The upper limits alone would accept an empty picture.
            EXPECT_GT(p.width * p.height, 0) << s.name;
        } else {
            EXPECT_EQ(p.width, s.w) << s.name;
            EXPECT_EQ(p.height, s.h) << s.name;
        }
    }
    for (int n = 1; n <= 7; ++n) {
        const auto p = picture("t" + std::to_string(n) + ".pic");
        // Other tests read the pixels 0..39 of these tiles both ways, which needs at least this
        // size.
        EXPECT_GE(p.width, 40);
        EXPECT_GE(p.height, 40);
    }
}

TEST(AssetsPictures, PatternTilesAreDistinct)
{
    std::vector<std::vector<uint8_t>> tiles;
    for (int n = 1; n <= 7; ++n) {
        const auto p = picture("t" + std::to_string(n) + ".pic");
        // Copies just the upper left 40 x 40 pixels, so that tiles of different widths are
        // compared on equal terms.
        std::vector<uint8_t> t;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) t.push_back(p.pixels[static_cast<size_t>(y * p.width + x)]);
        // Compares with every tile before this one, 21 pairs in all; tiles[k] came from t(k + 1).
        for (size_t k = 0; k < tiles.size(); ++k) EXPECT_NE(tiles[k], t) << "t" << k + 1 << " and t" << n;
        tiles.push_back(t);
    }
}

TEST(AssetsPictures, PatternsStandApartFromTheDangerRows)
{
    // The two top rows of the pit as the play picture shows them (the start
    // cell, which takes the pattern, and the red line under them left out),
    // against each pattern's empty-cell tile: mean colours in CIE L*a*b*.
    const auto play = picture("playscr.pic");
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = 40; y <= 117; ++y)
        for (int x = 40; x <= 439; ++x) {
            if (x >= 200 && x <= 239 && y <= 79) continue;
            const assets::Shown c = assets::shown(play.palette[assets::index_at(play, x, y)]);
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    const assets::Lab band = assets::lab({r / n, g / n, b / n});
    // The danger line: the two rows under the band, across the pit.
    const assets::Lab line = assets::lab(assets::mean_colour(play, 40, 118, 439, 119));
    EXPECT_GE(assets::delta_e(line, band), 20.0) << "the line shows on the band";
    std::printf("band L*a*b* %.1f %.1f %.1f, line %.1f %.1f %.1f\n", band.L, band.a, band.b, line.L, line.a, line.b);
    for (int k = 1; k <= 7; ++k) {
        const auto t = picture("t" + std::to_string(k) + ".pic");
        const assets::Lab tile = assets::lab(assets::mean_colour(t, 0, 0, 39, 39));
        const double apart = assets::delta_e(tile, band), apart2000 = assets::delta_e2000(tile, band);
        std::printf("t%d.pic L*a*b* %5.1f %5.1f %5.1f  dE76 to the band %5.1f (CIEDE2000 %5.1f), to the line %5.1f\n",
                    k, tile.L, tile.a, tile.b, apart, apart2000, assets::delta_e(tile, line));
        EXPECT_GE(apart, 30.0) << "t" << k << ".pic";
        EXPECT_GE(apart2000, 25.0) << "t" << k << ".pic";
        EXPECT_GE(assets::delta_e(tile, line), 20.0) << "the line shows above t" << k << ".pic";
    }
}

TEST(AssetsPictures, PlayPaletteIsSharedAndKeepsTheProgramsColours)
{
    const auto play = picture("playscr.pic");
    const char* sharing[] = {"helpscr.pic",  "bombques.pic", "crushqu.pic", "crusher.pic", "gameover.pic",
                             "qlxscore.pic", "qlxblunk.pic", "t1.pic",      "t2.pic",      "t3.pic",
                             "t4.pic",       "t5.pic",       "t6.pic",      "t7.pic"};
    // With equal palettes an index means the same colour in all of these pictures, so the checks
    // on the play palette below hold for them too.
    for (const char* name : sharing) EXPECT_TRUE(same_palette(play, picture(name))) << name;

    const RGB* pal = play.palette;
    EXPECT_EQ(brightness(pal[0]), 0);
    EXPECT_EQ(brightness(pal[15]), 3 * 255);
    // The lit segment colours are 32 OR the value's colour and look like it;
    // the unlit colour 32 is dim beside both.
    EXPECT_EQ(brightness(pal[52]), brightness(pal[20]));
    // 32 | 22 is 54, as 32 | 20 is 52 above. Only the channel sums are compared, so a different
    // hue of equal brightness would pass.
    EXPECT_EQ(brightness(pal[54]), brightness(pal[22]));
    // Dim means less than half as bright: beside a value colour with the sum 400, the unlit one
    // may reach 199 at most.
    EXPECT_LT(brightness(pal[32]) * 2, brightness(pal[20]));
    EXPECT_LT(brightness(pal[32]) * 2, brightness(pal[22]));
    EXPECT_NE(brightness(pal[20]), brightness(pal[22]));
}

TEST(AssetsPictures, NoSeeThroughColourUnderTheFallingPiece)
{
    // The screen position of the picture's upper left corner.
    struct Placed {
        const char* name;
        int x, y;
    };
    // A picture appears once for each place it is drawn at; crusher.pic is tested at the top and
    // at the bottom of the pit.
    const Placed placed[] = {{"playscr.pic", 0, 0},    {"helpscr.pic", 0, 0},     {"qlxscore.pic", 0, 0},
                             {"bombques.pic", 40, 40}, {"crushqu.pic", 40, 40},   {"crusher.pic", 40, 40},
                             {"crusher.pic", 40, 400}, {"gameover.pic", 40, 150}, {"t1.pic", 40, 120},
                             {"t2.pic", 40, 120},      {"t3.pic", 40, 120},       {"t4.pic", 40, 120},
                             {"t5.pic", 40, 120},      {"t6.pic", 40, 120},       {"t7.pic", 40, 120}};
    for (const Placed& p : placed) {
        // The rectangle is the pit, 400 x 400 pixels from (40, 40). Index 15 may still appear
        // outside it, for instance in the frame of a full-screen picture.
        const auto at = find_index(picture(p.name), p.x, p.y, 40, 40, 439, 439, 15);
        // A hit has x of at least 40, so -1 can only mean that nothing was found.
        EXPECT_EQ(at.first, -1) << p.name << " has index 15 at " << at.first << "," << at.second;
    }
}

TEST(AssetsPictures, FieldsThatTheProgramsDrawIntoAreBlack)
{
    const auto play = picture("playscr.pic");
    // The play picture is drawn at (0, 0), so its own coordinates are the screen's. The field is
    // 64 pixels wide, eight digits of 8 pixels; the ninth digit needs the 8 pixels to its left,
    // which the next check covers.
    EXPECT_TRUE(all_index(play, 500, 200, 563, 215, 0)); // score
    EXPECT_TRUE(all_index(play, 492, 200, 499, 215, 0)); // a nine-digit score starts at 492
    EXPECT_TRUE(all_index(play, 500, 350, 563, 365, 0)); // words
    EXPECT_TRUE(all_index(play, 500, 450, 563, 465, 0)); // level
    EXPECT_TRUE(all_index(play, 205, 450, 228, 465, 0)); // countdown
    EXPECT_TRUE(all_index(play, 475, 238, 586, 305, 0)); // word chart: six lines of 14 characters
    EXPECT_TRUE(all_index(play, 520, 80, 559, 119, 0));  // next letter

    const auto score = picture("qlxscore.pic");
    EXPECT_TRUE(all_index(score, 250, 339, 345, 346, 0)); // the name line

    const auto table = picture("qlxblunk.pic");
    for (int i = 0; i < 3; ++i) {
        // The first three rows are 50 pixels apart, with their fields starting at y = 165, 215 and
        // 265. The score field is 72 pixels wide, room for nine digits of 8 pixels.
        const int y = 160 + 50 * i + 5;
        EXPECT_TRUE(all_index(table, 450, y, 473, y + 15, 0)) << "level, row " << i;
        EXPECT_TRUE(all_index(table, 492, y, 563, y + 15, 0)) << "score, row " << i;
        EXPECT_TRUE(all_index(table, 594, y, 617, y + 15, 0)) << "words, row " << i;
    }
    for (int i = 3; i < 10; ++i) {
        // From the fourth row on the spacing is 20 pixels: i = 3 gives 340 and i = 9 gives 460,
        // whose last pixel row, 475, is still on the screen. The name field is 8 pixels high, the
        // number fields 16.
        const int y = 280 + 20 * i;
        EXPECT_TRUE(all_index(table, 173, y, 252, y + 7, 0)) << "name, row " << i;
        EXPECT_TRUE(all_index(table, 283, y, 306, y + 15, 0)) << "level, row " << i;
        EXPECT_TRUE(all_index(table, 325, y, 396, y + 15, 0)) << "score, row " << i;
        EXPECT_TRUE(all_index(table, 427, y, 450, y + 15, 0)) << "words, row " << i;
    }
}

TEST(AssetsPictures, LauncherPalettes)
{
    const auto stars = picture("stars.pic");
    for (const char* c : {"once.pic", "in.pic", "these.pic", "qlxpiece.pic", "and.pic", "orvprod.pic", "korvgame.pic",
                          "h---of.pic", "qlx.pic"})
        EXPECT_TRUE(same_palette(stars, picture(c))) << c;

    const auto menu = picture("main.pic");
    const auto options = picture("options.pic");
    EXPECT_TRUE(same_palette(menu, options));
    EXPECT_TRUE(same_palette(menu, picture("intro2.pic")));
    EXPECT_GT(brightness(menu.palette[255]), 200); // the marker shows on black
    // The strip covers columns 0..32 over the full height of options.pic, whose 217 rows are
    // 0..216.
    EXPECT_TRUE(all_index(options, 0, 0, 32, 216, 255));
}

TEST(AssetsPictures, CaptionsLieInsideTheWipedBands)
{
    // The captions share this palette, so comparing indices below is enough to compare colours.
    // The star field is 640 wide, hence the fixed row length in its index.
    const auto stars = picture("stars.pic");
    for (const char* c :
         {"once.pic", "in.pic", "these.pic", "qlxpiece.pic", "and.pic", "orvprod.pic", "korvgame.pic", "h---of.pic"}) {
        const auto p = picture(c);
        // Centres the caption on the 640 x 480 screen with integer division. The tallest one
        // allowed, 201 rows, starts at 240 - 100 = 140 and ends at 340, exactly filling the band.
        const int x0 = 320 - p.width / 2, y0 = 240 - p.height / 2;
        EXPECT_GE(y0, 140) << c;
        EXPECT_LE(y0 + p.height - 1, 340) << c;
        // Drawn centred, the caption leaves the sky as it was around its text:
        // its first and last rows are the star field's.
        for (int y : {0, p.height - 1})
            for (int x = 0; x < p.width; ++x)
                ASSERT_EQ(p.pixels[static_cast<size_t>(y * p.width + x)],
                          stars.pixels[static_cast<size_t>((y0 + y) * 640 + x0 + x)])
                    << c << " at " << x << "," << y;
    }
}

TEST(AssetsPictures, FadeSeriesRunFromBlackToTheirPalette)
{
    const struct {
        const char* prefix;
        const char* target;
    } series[] = {{"pal-", "stars.pic"}, {"pcl-", "main.pic"}};
    for (const auto& s : series) {
        const auto target = picture(s.target);
        // Starts below zero so that the black first step, whose total is 0, still counts as an
        // increase.
        long last = -1;
        gfx::PcxImage before;
        for (int n = 1; n <= 9; ++n) {
            const std::string name = s.prefix + std::to_string(n) + ".pic";
            const auto p = picture(name);
            // These files matter for their palettes, so the picture in them stays tiny.
            EXPECT_LE(p.width * p.height, 64) << name;
            long total = 0;
            for (int i = 0; i < 256; ++i) {
                total += brightness(p.palette[i]);
                // Never brighter than the picture's own colour, never darker
                // than the step before.
                EXPECT_LE(p.palette[i].r, target.palette[i].r) << name << " entry " << i;
                EXPECT_LE(p.palette[i].g, target.palette[i].g) << name << " entry " << i;
                EXPECT_LE(p.palette[i].b, target.palette[i].b) << name << " entry " << i;
                // There is no earlier step to compare with at n = 1, when before is still empty.
                if (n > 1) {
                    EXPECT_GE(p.palette[i].r, before.palette[i].r) << name << " entry " << i;
                    EXPECT_GE(p.palette[i].g, before.palette[i].g) << name << " entry " << i;
                    EXPECT_GE(p.palette[i].b, before.palette[i].b) << name << " entry " << i;
                }
            }
            if (n == 1) {
                EXPECT_EQ(total, 0) << name << ": a fade begins and ends on black";
            }
            // Single entries may stand still from one step to the next, but the sum over the
            // palette must grow, so no two steps look the same.
            EXPECT_GT(total, last) << name;
            last = total;
            // Replaced only after the comparisons; when the loop ends it holds step 9, which is
            // checked against the full palette.
            before = p;
        }
        EXPECT_TRUE(same_palette(before, target)) << s.prefix << "9.pic is the picture's own palette";
    }
}

// The letter and explosion files: raster blocks of 40 x 40, one after the
// other, and no see-through colour in any of them.
void check_blocks(const std::string& name, size_t count)
{
    const auto b = bytes_of(name);
    // A block is 4 header bytes and 1600 pixels, so 28 blocks take 44912 bytes. The fatal check
    // keeps the pointers below inside the data.
    ASSERT_EQ(b.size(), count * 1604) << name;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* blk = b.data() + i * 1604;
        // The header holds two 16-bit numbers, low byte first, each one less than the size: 39
        // stands for 40 pixels.
        EXPECT_EQ(blk[0] | (blk[1] << 8), 39) << name << " block " << i;
        EXPECT_EQ(blk[2] | (blk[3] << 8), 39) << name << " block " << i;
        for (int p = 0; p < 1600; ++p) ASSERT_NE(blk[4 + p], 15) << name << " block " << i << " pixel " << p;
    }
}

TEST(AssetsBlocks, LetterAndExplosionFiles)
{
    // A fatal failure inside check_blocks leaves only that function, so the second file is checked
    // even when the first one fails.
    check_blocks("LET3D.DAT", 28);
    check_blocks("explo.dat", 25);
    // Every letter image is its own, and the nine blast cells too.
    const auto let = bytes_of("LET3D.DAT");
    // Starting j after i compares each pair once, 378 pairs for 28 images. The byte ranges are
    // whole blocks, headers included; those are equal in all blocks, so a difference lies in the
    // pixels.
    for (size_t i = 0; i < 28; ++i)
        for (size_t j = i + 1; j < 28; ++j)
            EXPECT_FALSE(std::equal(let.begin() + long(i * 1604), let.begin() + long((i + 1) * 1604),
                                    let.begin() + long(j * 1604)))
                << "images " << i << " and " << j;
    const auto exp = bytes_of("explo.dat");
    // The indices are 5 * r + c with r and c from 0 to 2; r = 2 and c = 1 give 11. The other
    // sixteen blocks are not compared and may repeat.
    const int cells[9] = {0, 1, 2, 5, 6, 7, 10, 11, 12};
    for (int i = 0; i < 9; ++i)
        for (int j = i + 1; j < 9; ++j)
            EXPECT_FALSE(std::equal(exp.begin() + cells[i] * 1604, exp.begin() + (cells[i] + 1) * 1604,
                                    exp.begin() + cells[j] * 1604))
                << "frames " << cells[i] << " and " << cells[j];
}

// The blast as the game draws it, its nine cells side by side: fire to the
// edges of every cell, with no dark square around it. The outer ring of the
// 3 x 3 cells (4 pixels deep) is as bright as flames (mean L* at least 40)
// and warm, and hardly a pixel of the whole blast is dark.
TEST(AssetsBlocks, TheBlastIsFireToTheEdgesOfItsCells)
{
    const auto exp = bytes_of("explo.dat");
    const auto play = picture("playscr.pic");
    ASSERT_GE(exp.size(), 13u * 1604);
    auto at = [&](int x, int y) {
        const int frame = 5 * (y / 40) + x / 40;
        const uint8_t idx = exp[size_t(frame) * 1604 + 4 + size_t(y % 40) * 40 + size_t(x % 40)];
        return assets::lab(assets::shown(play.palette[idx]));
    };
    double ring_l = 0, ring_a = 0;
    int ring = 0, dark = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            const assets::Lab c = at(x, y);
            if (c.L < 25) ++dark;
            if (x < 4 || y < 4 || x >= 116 || y >= 116) {
                ring_l += c.L;
                ring_a += c.a;
                ++ring;
            }
        }
    std::printf("blast: outer ring mean L* %.1f, a* %.1f; dark pixels %.1f %%\n", ring_l / ring, ring_a / ring,
                100.0 * dark / (120 * 120));
    EXPECT_GE(ring_l / ring, 40.0);
    EXPECT_GE(ring_a / ring, 30.0) << "fire, not smoke";
    EXPECT_LE(dark, 120 * 120 / 50) << "at most 2 % dark pixels (the debris)";
}

} // namespace

namespace {

// The colour difference against the pairs of the CIEDE2000 paper's table.
TEST(AssetsColour, Ciede2000MatchesItsPublishedPairs)
{
    const struct {
        assets::Lab a, b;
        double de;
    } pairs[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{50.0, 2.5, 0.0}, {50.0, 0.0, -2.5}, 4.3065},
    };
    for (const auto& p : pairs) EXPECT_NEAR(assets::delta_e2000(p.a, p.b), p.de, 1e-4);
}

} // namespace
