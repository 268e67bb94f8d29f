#include "assets/gen/pixfont.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "assets/gen/theme.h"
#include "platform/gfx/sysfont.h"
#include "platform/gfx/textfont.h"

namespace qgen {

namespace {

// Glyphs the text font lacks, in its cell and its style (two-pixel
// strokes on the rows of the capitals), 'X' a lit pixel.
struct Extra {
    char32_t code;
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

struct Font {
    int h, baseline, space, bold;
    // The rows of a glyph, most significant bit leftmost, or null.
    std::vector<uint8_t> rows(char32_t ch) const
    {
        std::vector<uint8_t> r(size_t(h), 0);
        if (ch < 128) {
            const uint8_t* g = h == 8 ? gfx::system_font[ch] : gfx::text_font[ch];
            std::copy(g, g + h, r.begin());
        } else if (h == 16) {
            for (const Extra& e : TEXT_EXTRAS)
                if (e.code == ch)
                    for (int y = 0; y < 16; ++y)
                        for (int x = 0; x < 8; ++x)
                            if (e.rows[y][x] == 'X') r[size_t(y)] = uint8_t(r[size_t(y)] | (0x80 >> x));
        }
        return r;
    }
};

Font font_of(Type t)
{
    switch (t) {
    case Type::Small: return {8, 7, 3, 0};
    case Type::SmallBold: return {8, 7, 4, 1};
    case Type::Text: return {16, 12, 4, 0};
    case Type::TextBold: return {16, 12, 5, 1};
    }
    return {8, 7, 3, 0};
}

// The code points of a UTF-8 text.
std::vector<char32_t> code_points(const std::string& s)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : 3;
        char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k <= n && i + size_t(k) < s.size(); ++k) cp = (cp << 6) | (s[i + size_t(k)] & 0x3F);
        out.push_back(cp);
        i += size_t(n) + 1;
    }
    return out;
}

// A glyph placed in a line: its rows and the columns of its ink.
struct Placed {
    std::vector<uint8_t> rows;
    int first = 0, last = -1; // ink columns, last < first when blank
};

Placed place(const Font& f, char32_t ch)
{
    Placed p;
    p.rows = f.rows(ch);
    uint8_t all = 0;
    for (uint8_t r : p.rows) all = uint8_t(all | r);
    for (int x = 0; x < 8; ++x)
        if (all & (0x80 >> x)) {
            if (p.last < p.first) p.first = x;
            p.last = x;
        }
    return p;
}

int advance(const Font& f, const Placed& p) { return p.last < p.first ? f.space : p.last - p.first + 1 + f.bold + 1; }

} // namespace

int type_width(Type t, const std::string& text)
{
    const Font f = font_of(t);
    int w = 0;
    for (char32_t ch : code_points(text)) w += advance(f, place(f, ch));
    return std::max(0, w - 1); // no space after the last glyph
}

Mask set_type(Type t, const std::string& text)
{
    const Font f = font_of(t);
    Mask m = Mask::blank(std::max(1, type_width(t, text)), f.h);
    m.baseline = f.baseline;
    int pen = 0;
    for (char32_t ch : code_points(text)) {
        const Placed p = place(f, ch);
        for (int y = 0; y < f.h; ++y)
            for (int x = p.first; x <= p.last; ++x)
                if (p.rows[size_t(y)] & (0x80 >> x))
                    for (int b = 0; b <= f.bold; ++b) {
                        const int px = pen + x - p.first + b;
                        if (px < m.w) m.a[size_t(y) * size_t(m.w) + size_t(px)] = 1.0f;
                    }
        pen += advance(f, p);
    }
    return m;
}

Mask outlined(const Mask& m, int r)
{
    Mask g = Mask::blank(m.w + 2 * r, m.h + 2 * r);
    g.baseline = m.baseline + r;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            if (m.at(x, y) < PAINTED) continue;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) g.a[size_t(y + r + dy) * size_t(g.w) + size_t(x + r + dx)] = 1.0f;
        }
    return g;
}

void type_label(Canvas& c, Type t, const std::string& text, int x, int y, Col colour, Align align, Col shadow,
                int shadow_off)
{
    const Mask m = set_type(t, text);
    if (shadow_off > 0) paint(c, m, x + shadow_off, y + shadow_off, shadow, align);
    paint(c, m, x, y, colour, align);
}

void type_title(Canvas& c, Type t, const std::string& text, int x, int y, Align align)
{
    const Mask m = set_type(t, text);
    const Mask g = outlined(m, 1);
    int gx = x - 1;
    if (align == Align::Center) gx = x - m.w / 2 - 1;
    if (align == Align::Right) gx = x - m.w - 1;
    paint(c, g, gx + 1, y, theme::SHADOW);
    paint(c, g, gx, y - 1, rgb(60, 26, 4));
    // Two bands of gold, light over dark, split at the middle of the
    // capitals: a hard edge, as a 16-colour painter would shade it.
    const Font f = font_of(t);
    const float split = float(f.baseline - (f.h == 16 ? 5 : 3)) / float(f.h - 1);
    paint(c, m, gx + 1, y, [split](float v) { return v < split ? theme::GOLD_LIGHT : theme::GOLD; });
}

} // namespace qgen
