/*
 * Sets UTF-8 text in bitmap faces and paints it on a canvas. A Setter hides whether a face is
 * drawn as art or taken from the 8-bit-wide system and text fonts, and returns glyphs of one
 * height with their own widths. set_type() decodes the text, asks type_width() for the size and
 * places the glyphs into a Mask; paint_type() then colours the mask's lit pixels. type_label() and
 * type_title() stack several such paints, back to front. A character without a glyph throws, even
 * when only the width is asked for.
 */
#include "assets/gen/pixfont.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "assets/gen/faces.h"
#include "assets/gen/theme.h"
#include "platform/gfx/sysfont.h"
#include "platform/gfx/textfont.h"

namespace qgen {

namespace {

// Glyphs the text font lacks, in its cell and its style (two-pixel
// strokes on the rows of the capitals), 'X' a lit pixel.
struct Extra {
    char32_t code;
    // kit() reads eight characters from each of the 16 rows, so no row may be shorter.
    const char* rows[16];
};

// clang-format off
const Extra TEXT_EXTRAS[] = {
    {U'\u2190', {"........", "........", "........", "........",
                 "..X.....", ".XX.....", "XXXXXXX.", "XXXXXXX.",
                 ".XX.....", "..X.....", "........", "........",
                 "........", "........", "........", "........"}},
    {U'\u2192', {"........", "........", "........", "........",
                 "....X...", "....XX..", "XXXXXXX.", "XXXXXXX.",
                 "....XX..", "....X...", "........", "........",
                 "........", "........", "........", "........"}},
    {U'\u2193', {"........", "........", "..XX....", "..XX....",
                 "..XX....", "..XX....", "..XX....", "..XX....",
                 "XXXXXX..", ".XXXX...", "..XX....", "........",
                 "........", "........", "........", "........"}},
    {U'\u2194', {"........", "........", "........", "........",
                 ".X....X.", "XX....XX", "XXXXXXXX", "XXXXXXXX",
                 "XX....XX", ".X....X.", "........", "........",
                 "........", "........", "........", "........"}},
    {U'\u2026', {"........", "........", "........", "........",
                 "........", "........", "........", "........",
                 "........", "........", "XX.XX.XX", "XX.XX.XX",
                 "........", "........", "........", "........"}},
    {U'\u00D7', {"........", "........", "........", "........",
                 "XX...XX.", ".XX.XX..", "..XXX...", "..XXX...",
                 ".XX.XX..", "XX...XX.", "........", "........",
                 "........", "........", "........", "........"}},
};
// clang-format on

// A glyph as the setter places it: its lit pixels in the box's rows, as
// wide as its ink (a space has none).
struct Glyph {
    int w = 0;
    std::vector<uint8_t> px; // w x the face's height, 1 lit
    bool lit(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)] != 0; }
};

[[noreturn]] void missing(const char* face, char32_t ch)
{
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", unsigned(ch));
    throw std::runtime_error(std::string("no glyph for ") + code + " in the " + face + " face");
}

// A face as the setter sees it: its box and its glyphs.
class Setter {
public:
    // Faces without drawn art use the fonts of 8 or 16 rows and keep the gap of 1. The height set
    // here also tells kit() which font to read. In the 16-row box the capitals fill rows 2 to 11.
    explicit Setter(Type t) : drawn_(drawn_of(t))
    {
        if (drawn_) {
            m_ = {drawn_->height, drawn_->cap_top, drawn_->cap_height};
            gap_ = drawn_->gap;
            space_ = drawn_->space;
        } else if (t == Type::Small) {
            m_ = {8, 0, 7};
            space_ = 3;
        } else {
            m_ = {16, 2, 10};
            space_ = 4;
        }
    }
    const TypeMetrics& metrics() const { return m_; }
    int gap() const { return gap_; }
    // A space moves the pen by space_ alone, without the gap: in the 16-row face a glyph 7 wide
    // advances 8 and a space 4.
    int advance(const Glyph& g) const { return g.w == 0 ? space_ : g.w + gap_; }

    Glyph glyph(char32_t ch) const
    {
        if (ch == U' ') return Glyph{};
        return drawn_ ? drawn(ch) : kit(ch);
    }

private:
    static const DrawnFace* drawn_of(Type t)
    {
        switch (t) {
        case Type::SmallBold: return &SMALL_BOLD_FACE;
        case Type::TextBold: return &TEXT_BOLD_FACE;
        case Type::Display: return &DISPLAY_FACE;
        default: return nullptr;
        }
    }

