// The crisp type of the artwork: each face has the sizes it is drawn for,
// every pixel of it is painted or not, a character a face lacks stops the
// generator instead of vanishing, and in the shipped pictures every label
// keeps one palette colour for its letters and one for its shadow.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/gen/faces.h"
#include "assets/gen/pixfont.h"
#include "tests/unit/assets_files.h"

namespace {

using qgen::Type;

// The rows and columns a mask paints.
qgen::InkBox ink(const qgen::Mask& m) { return qgen::ink_box(m); }

// The width of the first run of lit pixels in row y.
int first_run(const qgen::Mask& m, int y)
{
    int x = 0;
    while (x < m.w && m.at(x, y) == 0.0f) ++x;
    int n = 0;
    while (x + n < m.w && m.at(x + n, y) == 1.0f) ++n;
    return n;
}

struct FaceSizes {
    const char* name;
    Type type;
    const qgen::DrawnFace* drawn; // null for the kit's own fonts
    int height, cap_top, cap_height, x_height, descent, stem;
};

const FaceSizes FACES[] = {
    {"small", Type::Small, nullptr, 8, 0, 7, 5, 1, 1},
    {"small bold", Type::SmallBold, &qgen::SMALL_BOLD_FACE, 8, 0, 7, 0, 0, 2},
    {"text", Type::Text, nullptr, 16, 2, 10, 7, 3, 2},
    {"text bold", Type::TextBold, &qgen::TEXT_BOLD_FACE, 16, 2, 10, 7, 3, 3},
    {"display", Type::Display, &qgen::DISPLAY_FACE, 18, 0, 14, 10, 4, 3},
};

// What a face can set: a drawn face's glyphs, the kit fonts' printable ASCII.
std::vector<std::string> repertoire(const FaceSizes& f)
{
    std::vector<std::string> out;
    if (!f.drawn) {
        for (char c = '!'; c <= '~'; ++c) out.push_back(std::string(1, c));
        return out;
    }
    for (size_t i = 0; i < f.drawn->count; ++i) {
        const char32_t cp = f.drawn->glyphs[i].code;
        std::string s;
        if (cp < 0x80) {
            s += char(cp);
        } else { // the arrows: three bytes of UTF-8
            s += char(0xE0 | (cp >> 12));
            s += char(0x80 | ((cp >> 6) & 0x3F));
            s += char(0x80 | (cp & 0x3F));
        }
        out.push_back(s);
    }
    return out;
}

TEST(AssetsType, EachFaceIsCrispAndHasTheSizesItIsDrawnFor)
{
    for (const FaceSizes& f : FACES) {
        SCOPED_TRACE(f.name);
        // The drawn tables: every glyph once, its rows of one width and of
        // lit and blank pixels only, inside the face's rows.
        if (f.drawn) {
            std::set<char32_t> codes;
            for (size_t i = 0; i < f.drawn->count; ++i) {
                const qgen::DrawnGlyph& g = f.drawn->glyphs[i];
                SCOPED_TRACE("U+" + std::to_string(unsigned(g.code)));
                EXPECT_TRUE(codes.insert(g.code).second) << "drawn twice";
                ASSERT_NE(g.rows[0], nullptr);
                int n = 0;
                for (; n < qgen::DRAWN_ROWS && g.rows[n]; ++n) {
                    EXPECT_EQ(std::strlen(g.rows[n]), std::strlen(g.rows[0])) << "row " << n;
                    EXPECT_EQ(std::strspn(g.rows[n], ".X"), std::strlen(g.rows[n])) << "row " << n;
                }
                EXPECT_LE(f.cap_top + g.top + n, f.height);
            }
        }
        // Set, every glyph is painted or not, never in between, and has ink
        // inside the box.
        for (const std::string& s : repertoire(f)) {
            SCOPED_TRACE(s);
            const qgen::Mask m = qgen::set_type(f.type, s);
            ASSERT_EQ(m.h, f.height);
            for (float a : m.a) ASSERT_TRUE(a == 0.0f || a == 1.0f) << a;
            EXPECT_FALSE(ink(m).empty());
        }
        // The sizes, measured on the glyphs: capitals, lower case and
        // descenders in their rows, the upright stroke of "H" as wide as the
        // face's stem.
        const qgen::InkBox h = ink(qgen::set_type(f.type, "H"));
        EXPECT_EQ(h.y0, f.cap_top);
        EXPECT_EQ(h.y1 - h.y0 + 1, f.cap_height);
        EXPECT_EQ(first_run(qgen::set_type(f.type, "H"), f.cap_top + 1), f.stem);
        EXPECT_EQ(qgen::set_type(f.type, "H").baseline, f.cap_top + f.cap_height);
        if (f.x_height > 0) {
            const qgen::InkBox x = ink(qgen::set_type(f.type, "x"));
            EXPECT_EQ(x.y1 - x.y0 + 1, f.x_height);
            EXPECT_EQ(x.y1, h.y1);
            EXPECT_EQ(ink(qgen::set_type(f.type, "p")).y1 - h.y1, f.descent);
        }
        const qgen::TypeMetrics tm = qgen::type_metrics(f.type);
        EXPECT_EQ(tm.height, f.height);
        EXPECT_EQ(tm.cap_top, f.cap_top);
        EXPECT_EQ(tm.cap_height, f.cap_height);
    }
}

TEST(AssetsType, ACharacterAFaceLacksStopsTheGeneratorAndNamesIt)
{
    // The small bold has no lower case, and no face has the yen sign.
    const struct {
        Type type;
        const char* text;
        const char* says;
    } lacking[] = {
        {Type::SmallBold, "4th", "no glyph for U+0074 in the small bold face"},
        {Type::Display, "\xC2\xA5", "no glyph for U+00A5 in the display face"},
        {Type::TextBold, "\xC2\xA5", "no glyph for U+00A5 in the text bold face"},
        {Type::Text, "\xC2\xA5", "no glyph for U+00A5 in the text face"},
        {Type::Small, "\xE2\x86\x90", "no glyph for U+2190 in the small face"},
    };
    for (const auto& l : lacking) {
        SCOPED_TRACE(l.says);
        try {
            qgen::set_type(l.type, l.text);
            ADD_FAILURE() << "set without its glyph";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), l.says);
        }
        EXPECT_THROW(qgen::type_width(l.type, l.text), std::runtime_error);
    }
    EXPECT_NO_THROW(qgen::set_type(Type::Text, "C \xE2\x86\x94 U, 3 \xC3\x97 3 \xE2\x80\xA6"));
    EXPECT_EQ(qgen::type_width(Type::Display, "A B"), 11 + 2 + 5 + 11);
}

