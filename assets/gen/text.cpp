/*
 * Turns text into coverage masks with FreeType and paints them onto a canvas. Fonts::render() lays
 * out a string and returns a Mask, which can be grown, merged into another mask or measured;
 * paint() then blends it row by row, and label() does the whole chain in one call.
 * Fonts::outline() takes a separate route and returns a vector Path for one character. Both font
 * methods share the cached faces and change their size, so each sets the size it needs before
 * loading a glyph.
 */
#include "assets/gen/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace qgen {

namespace {

const char* const FONT_DIR = "/usr/share/fonts/truetype/dejavu/";

const char* file_of(Face f)
{
    switch (f) {
    case Face::Sans: return "DejaVuSans.ttf";
    case Face::SansBold: return "DejaVuSans-Bold.ttf";
    case Face::SansCondBold: return "DejaVuSansCondensed-Bold.ttf";
    case Face::Serif: return "DejaVuSerif.ttf";
    case Face::SerifBold: return "DejaVuSerif-Bold.ttf";
    case Face::SerifBoldItalic: return "DejaVuSerif-BoldItalic.ttf";
    case Face::Mono: return "DejaVuSansMono.ttf";
    case Face::MonoBold: return "DejaVuSansMono-Bold.ttf";
    }
    return "DejaVuSans.ttf";
}

// The code points of a UTF-8 text (the artwork uses a few arrows).
std::vector<char32_t> utf8(const std::string& s)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The number of continuation bytes that the lead byte announces. The arrow U+2192 is E2 86
        // 92: n is 2, the lead byte gives 2, and six bits from each following byte make 0x86 and
        // then 0x2192.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : 3;
        char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        // The size check keeps a sequence cut off at the end of the string from reading past it.
        // Continuation bytes are not validated.
        for (int k = 1; k <= n && i + static_cast<size_t>(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(n) + 1;
    }
    return out;
}

} // namespace

struct Fonts::Impl {
    FT_Library lib = nullptr;
    std::map<Face, FT_Face> faces;

    // Opens a face on first use and keeps it, so a missing font file throws at the first render()
    // or outline() that wants it. The returned pointer is borrowed; ~Fonts() releases it.
    FT_Face face(Face f)
    {
        auto it = faces.find(f);
        if (it != faces.end()) return it->second;
        const std::string path = std::string(FONT_DIR) + file_of(f);
        FT_Face face = nullptr;
        if (FT_New_Face(lib, path.c_str(), 0, &face) != 0)
            throw std::runtime_error("cannot load font " + path + " (package fonts-dejavu-core)");
        faces.emplace(f, face);
        return face;
    }
};

Fonts::Fonts() : impl_(std::make_unique<Impl>())
{
    if (FT_Init_FreeType(&impl_->lib) != 0) throw std::runtime_error("cannot start FreeType");
}

Fonts::~Fonts()
{
    // Faces go before the library, because FT_Done_FreeType also destroys the faces still open and
    // would leave these pointers dangling.
    for (auto& [k, f] : impl_->faces) FT_Done_Face(f);
    FT_Done_FreeType(impl_->lib);
}

