#include "assets/gen/icon.h"

#include <algorithm>
#include <cmath>

#include "assets/gen/theme.h"

namespace qgen {

namespace {

constexpr Col RIM = rgb(62, 26, 4);
constexpr Col INK_DARK = rgb(70, 26, 4);
constexpr Col FACE_TOP = rgb(255, 230, 150);
constexpr Col FACE_BOTTOM = rgb(242, 150, 52);

struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

Box bounds(const Path& p)
{
    Box b;
    for (const auto& poly : p.polygons(0.1f))
        for (const Pt& q : poly) {
            b.x0 = std::min(b.x0, q.x);
            b.y0 = std::min(b.y0, q.y);
            b.x1 = std::max(b.x1, q.x);
            b.y1 = std::max(b.y1, q.y);
        }
    return b;
}

// How the drawing changes with the size it is shown at.
struct Detail {
    bool plate;   // the night-blue rounded square behind the tile
    bool motion;  // the tile tilted, with streaks above it and a few stars
    float tile;   // the tile's side
    Pt centre;    // of the tile
    float rim;    // its dark outline
    float bevel;  // the light edge inside the outline, 0 for none
    float letter; // height of the Q's ink
};

Detail detail_for(int px)
{
    if (px <= 16) return {true, false, 176, {128, 128}, 14, 0, 132};
    if (px <= 32) return {true, false, 184, {128, 132}, 12, 8, 128};
    return {true, true, 140, {128, 148}, 7, 6, 98};
}

} // namespace

Drawing icon_drawing(Fonts& f, int px)
{
    const Detail d = detail_for(px);
    Drawing dr;
    if (d.plate) {
        dr.add(Path::rounded_rect(8, 8, 240, 240, 52), Paint::solid(rgb(10, 8, 30)));
        dr.add(Path::rounded_rect(14, 14, 228, 228, 46),
               Paint::linear(rgb(40, 50, 130), {128, 14}, rgb(76, 22, 104), {128, 242}));
    }
    if (d.motion) {
        // A few stars, and the trail of the falling tile.
        const float stars[][3] = {{48, 52, 4.5f}, {206, 44, 3.5f}, {214, 120, 3}, {36, 130, 3}, {60, 204, 2.5f}};
        for (const auto& s : stars) {
            const float r = s[2];
            dr.add(Path::rounded_rect(s[0] - r, s[1] - r, 2 * r, 2 * r, r), Paint::solid(rgb(230, 236, 255), 0.9f));
        }
        // Each streak fades from the sky's colour into gold towards the tile.
        const float streaks[][3] = {{90, 38, 0.7f}, {128, 24, 0.9f}, {166, 38, 0.7f}};
        for (const auto& s : streaks)
            dr.add(Path::capsule({s[0] + 4, s[1]}, {s[0] + 2, 68}, 10),
                   Paint::linear(rgb(44, 48, 128), {s[0], s[1]}, theme::GOLD, {s[0], 68}, s[2]));
    }
    const Affine place = d.motion ? Affine::rotate_about(d.centre.x, d.centre.y, -8) : Affine{};
    const float h = d.tile / 2;
    auto square = [&](float inset, float r) {
        return Path::rounded_rect(d.centre.x - h + inset, d.centre.y - h + inset, d.tile - 2 * inset,
                                  d.tile - 2 * inset, r)
            .transformed(place);
    };
    const float corner = d.tile * 0.16f;
    if (d.plate) dr.add(square(0, corner).transformed(Affine::translate(5, 7)), Paint::solid(rgb(0, 0, 0), 0.45f));
    dr.add(square(0, corner), Paint::solid(RIM));
    const float top = d.centre.y - h, bottom = d.centre.y + h;
    if (d.bevel > 0)
        dr.add(square(d.rim, corner - d.rim * 0.6f),
               Paint::linear(rgb(255, 250, 226), {d.centre.x - h, top}, rgb(176, 84, 18), {d.centre.x + h, bottom}));
    const float face = d.rim + d.bevel;
    dr.add(square(face, std::max(2.0f, corner - face * 0.7f)),
           Paint::linear(FACE_TOP, {d.centre.x, top + face}, FACE_BOTTOM, {d.centre.x, bottom - face}));

    // The Q, its ink centred on the face, with a light edge below it.
    const Path q = f.outline(Face::SansBold, 100, U'Q');
    const Box b = bounds(q);
    const float k = d.letter / (b.y1 - b.y0);
    const Affine fit = Affine::translate(-(b.x0 + b.x1) / 2, -(b.y0 + b.y1) / 2)
                           .then(Affine::scale(k))
                           .then(Affine::translate(d.centre.x, d.centre.y))
                           .then(place);
    if (d.bevel > 0) {
        const float o = std::max(2.0f, d.tile / 60);
        dr.add(q.transformed(fit.then(Affine::translate(o, o))), Paint::solid(rgb(255, 246, 214), 0.9f));
    }
    dr.add(q.transformed(fit), Paint::solid(INK_DARK));
    return dr;
}

void make_icons(const Output& out, Fonts& f)
{
    for (int px : ICON_SIZES) out.icon_png("quillax", px, rasterize(icon_drawing(f, px), px));
    out.icon_svg("quillax", svg_document(icon_drawing(f, 256), "Quillax"));

    // All sizes side by side on the menus' night colour, for looking at.
    int w = 8;
    for (int px : ICON_SIZES) w += px + 8;
    const int hgt = 256 + 16;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * hgt * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 24;
        rgb[i + 1] = 26;
        rgb[i + 2] = 48;
    }
    int x = 8;
    for (int px : ICON_SIZES) {
        const auto icon = rasterize(icon_drawing(f, px), px);
        for (int y = 0; y < px; ++y)
            for (int i = 0; i < px; ++i) {
                const uint8_t* s = &icon[(static_cast<size_t>(y) * px + i) * 4];
                uint8_t* dst = &rgb[(static_cast<size_t>(8 + y) * w + x + i) * 3];
                for (int c = 0; c < 3; ++c) dst[c] = uint8_t((s[c] * s[3] + dst[c] * (255 - s[3])) / 255);
            }
        x += px + 8;
    }
    out.preview_rgb("icons", w, hgt, rgb);
}

} // namespace qgen