// A label of a shipped picture: its text, face and place as the artwork
// sets it (the box's top-left corner), and whether it has a shadow one
// pixel down and right.
struct Label {
    const char* picture;
    Type type;
    const char* text;
    int x, y;
    bool shadow;
};

TEST(AssetsType, EveryLabelIsOneColourForItsLettersAndOneForItsShadow)
{
    const auto centred = [](Type t, const char* s, int x) { return x - qgen::type_width(t, s) / 2; };
    const Label labels[] = {
        {"main.pic", Type::Display, "Play", 276, 118, true},
        {"main.pic", Type::Display, "Options", 276, 155, true},
        {"main.pic", Type::Display, "High scores", 276, 192, true},
        {"main.pic", Type::Display, "Quit", 276, 229, true},
        {"main.pic", Type::TextBold, "Esc", centred(Type::TextBold, "Esc", 240), 229, false},
        {"options.pic", Type::TextBold, "SOUND EFFECTS", 48, 30, true},
        {"options.pic", Type::Text, "Sound effects on", 72, 47, true},
        {"playscr.pic", Type::TextBold, "SCORE", centred(Type::TextBold, "SCORE", 532), 182, true},
        {"playscr.pic", Type::SmallBold, "LAST WORDS", centred(Type::SmallBold, "LAST WORDS", 527), 223, true},
        {"qlxblunk.pic", Type::TextBold, "10th", 160 - qgen::type_width(Type::TextBold, "10th"), 455, true},
    };
    for (const Label& l : labels) {
        SCOPED_TRACE(std::string(l.picture) + ": " + l.text);
        const auto pic = assets::picture(l.picture);
        const qgen::Mask m = qgen::set_type(l.type, l.text);
        auto lit = [&](int x, int y) { return m.at(x - l.x, y - l.y) == 1.0f; };
        auto shade = [&](int x, int y) { return l.shadow && !lit(x, y) && lit(x - 1, y - 1); };
        std::set<int> letters, shadows;
        int letter_pixels = 0, lit_pixels = 0;
        for (int y = l.y; y <= l.y + m.h; ++y)
            for (int x = l.x; x <= l.x + m.w; ++x) {
                if (lit(x, y)) {
                    letters.insert(assets::index_at(pic, x, y));
                    ++lit_pixels;
                }
                if (shade(x, y)) shadows.insert(assets::index_at(pic, x, y));
            }
        ASSERT_EQ(letters.size(), 1u) << "the letters in several shades";
        if (l.shadow) {
            EXPECT_EQ(shadows.size(), 1u) << "the shadow in several shades";
        }
        // Nothing round the letters in their colour: the label is where it
        // is set, and no smoothed pixel continues it.
        const qgen::InkBox box = qgen::ink_box(m, l.x, l.y);
        for (int y = box.y0 - 2; y <= box.y1 + 2; ++y)
            for (int x = box.x0 - 2; x <= box.x1 + 2; ++x) {
                letter_pixels += assets::index_at(pic, x, y) == *letters.begin();
            }
        EXPECT_EQ(letter_pixels, lit_pixels);
    }
}

} // namespace