    Glyph drawn(char32_t ch) const
    {
        const DrawnGlyph* art = nullptr;
        // Stops at the first glyph with this code.
        for (size_t i = 0; i < drawn_->count && !art; ++i)
            if (drawn_->glyphs[i].code == ch) art = &drawn_->glyphs[i];
        if (!art) missing(drawn_->name, ch);
        Glyph g;
        // The first row gives the width, so the other rows have to be at least as long.
        g.w = int(std::strlen(art->rows[0]));
        g.px.assign(size_t(g.w) * size_t(m_.height), 0);
        // The art ends at a null row or after DRAWN_ROWS. Its row r lands on box row cap_top + top
        // + r, which has to stay inside the face's height.
        for (int r = 0; r < DRAWN_ROWS && art->rows[r]; ++r)
            for (int x = 0; x < g.w; ++x)
                if (art->rows[r][x] == 'X') g.px[size_t(m_.cap_top + art->top + r) * size_t(g.w) + size_t(x)] = 1;
        return g;
    }

    // A glyph of the kit's fonts, cut to the columns of its ink.
    Glyph kit(char32_t ch) const
    {
        std::vector<uint8_t> rows(size_t(m_.height), 0);
        // Printable ASCII comes from the font tables, one byte a row with the leftmost pixel in
        // the top bit. Beyond it only the 16-row face has glyphs, those of TEXT_EXTRAS, which are
        // packed into the same form.
        if (ch > U' ' && ch < 127) {
            const uint8_t* g = m_.height == 8 ? gfx::system_font[ch] : gfx::text_font[ch];
            std::copy(g, g + m_.height, rows.begin());
        } else if (m_.height == 16) {
            const Extra* e = nullptr;
            for (const Extra& x : TEXT_EXTRAS)
                if (x.code == ch) e = &x;
            if (!e) missing("text", ch);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 8; ++x)
                    if (e->rows[y][x] == 'X') rows[size_t(y)] = uint8_t(rows[size_t(y)] | (0x80 >> x));
        } else {
            missing("small", ch);
        }
        // Joining all rows shows which columns hold any ink. A result of 0x3C means columns 2 to
        // 5, so the glyph is 4 wide and its column 0 is the cell's column 2.
        uint8_t all = 0;
        for (uint8_t r : rows) all = uint8_t(all | r);
        int first = 8, last = -1;
        for (int x = 0; x < 8; ++x)
            if (all & (0x80 >> x)) {
                first = std::min(first, x);
                last = x;
            }
        // A blank cell leaves first at 8 and last at -1, from which no width can be taken, so it
        // counts as missing.
        if (last < first) missing(m_.height == 8 ? "small" : "text", ch);
        Glyph g;
        g.w = last - first + 1;
        g.px.assign(size_t(g.w) * size_t(m_.height), 0);
        for (int y = 0; y < m_.height; ++y)
            for (int x = 0; x < g.w; ++x)
                if (rows[size_t(y)] & (0x80 >> (first + x))) g.px[size_t(y) * size_t(g.w) + size_t(x)] = 1;
        return g;
    }

    const DrawnFace* drawn_;
    TypeMetrics m_{};
    int gap_ = 1, space_ = 4;
};

// The code points of a UTF-8 text.
std::vector<char32_t> code_points(const std::string& s)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many bytes follow. E2 86 90 has a lead of two more bytes and
        // starts with 2; adding six bits from each gives 0x86 and then 0x2190.
        const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : 3;
        char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        // The size test ends a sequence that is cut off by the end of the text without reading
        // past it.
        for (int k = 1; k <= n && i + size_t(k) < s.size(); ++k) cp = (cp << 6) | (s[i + size_t(k)] & 0x3F);
        out.push_back(cp);
        i += size_t(n) + 1;
    }
    return out;
}

} // namespace

TypeMetrics type_metrics(Type t) { return Setter(t).metrics(); }

int type_width(Type t, const std::string& text)
{
    const Setter f(t);
    int w = 0;
    for (char32_t ch : code_points(text)) w += f.advance(f.glyph(ch));
    // Glyphs 5 and 6 wide with a gap of 1 give 6 + 7 - 1 = 12. Empty text would give -1 and is
    // raised to 0.
    return std::max(0, w - f.gap()); // no gap after the last glyph
}

