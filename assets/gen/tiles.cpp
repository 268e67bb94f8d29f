// Pit patterns, letter tiles and the blast picture.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "assets/gen/play_art.h"
#include "assets/gen/play_parts.h"
#include "assets/gen/theme.h"

namespace qgen {

const int LETTER_VALUE[26] = {1, 12, 12, 9,    1, 15, 15, 15, 2,   500, 20,  3,  9,
                              5, 2,  9,  1000, 4, 4,  4,  7,  200, 50,  500, 20, 500};

namespace {

float hash01(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Smooth value noise that wraps every `period` pixels.
float noise(float x, float y, int period, int seed)
{
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    auto h = [&](int i, int j) {
        return hash01(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = h(x0, y0) + (h(x0 + 1, y0) - h(x0, y0)) * sx;
    const float b = h(x0, y0 + 1) + (h(x0 + 1, y0 + 1) - h(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// The cell's own edge: a faint light line top and left, a dark one right
// and bottom, so that the empty pit reads as a grid of sunken cells.
void cell_edge(Canvas& c, Col base)
{
    for (int i = 0; i < 40; ++i) {
        c.set(i, 0, mix(c.get(i, 0), mix(base, rgb(255, 255, 255), 0.25f), 0.6f));
        c.set(0, i, mix(c.get(0, i), mix(base, rgb(255, 255, 255), 0.25f), 0.6f));
        c.set(i, 39, mix(c.get(i, 39), rgb(0, 0, 0), 0.6f));
        c.set(39, i, mix(c.get(39, i), rgb(0, 0, 0), 0.6f));
    }
}

} // namespace

Canvas pattern_tile(int n)
{
    Canvas c(40, 40);
    Col base;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            Col p;
            switch (n) {
            case 1: { // midnight bricks
                base = rgb(40, 52, 108);
                const int row = y / 10;
                const int off = (row % 2) ? 10 : 0;
                const bool mortar = (y % 10 == 9) || ((x + off) % 20 == 19);
                p = mortar ? rgb(20, 24, 58)
                           : mix(base, rgb(58, 70, 136), noise(float(x) / 5, float(y) / 5, 8, 1) * 0.6f);
                if (!mortar && (y % 10 == 0 || (x + off) % 20 == 0)) p = mix(p, rgb(84, 98, 160), 0.5f);
                break;
            }
            case 2: { // teal weave of diagonals
                base = rgb(12, 48, 56);
                const int d = (x + y) % 10, e = (x - y + 40) % 10;
                p = base;
                if (d < 2) p = rgb(20, 70, 78);
                if (e < 2) p = rgb(8, 34, 42);
                break;
            }
            case 3: { // lilac checks with soft shading
                base = rgb(96, 70, 136);
                const bool dark = ((x / 20) + (y / 20)) % 2;
                const float t = float((x % 20) + (y % 20)) / 38.0f;
                p = dark ? mix(rgb(80, 58, 124), rgb(68, 48, 108), t) : mix(rgb(120, 92, 164), rgb(100, 74, 142), t);
                break;
            }
            case 4: { // forest green with a grid of studs
                base = rgb(16, 46, 24);
                p = mix(base, rgb(22, 56, 30), noise(float(x) / 6, float(y) / 6, 7, 4));
                const float dx = float(x % 10) - 4.5f, dy = float(y % 10) - 4.5f;
                const float d = std::hypot(dx, dy);
                if (d < 2.6f) p = (dx + dy < 0) ? rgb(44, 90, 52) : rgb(10, 30, 16);
                break;
            }
            case 5: { // olive-gold diamonds
                base = rgb(52, 54, 16);
                const float u = std::abs(float(x % 20) - 9.5f) + std::abs(float(y % 20) - 9.5f);
                p = u < 8 ? mix(rgb(84, 86, 30), rgb(64, 66, 20), u / 8) : rgb(40, 42, 12);
                if (u >= 8 && u < 9.2f) p = rgb(110, 112, 48);
                break;
            }
            case 6: { // slate tiles with a fine grid
                base = rgb(64, 74, 90);
                p = mix(base, rgb(80, 90, 108), noise(float(x) / 4, float(y) / 4, 10, 6) * 0.8f);
                if (x % 8 == 0 || y % 8 == 0) p = rgb(44, 52, 64);
                break;
            }
            default: { // ochre herringbone
                base = rgb(116, 98, 52);
                const int u = (x / 10) % 2 ? (x + y) : (x - y + 40);
                const bool light = (u % 10) < 5;
                p = light ? rgb(126, 108, 60) : rgb(98, 82, 42);
                if (u % 10 == 0 || u % 10 == 5) p = rgb(146, 126, 76);
                p = mix(p, rgb(76, 62, 30), hash01(x, y, 77) * 0.25f);
                break;
            }
            }
            c.set(x, y, p);
        }
    cell_edge(c, base);
    return c;
}

namespace {

struct TileLook {
    Col face, light, dark, ink;
};

// By the letter's worth: ivory, blue, green and orange faces, each with the
// dark ink of its letter and value.
TileLook look_for_value(int v)
{
    if (v <= 4) return {rgb(240, 226, 186), rgb(255, 250, 228), rgb(150, 120, 70), rgb(56, 32, 12)};
    if (v <= 15) return {rgb(162, 206, 246), rgb(226, 242, 255), rgb(50, 90, 150), rgb(12, 28, 76)};
    if (v <= 50) return {rgb(160, 224, 152), rgb(222, 250, 214), rgb(44, 120, 50), rgb(8, 52, 16)};
    return {rgb(252, 170, 104), rgb(255, 226, 176), rgb(156, 60, 20), rgb(74, 14, 2)};
}

void tile_body(Canvas& c, const TileLook& t)
{
    c.fill(0, 0, 39, 39, rgb(10, 8, 12)); // the outline between tiles
    c.vgradient(1, 1, 38, 38, mix(t.face, t.light, 0.35f), mix(t.face, t.dark, 0.25f));
    c.bevel(1, 1, 38, 38, 3, t.light, t.dark);
}

// Whether the letter, with its light edge, paints a pixel within `gap` of
// the box.
bool near(const Mask& m, int x, int y, const InkBox& b, int gap)
{
    for (int j = 0; j <= m.h; ++j)
        for (int i = 0; i <= m.w; ++i) {
            if (m.at(i, j) < PAINTED && m.at(i - 1, j - 1) < PAINTED) continue;
            const int px = x + i, py = y + j;
            if (px >= b.x0 - gap && px <= b.x1 + gap && py >= b.y0 - gap && py <= b.y1 + gap) return true;
        }
    return false;
}

// The tile's face inside its bevel: x and y from 4 to 35.
constexpr int FACE0 = 4, FACE1 = 35;
// The letter keeps this far from the value: two clear pixels between them.
constexpr int VALUE_GAP = 3;
// The worth's digits sit on row 34 and are at most 8 rows high (round
// digits overshoot by one); the letters share the rows above them.
constexpr int VALUE_BOTTOM = 34, VALUE_TOP = VALUE_BOTTOM - 7;
constexpr int LETTER_TOP = FACE0 + 1, LETTER_BOTTOM = VALUE_TOP - VALUE_GAP;

struct Placed {
    Mask m;
    int x = 0, y = 0;
};

// The letter at px pixels with its ink (and light edge) centred on the face
// across and on the letters' rows, or an empty mask when it does not fit.
Placed centred_letter(Fonts& f, char letter, int px)
{
    Placed p;
    const Mask m = f.render(Face::SansBold, px, std::string(1, letter));
    const InkBox ink = ink_box(m, 0, 0);
    const int w = ink.x1 - ink.x0 + 2, h = ink.y1 - ink.y0 + 2; // with the light edge
    if (w > FACE1 - FACE0 + 1 || h > LETTER_BOTTOM - LETTER_TOP + 1) return p;
    p.m = m;
    p.x = FACE0 + (FACE1 - FACE0 + 1 - w + 1) / 2 - ink.x0;
    p.y = LETTER_TOP + (LETTER_BOTTOM - LETTER_TOP + 1 - h + 1) / 2 - ink.y0;
    return p;
}

} // namespace

TileLayout tile_layout(Fonts& f, int image)
{
    TileLayout t;
    if (image >= 26) return t;
    const int v = LETTER_VALUE[image];
    const TileLook look = look_for_value(v);
    t.face = look.face;
    t.ink = look.ink;

    // The worth in the bottom-right corner of the face, one pixel clear of
    // the bevel.
    t.value = f.render(Face::SansCondBold, 9, std::to_string(v));
    const InkBox vb = ink_box(t.value, 0, 0);
    t.vx = FACE1 - 1 - vb.x1;
    t.vy = VALUE_BOTTOM - vb.y1;
    const InkBox value_box = ink_box(t.value, t.vx, t.vy);
    if (value_box.y0 < VALUE_TOP) throw std::runtime_error("the worth is taller than its rows");

    // Every letter at the size at which an H fills the letters' rows; only a
    // letter that does not fit there (a tail, a hook below the line) is
    // drawn smaller.
    int size = 30;
    while (size > 12 && centred_letter(f, 'H', size).m.w == 0) --size;
    for (int px = size; px > 12; --px) {
        Placed p = centred_letter(f, char('A' + image), px);
        if (p.m.w == 0) continue;
        if (near(p.m, p.x, p.y, value_box, VALUE_GAP - 1))
            throw std::runtime_error(std::string("the letter ") + char('A' + image) + " touches its worth");
        t.letter = std::move(p.m);
        t.lx = p.x;
        t.ly = p.y;
        return t;
    }
    throw std::runtime_error(std::string("no room for the letter ") + char('A' + image));
}

Canvas letter_tile(Fonts& f, int image)
{
    Canvas c(40, 40);
    if (image < 26) {
        const TileLayout t = tile_layout(f, image);
        const TileLook look = look_for_value(LETTER_VALUE[image]);
        tile_body(c, look);
        paint(c, t.letter, t.lx + 1, t.ly + 1, mix(look.light, rgb(255, 255, 255), 0.3f)); // engraved highlight
        paint(c, t.letter, t.lx, t.ly, t.ink);
        paint(c, t.value, t.vx, t.vy, t.ink);
        return c;
    }
    if (image == 26) { // the wild letter: a violet tile with a golden question mark
        const TileLook t{rgb(170, 90, 210), rgb(236, 190, 255), rgb(70, 20, 110), rgb(255, 220, 90)};
        tile_body(c, t);
        for (int k = 0; k < 6; ++k) { // a soft starburst behind the mark
            const float a = float(k) * 3.14159f / 6;
            c.line(20 - 15 * std::cos(a), 20 - 15 * std::sin(a), 20 + 15 * std::cos(a), 20 + 15 * std::sin(a), 2.0f,
                   rgb(200, 130, 235));
        }
        const Mask m = f.render(Face::SerifBold, 30, "?");
        const Mask g = m.grown(1.5f);
        const int pad = (g.w - m.w) / 2;
        paint(c, g, 20 - m.w / 2 - pad + 1, 20 - m.h / 2 - pad + 1, rgb(60, 10, 80));
        paint(c, m, 20 - m.w / 2 + 1, 20 - m.h / 2 + 1,
              [](float t) { return mix(rgb(255, 246, 170), rgb(230, 140, 20), t); });
        return c;
    }
    // The bomb: a round black bomb with a lit fuse on a dark tile.
    c.fill(0, 0, 39, 39, rgb(10, 8, 12));
    c.vgradient(1, 1, 38, 38, rgb(64, 62, 86), rgb(34, 32, 50));
    c.bevel(1, 1, 38, 38, 3, rgb(120, 120, 150), rgb(16, 16, 26));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const float dx = float(x) + 0.5f - 19, dy = float(y) + 0.5f - 23;
            const float d = std::hypot(dx, dy);
            if (d < 12.5f) {
                const float lit = std::clamp(1.0f - std::hypot(dx + 5, dy + 5) / 14.0f, 0.0f, 1.0f);
                c.blend(x, y, mix(rgb(14, 14, 20), rgb(150, 150, 176), lit * lit), std::clamp(12.5f - d, 0.0f, 1.0f));
            }
        }
    c.fill(24, 9, 29, 13, rgb(90, 88, 100)); // the collar
    c.fill(24, 9, 29, 9, rgb(150, 150, 160));
    c.line(27, 9, 31, 5, 1.6f, rgb(200, 170, 120));  // the fuse
    c.disc(32, 4.5f, 3.2f, rgb(255, 140, 20), 0.9f); // the spark
    c.disc(32, 4.5f, 1.6f, rgb(255, 250, 190));
    return c;
}

// The blast over its 3 x 3 cells: fire to the very edges, its white heart
// in the middle, rays of flame, and debris and sparks flying out. The game
// draws each cell whole over the pit (and at the pit's edge only the cells
// inside it), so there is no dark ground to show: the coolest fire, at the
// corners, is still a deep orange red.
Canvas blast_picture()
{
    Canvas c(120, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            const float dx = float(x) + 0.5f - 60, dy = float(y) + 0.5f - 60;
            const float ang = std::atan2(dy, dx);
            const float r = std::hypot(dx, dy);
            // Flame tongues from noise around the heart, and rays.
            const float n = noise((ang + 3.1416f) * 6.0f, r / 14.0f, 38, 11) * 0.6f +
                            noise(float(x) / 7, float(y) / 7, 18, 12) * 0.4f;
            const float ray = std::pow(std::abs(std::cos(ang * 7.0f + n * 2.0f)), 6.0f);
            const float edge = 58 + 22 * n + 18 * ray;
            float t = 1.0f - r / edge; // 1 at the heart, 0 where the flames end
            t += (noise(float(x) / 5, float(y) / 5, 24, 13) - 0.5f) * 0.25f;
            t = std::clamp(t, 0.0f, 1.0f);
            Col p;
            if (t < 0.3f)
                p = mix(rgb(170, 38, 8), rgb(232, 86, 14), t / 0.3f);
            else if (t < 0.55f)
                p = mix(rgb(232, 86, 14), rgb(255, 164, 32), (t - 0.3f) / 0.25f);
            else if (t < 0.8f)
                p = mix(rgb(255, 164, 32), rgb(255, 232, 110), (t - 0.55f) / 0.25f);
            else
                p = mix(rgb(255, 232, 110), rgb(255, 250, 224), (t - 0.8f) / 0.2f);
            // Flickering soot in the outer flames, never as dark as smoke.
            const float soot = std::clamp((0.35f - t) * 2.0f, 0.0f, 1.0f) * noise(float(x) / 4, float(y) / 4, 30, 14);
            c.set(x, y, mix(p, rgb(120, 24, 6), soot * 0.6f));
        }
    // Debris: dark, ragged fragments (a few overlapping specks each), lit
    // on the side of the heart.
    Rng rng(1234);
    for (int i = 0; i < 24; ++i) {
        const float a = rng.range(0, 6.2832f), d = rng.range(26, 64);
        const float x = 60 + d * std::cos(a), y = 60 + d * std::sin(a);
        for (int k = 0; k < 3; ++k) {
            const float ox = rng.range(-1.8f, 1.8f), oy = rng.range(-1.8f, 1.8f), size = rng.range(0.9f, 1.8f);
            c.disc(x + ox - std::cos(a) * 0.9f, y + oy - std::sin(a) * 0.9f, size, rgb(255, 200, 90));
            c.disc(x + ox, y + oy, size, rgb(66, 28, 16));
        }
    }
    // Sparks.
    for (int i = 0; i < 60; ++i) {
        const float a = rng.range(0, 6.2832f), d = rng.range(24, 80);
        c.disc(60 + d * std::cos(a), 60 + d * std::sin(a), rng.range(0.6f, 1.3f), rgb(255, 244, 170));
    }
    return c;
}

} // namespace qgen