Mask Fonts::render(Face which, int px, const std::string& text, float tracking)
{
    FT_Face face = impl_->face(which);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
    // FreeType gives these metrics in 64ths of a pixel. The descender is negative below the
    // baseline, hence the change of sign; both are rounded up so that the box does not cut the
    // font short.
    const int ascent = int(std::ceil(double(face->size->metrics.ascender) / 64.0));
    const int descent = int(std::ceil(-double(face->size->metrics.descender) / 64.0));

    // First pass: the advance of the whole text.
    struct Glyph {
        float pen;
        FT_UInt index;
    };
    std::vector<Glyph> glyphs;
    float pen = 0;
    FT_UInt prev = 0;
    const bool kern = FT_HAS_KERNING(face);
    for (char32_t ch : utf8(text)) {
        const FT_UInt gi = FT_Get_Char_Index(face, ch);
        // Kerning needs two known glyphs: prev is 0 at the start of the text, and FreeType uses
        // index 0 for a character the font lacks.
        if (kern && prev && gi) {
            FT_Vector d;
            FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &d);
            pen += float(d.x) / 64.0f;
        }
        glyphs.push_back({pen, gi});
        // Loaded only for its advance; the bitmap is drawn in the second pass, once the mask's
        // width is known.
        FT_Load_Glyph(face, gi, FT_LOAD_NO_BITMAP);
        pen += float(face->glyph->advance.x) / 64.0f + tracking;
        prev = gi;
    }
    Mask m;
    // The tracking after the last glyph does not count. The two extra columns leave a margin of
    // one on each side; empty text gives a mask 2 pixels wide.
    m.w = std::max(1, int(std::ceil(pen - (text.empty() ? 0 : tracking))) + 2);
    m.h = ascent + descent;
    m.baseline = ascent;
    m.a.assign(static_cast<size_t>(m.w) * static_cast<size_t>(m.h), 0.0f);
    for (const Glyph& g : glyphs) {
        // Whole-pixel pen positions keep the stems crisp at small sizes.
        const int ox = int(std::lround(g.pen));
        // A face has a single glyph slot, which the first pass has overwritten, so each glyph is
        // loaded again. One that fails is skipped and its space stays blank.
        if (FT_Load_Glyph(face, g.index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int left = ox + face->glyph->bitmap_left + 1;
        // bitmap_top is the height of the glyph's top row above the baseline, while mask rows
        // count downwards from the ascent.
        const int top = ascent - face->glyph->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned col = 0; col < bm.width; ++col) {
                const int x = left + int(col), y = top + int(r);
                // Parts of a glyph that reach outside the box, such as an italic overhang, are cut
                // off.
                if (x < 0 || y < 0 || x >= m.w || y >= m.h) continue;
                float& dst = m.a[static_cast<size_t>(y) * static_cast<size_t>(m.w) + static_cast<size_t>(x)];
                // Coverage adds up to at most 1 where neighbouring glyphs touch. Rows are pitch
                // bytes apart, which may be more than the width.
                dst = std::min(1.0f, dst + float(bm.buffer[r * static_cast<unsigned>(bm.pitch) + col]) / 255.0f);
            }
    }
    return m;
}

Path Fonts::outline(Face which, float em, char32_t ch)
{
    FT_Face face = impl_->face(which);
    // At 72 dpi a point equals a pixel, so em units here come out as em units in the path.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(em * 64.0f)), 72, 72);
    Path path;
    // A glyph that fails to load or has no vector outline yields an empty path.
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, ch), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return path;
    // Converts 64ths to units and flips y, since FreeType's y axis points up.
    auto pt = [](const FT_Vector* v) { return Pt{float(v->x) / 64.0f, -float(v->y) / 64.0f}; };
    struct Walk {
        Path* path;
        bool open = false;
        decltype(pt) to;
    } walk{&path, false, pt};
    FT_Outline_Funcs funcs{};
    // FreeType reports no end of contour, so each new contour closes the one before it, and the
    // last is closed after the decomposition. The callbacks return 0 because any other value stops
    // the walk.
    funcs.move_to = [](const FT_Vector* to, void* u) {
        Walk& w = *static_cast<Walk*>(u);
        if (w.open) w.path->close();
        w.path->move(w.to(to));
        w.open = true;
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* u) {
        Walk& w = *static_cast<Walk*>(u);
        w.path->line(w.to(to));
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
        Walk& w = *static_cast<Walk*>(u);
        w.path->quad(w.to(c), w.to(to));
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
        Walk& w = *static_cast<Walk*>(u);
        w.path->cubic(w.to(c1), w.to(c2), w.to(to));
        return 0;
    };
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk);
    if (walk.open) path.close();
    return path;
}