Mask set_type(Type t, const std::string& text)
{
    const Setter f(t);
    const TypeMetrics& fm = f.metrics();
    // Empty text still gets a mask one blank column wide.
    Mask m = Mask::blank(std::max(1, type_width(t, text)), fm.height);
    // The first row below the capitals: 2 + 10 = 12 in the 16-row face.
    m.baseline = fm.cap_top + fm.cap_height;
    int pen = 0;
    for (char32_t ch : code_points(text)) {
        const Glyph g = f.glyph(ch);
        for (int y = 0; y < fm.height; ++y)
            for (int x = 0; x < g.w; ++x)
                if (g.lit(x, y) && pen + x < m.w) m.a[size_t(y) * size_t(m.w) + size_t(pen + x)] = 1.0f;
        pen += f.advance(g);
    }
    return m;
}

void paint_type(Canvas& c, const Mask& m, int x, int y, Col colour, Align align)
{
    paint_type(
        c, m, x, y, [colour](float) { return colour; }, align);
}

void paint_type(Canvas& c, const Mask& m, int x, int y, const std::function<Col(float)>& colour, Align align)
{
    // The division rounds down, so a centred mask 7 wide starts at x - 3.
    const int x0 = align == Align::Center ? x - m.w / 2 : align == Align::Right ? x - m.w : x;
    for (int j = 0; j < m.h; ++j) {
        // The colour is asked for once a row, with 0 at the top and 1 at the bottom. A mask one
        // row high gets 0, as the division would otherwise be by zero.
        const Col col = colour(m.h > 1 ? float(j) / float(m.h - 1) : 0.0f);
        for (int i = 0; i < m.w; ++i)
            if (m.at(i, j) >= PAINTED) c.set_flat(x0 + i, y + j, col);
    }
}

Mask outlined(const Mask& m, int r)
{
    // The margin of r on every side holds the squares around pixels at the very edge. It also
    // moves the original by r to the right and down, which the caller has to allow for when
    // painting.
    Mask g = Mask::blank(m.w + 2 * r, m.h + 2 * r);
    g.baseline = m.baseline + r;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            if (m.at(x, y) < PAINTED) continue;
            // The middle of the square is lit too, so the result is a filled shape and not a ring;
            // the letters have to be painted over it afterwards.
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) g.a[size_t(y + r + dy) * size_t(g.w) + size_t(x + r + dx)] = 1.0f;
        }
    return g;
}

void type_label(Canvas& c, Type t, const std::string& text, int x, int y, Col colour, Align align, Col shadow,
                int shadow_off)
{
    const Mask m = set_type(t, text);
    // Painted first so that the letters cover it where the two overlap. An offset of zero or less
    // leaves the shadow out.
    if (shadow_off > 0) paint_type(c, m, x + shadow_off, y + shadow_off, shadow, align);
    paint_type(c, m, x, y, colour, align);
}

void type_title(Canvas& c, Type t, const std::string& text, int x, int y, Align align)
{
    const Mask m = set_type(t, text);
    const Mask g = outlined(m, 1);
    // Left edge of the outline, one pixel before the letters. It is worked out from the width of
    // the letters, because aligning the wider outline to the right would put it one pixel too far
    // left. Centred on 160 with letters 41 wide, gx is 139 and the letters start at 140.
    int gx = x - 1;
    if (align == Align::Center) gx = x - m.w / 2 - 1;
    if (align == Align::Right) gx = x - m.w - 1;
    // The outline's own shape serves as the shadow, one pixel right of and below the outline
    // painted next.
    paint_type(c, g, gx + 1, y, theme::SHADOW);
    paint_type(c, g, gx, y - 1, rgb(60, 26, 4));
    // Two bands of gold, light over dark, split at the middle of the
    // capitals: a hard edge, as a 16-colour painter would shade it.
    const TypeMetrics fm = type_metrics(t);
    // This uses the same 0 to 1 scale that paint_type() passes for rows. For a height of 16 with
    // capitals 10 high from row 2 it is 7 / 15, so rows 2 to 6 are light and rows 7 to 11 dark.
    const float split = float(fm.cap_top + (fm.cap_height + 1) / 2) / float(fm.height - 1);
    paint_type(c, m, gx + 1, y, [split](float v) { return v < split ? theme::GOLD_LIGHT : theme::GOLD; });
}

} // namespace qgen
