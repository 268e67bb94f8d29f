#include "assets/gen/theme.h"

#include <cmath>
#include <cstdint>

namespace qgen::theme {

void night(Canvas& c)
{
    c.vgradient(0, 0, c.w() - 1, c.h() - 1, NIGHT_TOP, NIGHT_BOTTOM);
    // A faint glow near the top centre.
    for (int y = 0; y < c.h(); ++y)
        for (int x = 0; x < c.w(); ++x) {
            const float dx = (float(x) - float(c.w()) / 2) / float(c.w());
            const float dy = float(y) / float(c.h());
            // The glow is 0.35 at the top centre and about 0.08 in the top corners. Distances are
            // fractions of the canvas, so its shape scales with the size.
            const float g = std::exp(-(dx * dx * 6 + dy * dy * 4)) * 0.35f;
            c.blend(x, y, rgb(70, 60, 140), g);
        }
}

void panel(Canvas& c, int x0, int y0, int x1, int y1, int depth)
{
    c.vgradient(x0, y0, x1, y1, mix(STEEL, STEEL_LIGHT, 0.25f), mix(STEEL, STEEL_DARK, 0.45f));
    // Brushed metal: faint streaks along the rows, the same for every panel
    // at the same place so that the screens match.
    for (int y = y0; y <= y1; ++y) {
        // Hashes the row number in wrapping unsigned arithmetic to a shade between -0.05 and 0.05.
        // It uses the canvas row, not the row within the panel, which lets neighbouring panels
        // line up.
        uint32_t h = static_cast<uint32_t>(y) * 2654435761u;
        h ^= h >> 15;
        const float k = (float(h & 0xFF) / 255.0f - 0.5f) * 0.10f;
        for (int x = x0; x <= x1; ++x) {
            // A weaker variation of up to 0.015 either way, constant over runs of 7 pixels, breaks
            // up the streaks.
            uint32_t g = static_cast<uint32_t>(x / 7 + y * 131) * 2246822519u;
            g ^= g >> 13;
            const float k2 = k + (float(g & 0xFF) / 255.0f - 0.5f) * 0.03f;
            c.set(x, y, mix(c.get(x, y), k2 > 0 ? Col{255, 255, 255} : Col{0, 0, 0}, std::abs(k2)));
        }
    }
    c.bevel(x0, y0, x1, y1, depth, STEEL_LIGHT, STEEL_DARK);
}

void well(Canvas& c, int x0, int y0, int x1, int y1, int depth)
{
    // The frame lies outside the given rectangle, so callers must leave depth pixels free around
    // it.
    c.bevel(x0 - depth, y0 - depth, x1 + depth, y1 + depth, -depth, STEEL_LIGHT, STEEL_DARK);
    c.fill(x0, y0, x1, y1, Col{0, 0, 0});
}

namespace {

// Where logo() puts its masks: the letters, their outline grown around them
// (shifted by pad), and the shadow `shadow` pixels down and right.
struct LogoPlace {
    Mask m, g;
    int gx, gy, pad, shadow;
};

LogoPlace logo_place(Fonts& f, int px, const std::string& text, int x, int y, Align align)
{
    LogoPlace p;
    p.m = f.render(Face::SerifBoldItalic, px, text);
    // The outline grows with the type but is at least 2 pixels: 72-pixel text gets 4, and a shadow
    // offset of 72 / 16 = 4.
    p.g = p.m.grown(std::max(2.0f, float(px) / 18.0f));
    p.pad = (p.g.w - p.m.w) / 2;
    p.gx = x - p.pad;
    if (align == Align::Center) p.gx = x - p.m.w / 2 - p.pad;
    if (align == Align::Right) p.gx = x - p.m.w - p.pad;
    p.gy = y - p.pad;
    p.shadow = std::max(2, px / 16);
    return p;
}

} // namespace

void logo(Canvas& c, Fonts& f, int px, const std::string& text, int x, int y, Align align)
{
    const LogoPlace p = logo_place(f, px, text, x, y, align);
    paint(c, p.g, p.gx + p.shadow, p.gy + p.shadow, SHADOW);
    paint(c, p.g, p.gx, p.gy, [](float t) { return mix(rgb(255, 200, 90), rgb(120, 20, 0), t); });
    // Chrome: sky above the horizon line, warm ground below it.
    paint(c, p.m, p.gx + p.pad, y, [](float t) {
        if (t < 0.52f) return mix(rgb(250, 252, 255), rgb(90, 130, 220), t / 0.52f);
        return mix(rgb(255, 226, 150), rgb(180, 70, 20), (t - 0.52f) / 0.48f);
    });
}

// Adds the area that logo() paints to a mask. The letters need no add() of their own, as the grown
// outline covers them fully.
void logo_cover(Mask& into, Fonts& f, int px, const std::string& text, int x, int y, Align align)
{
    const LogoPlace p = logo_place(f, px, text, x, y, align);
    into.add(p.g, p.gx + p.shadow, p.gy + p.shadow);
    into.add(p.g, p.gx, p.gy);
}

} // namespace qgen::theme
