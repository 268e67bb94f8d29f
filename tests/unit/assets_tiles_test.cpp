// The letter tiles: the worth never touches the letter, and reads against
// the face; measured on the letter file as shipped, with the layout the
// generator drew it from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "assets/gen/play_parts.h"
#include "tests/unit/assets_files.h"

namespace {

using qgen::PAINTED;

// Whether the tile pixel (x, y) is painted by the letter or by its light
// edge one pixel down and right.
bool letter_pixel(const qgen::TileLayout& t, int x, int y)
{
    return t.letter.at(x - t.lx, y - t.ly) >= PAINTED || t.letter.at(x - 1 - t.lx, y - 1 - t.ly) >= PAINTED;
}

TEST(AssetsTiles, WorthKeepsTwoClearPixelsFromTheLetterAndReadsOnTheFace)
{
    qgen::Fonts fonts;
    const auto let = assets::bytes_of("LET3D.DAT");
    ASSERT_EQ(let.size(), 28u * 1604);
    const auto play = assets::picture("playscr.pic");
    std::printf("letter  gap(px)  contrast\n");
    for (int image = 0; image < 28; ++image) {
        SCOPED_TRACE("image " + std::to_string(image));
        const qgen::TileLayout t = qgen::tile_layout(fonts, image);
        const qgen::InkBox value = qgen::ink_box(t.value, t.vx, t.vy);
        if (image >= 26) {
            // The wild letter and the bomb carry no worth.
            EXPECT_TRUE(value.empty());
            continue;
        }
        ASSERT_FALSE(value.empty());
        ASSERT_GT(t.letter.w, 0);
        // The nearest letter pixel to the worth's box (Chebyshev distance):
        // none within 2 px, so at least 3.
        int gap = 1000;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (letter_pixel(t, x, y)) {
                    const int dx = std::max({value.x0 - x, x - value.x1, 0});
                    const int dy = std::max({value.y0 - y, y - value.y1, 0});
                    gap = std::min(gap, std::max(dx, dy));
                }
        EXPECT_GE(gap, 3);
        // Both stay on the face, inside the 3-pixel bevel.
        const qgen::InkBox letter = qgen::ink_box(t.letter, t.lx, t.ly);
        EXPECT_GE(std::min({letter.x0, letter.y0, value.x0, value.y0}), 4);
        EXPECT_LE(std::max({letter.x1 + 1, letter.y1 + 1, value.x1, value.y1}), 35);

        // In the shipped image: the digits' solid pixels against the face
        // around them, in WCAG relative luminance.
        const uint8_t* px = let.data() + 1604 * static_cast<size_t>(image) + 4;
        double digits = 0, face = 0;
        int nd = 0, nf = 0;
        for (int y = value.y0 - 1; y <= value.y1 + 1; ++y)
            for (int x = value.x0 - 1; x <= value.x1 + 1; ++x) {
                const double l = assets::luminance(assets::shown(play.palette[px[y * 40 + x]]));
                const float cover = t.value.at(x - t.vx, y - t.vy);
                if (cover >= 0.75f) {
                    digits += l;
                    ++nd;
                } else if (cover < PAINTED && !letter_pixel(t, x, y)) {
                    face += l;
                    ++nf;
                }
            }
        ASSERT_GT(nd, 0);
        ASSERT_GT(nf, 0);
        const double ratio = assets::contrast(digits / nd, face / nf);
        EXPECT_GE(ratio, 3.0);
        std::printf("%c       %d        %.1f:1\n", 'A' + image, gap, ratio);
    }
}

} // namespace