Mask Mask::grown(float r) const
{
    // One pixel more than the radius, to hold the soft rim: r = 2 adds 3 pixels on every side.
    const int pad = int(std::ceil(r)) + 1;
    Mask g;
    g.w = w + 2 * pad;
    g.h = h + 2 * pad;
    g.baseline = baseline + pad;
    g.a.assign(static_cast<size_t>(g.w) * static_cast<size_t>(g.h), 0.0f);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            float best = 0;
            for (int dy = -pad; dy <= pad; ++dy)
                for (int dx = -pad; dx <= pad; ++dx) {
                    const float d = std::hypot(float(dx), float(dy));
                    if (d > r + 1.0f) continue;
                    // The weight is 1 up to distance r and falls to 0 at r + 1. With r = 2, a
                    // neighbour at (2, 1) lies 2.24 away and counts for 0.76. Taking the greatest
                    // value instead of a sum keeps the result within the source's coverage.
                    const float v = at(x - pad + dx, y - pad + dy) * std::clamp(r + 1.0f - d, 0.0f, 1.0f);
                    best = std::max(best, v);
                }
            g.a[static_cast<size_t>(y) * static_cast<size_t>(g.w) + static_cast<size_t>(x)] = best;
        }
    return g;
}

InkBox ink_box(const Mask& m, int x, int y)
{
    // The box starts inside out, so the first painted pixel sets all four sides, and a mask
    // without any leaves it empty().
    InkBox b;
    for (int j = 0; j < m.h; ++j)
        for (int i = 0; i < m.w; ++i)
            if (m.at(i, j) >= PAINTED) {
                b.x0 = std::min(b.x0, x + i);
                b.x1 = std::max(b.x1, x + i);
                b.y0 = std::min(b.y0, y + j);
                b.y1 = std::max(b.y1, y + j);
            }
    return b;
}

Mask Mask::blank(int w, int h)
{
    Mask m;
    m.w = w;
    m.h = h;
    m.a.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0.0f);
    return m;
}

// This mask keeps its size; whatever of m falls outside it is dropped.
void Mask::add(const Mask& m, int x, int y)
{
    for (int j = 0; j < m.h; ++j)
        for (int i = 0; i < m.w; ++i) {
            const int px = x + i, py = y + j;
            if (px < 0 || py < 0 || px >= w || py >= h) continue;
            float& v = a[static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)];
            v = std::max(v, m.at(i, j));
        }
}

namespace {
int aligned(int x, int w, Align a)
{
    switch (a) {
    case Align::Left: return x;
    // Halving rounds down: a mask 5 pixels wide moves left by 2.
    case Align::Center: return x - w / 2;
    case Align::Right: return x - w;
    }
    return x;
}
} // namespace

void paint(Canvas& c, const Mask& m, int x, int y, Col colour, Align align)
{
    paint(
        c, m, x, y, [colour](float) { return colour; }, align);
}

void paint(Canvas& c, const Mask& m, int x, int y, const std::function<Col(float)>& colour, Align align)
{
    const int x0 = aligned(x, m.w, align);
    for (int j = 0; j < m.h; ++j) {
        // The colour is asked for once per row, with 0 at the top and 1 at the bottom row; a mask
        // of one row gets 0 instead of a division by zero.
        const Col col = colour(m.h > 1 ? float(j) / float(m.h - 1) : 0.0f);
        for (int i = 0; i < m.w; ++i) c.blend(x0 + i, y + j, col, m.at(i, j));
    }
}

void label(Canvas& c, Fonts& f, Face face, int px, const std::string& text, int x, int y, Col colour, Align align,
           Col shadow, int shadow_off)
{
    const Mask m = f.render(face, px, text);
    // The shadow goes down first so that the text covers it. An offset of 0 or less leaves it out.
    if (shadow_off > 0) paint(c, m, x + shadow_off, y + shadow_off, shadow, align);
    paint(c, m, x, y, colour, align);
}

} // namespace qgen
