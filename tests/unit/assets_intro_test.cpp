// The introduction's pictures on the sky: no star next to the words of a
// caption, and the title's letter tiles clear of its logo and its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/gen/intro_parts.h"
#include "assets/gen/play_parts.h"
#include "tests/unit/assets_files.h"

namespace {

using qgen::PAINTED;

double brightness(const assets::Shown& c) { return c.r + c.g + c.b; }

// Counts the pixels of a picture drawn at (x0, y0) that lie within 4 of what
// `cover` covers (in the picture's coordinates) and show more than the bare
// sky: brighter than the sky without stars, give or take the palette's
// steps and the dither. skip leaves out pixels that something else paints.
template <typename Skip>
int stars_near(const gfx::PcxImage& pic, int x0, int y0, const qgen::Mask& cover, const qgen::Sky& sky, Skip skip,
               std::string& first)
{
    int stars = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            if (cover.at(x, y) >= PAINTED || skip(x0 + x, y0 + y)) continue;
            bool near = false;
            for (int dy = -4; dy <= 4 && !near; ++dy)
                for (int dx = -4; dx <= 4 && !near; ++dx) near = cover.at(x + dx, y + dy) >= PAINTED;
            if (!near) continue;
            const qgen::Col s = sky.nebula.get(x0 + x, y0 + y);
            if (brightness(assets::shown(pic.palette[assets::index_at(pic, x, y)])) > double(s.r + s.g + s.b) + 45 &&
                stars++ == 0)
                first = std::to_string(x0 + x) + "," + std::to_string(y0 + y);
        }
    return stars;
}

TEST(AssetsIntro, NoStarWithinFourPixelsOfTheText)
{
    qgen::Fonts fonts;
    const qgen::Sky sky = qgen::night_sky(fonts);
    std::string first;
    for (const qgen::Caption& cap : qgen::CAPTIONS) {
        SCOPED_TRACE(cap.file);
        const auto pic = assets::picture(cap.file);
        const qgen::CaptionLayout l = qgen::caption_layout(fonts, cap);
        ASSERT_EQ(pic.width, l.w);
        ASSERT_EQ(pic.height, l.h);
        EXPECT_EQ(stars_near(
                      pic, 320 - l.w / 2, 240 - l.h / 2, l.cover, sky, [](int, int) { return false; }, first),
                  0)
            << "star pixels next to the text, the first at " << first << " on the screen";
    }
    // The title: its logo and the line under it, the letter tiles and their
    // trails aside.
    const auto pic = assets::picture("qlx.pic");
    const qgen::TitleLayout t = qgen::title_layout(fonts);
    qgen::Mask words = t.logo;
    words.add(t.subtitle, 0, 0);
    auto on_a_tile = [&](int x, int y) {
        for (const auto& tl : t.tiles)
            if (x >= tl.x && x < tl.x + 40 && y >= tl.y - qgen::TitleLayout::TRAIL && y < tl.y + 40) return true;
        return false;
    };
    EXPECT_EQ(stars_near(pic, 0, 0, words, sky, on_a_tile, first), 0) << "qlx.pic, the first at " << first;
}

TEST(AssetsIntro, TitleTilesKeepClearOfTheLogoAndTheLine)
{
    qgen::Fonts fonts;
    const qgen::TitleLayout t = qgen::title_layout(fonts);
    ASSERT_FALSE(t.tiles.empty());
    for (size_t i = 0; i < t.tiles.size(); ++i) {
        const auto& tile = t.tiles[i];
        SCOPED_TRACE("tile " + std::string(1, char('A' + tile.image)));
        // The tile and its trail, with two pixels around them.
        const int x0 = tile.x - 2, x1 = tile.x + 41, y0 = tile.y - qgen::TitleLayout::TRAIL - 2, y1 = tile.y + 41;
        EXPECT_GE(x0, 0);
        EXPECT_LE(x1, 639);
        EXPECT_LE(y1, 479);
        int logo = 0, line = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                logo += t.logo.at(x, y) >= PAINTED;
                line += t.subtitle.at(x, y) >= PAINTED;
            }
        EXPECT_EQ(logo, 0) << "pixels shared with the logo or its shadow";
        EXPECT_EQ(line, 0) << "pixels shared with the line under the logo";
        for (size_t j = 0; j < i; ++j) {
            const auto& other = t.tiles[j];
            EXPECT_TRUE(std::abs(other.x - tile.x) >= 44 || std::abs(other.y - tile.y) >= 44 + qgen::TitleLayout::TRAIL)
                << "tiles " << j << " and " << i << " overlap";
        }
    }
}

// Above each of the title's tiles, its fall is drawn as thin streaks of
// light, not as a trail of the tile itself: in the trail's rows no pixel of
// the bare sky is darkened, and the changed pixels are few (thin lines, no
// box).
TEST(AssetsIntro, TitleTilesFallWithStreaksOfLightNotGhostBoxes)
{
    qgen::Fonts f;
    const qgen::TitleLayout t = qgen::title_layout(f);
    const auto title = assets::picture("qlx.pic");
    const auto stars = assets::picture("stars.pic");
    for (const auto& tile : t.tiles) {
        SCOPED_TRACE("tile at " + std::to_string(tile.x) + "," + std::to_string(tile.y));
        int changed = 0, darker = 0, all = 0;
        for (int y = std::max(0, tile.y - qgen::TitleLayout::TRAIL); y < tile.y; ++y)
            for (int x = tile.x; x < tile.x + 40; ++x) {
                ++all;
                const assets::Shown a = assets::shown(title.palette[assets::index_at(title, x, y)]);
                const assets::Shown b = assets::shown(stars.palette[assets::index_at(stars, x, y)]);
                const double da = a.r + a.g + a.b, db = b.r + b.g + b.b;
                if (std::abs(da - db) < 12) continue;
                ++changed;
                if (da < db - 24 && db < 300) ++darker; // a star under a streak may dim
            }
        EXPECT_EQ(darker, 0) << "a dark trail";
        EXPECT_LE(changed, all / 4) << "more than streaks";
    }
}

} // namespace
