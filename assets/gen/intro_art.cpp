#include "assets/gen/intro_art.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "assets/gen/intro_parts.h"
#include "assets/gen/pixfont.h"
#include "assets/gen/play_parts.h"
#include "assets/gen/theme.h"

namespace qgen {

using namespace theme;

const Caption CAPTIONS[8] = {
    {"once.pic", {"Once, not so long ago,", nullptr}},
    {"in.pic", {"in a quiet corner of the galaxy,", nullptr}},
    {"these.pic", {"these twenty-six restless letters", "broke loose from the alphabet..."}},
    {"qlxpiece.pic", {"...and began to fall,", "one Quillax piece at a time."}},
    {"and.pic", {"And only words can stop them.", nullptr}},
    {"orvprod.pic", {"Orv Productions", "presents"}},
    {"korvgame.pic", {"a Konrad Orv game", nullptr}},
    {"h---of.pic", {"Heroes of the alphabet,", "the pit is waiting!"}},
};

namespace {

constexpr float DITHER = 4.0f;

float hash01(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float vnoise(float x, float y, int seed)
{
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = hash01(x0, y0, seed) + (hash01(x0 + 1, y0, seed) - hash01(x0, y0, seed)) * sx;
    const float b = hash01(x0, y0 + 1, seed) + (hash01(x0 + 1, y0 + 1, seed) - hash01(x0, y0 + 1, seed)) * sx;
    return a + (b - a) * sy;
}

float fbm(float x, float y, int seed)
{
    float v = 0, amp = 0.5f;
    for (int o = 0; o < 5; ++o) {
        v += amp * vnoise(x, y, seed + o);
        x *= 2.03f;
        y *= 2.03f;
        amp *= 0.5f;
    }
    return v;
}

// The sky's colour at a pixel: a faint violet and blue nebula across it.
Col nebula_at(int x, int y)
{
    const float n = fbm(float(x) / 160.0f, float(y) / 160.0f, 21);
    const float m = fbm(float(x) / 90.0f + 7, float(y) / 90.0f, 41);
    const float band = std::exp(-std::pow((float(y) - 0.45f * float(x) - 80.0f) / 170.0f, 2.0f));
    const float neb = std::clamp((n - 0.42f) * 2.2f, 0.0f, 1.0f) * band;
    Col p = mix(rgb(2, 2, 10), rgb(70, 24, 96), neb * 0.8f);
    return mix(p, rgb(30, 60, 130), std::clamp((m - 0.5f) * 2.0f, 0.0f, 1.0f) * band * 0.6f);
}

void paint_star(Canvas& c, const Star& s)
{
    switch (s.kind) {
    case Star::Kind::Dust: c.blend(int(s.x), int(s.y), s.tint, s.bright); break;
    case Star::Kind::Disc: c.disc(s.x, s.y, s.size, s.tint, s.bright); break;
    case Star::Kind::Sparkle:
        c.disc(s.x, s.y, s.size * 0.6f, rgb(120, 140, 255), 0.18f);
        c.line(s.x - s.size, s.y, s.x + s.size, s.y, 1.0f, rgb(200, 210, 255));
        c.line(s.x, s.y - s.size, s.x, s.y + s.size, 1.0f, rgb(200, 210, 255));
        c.disc(s.x, s.y, 1.8f, rgb(255, 255, 255));
        break;
    }
}

// Where the launcher puts a caption of w x h: centred on the screen.
int caption_x0(int w) { return 320 - w / 2; }
int caption_y0(int h) { return 240 - h / 2; }

// Whether a star paints within `gap` pixels of what a mask placed at
// (ox, oy) covers.
bool star_near(const Star& s, const Mask& m, int ox, int oy, float gap)
{
    const float r = s.reach() + gap;
    for (int y = int(std::floor(s.y - r)); y <= int(std::ceil(s.y + r)); ++y)
        for (int x = int(std::floor(s.x - r)); x <= int(std::ceil(s.x + r)); ++x)
            if (m.at(x - ox, y - oy) >= PAINTED) return true;
    return false;
}

// Stars keep this far from the letters of the captions.
constexpr float STAR_GAP = 4.0f;

} // namespace

float Star::reach() const
{
    switch (kind) {
    case Kind::Dust: return 0.5f;
    case Kind::Disc: return size + 1.5f;
    case Kind::Sparkle: return size + 1.5f;
    }
    return size;
}

Canvas Sky::with_stars(const std::function<bool(const Star&)>& keep) const
{
    Canvas c = nebula;
    for (const Star& s : stars)
        if (keep(s)) paint_star(c, s);
    return c;
}

Sky night_sky(Fonts& f)
{
    Sky sky;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) sky.nebula.set(x, y, nebula_at(x, y));
    Rng rng(4242);
    for (int i = 0; i < 900; ++i) { // dust of faint stars
        const int x = rng.below(640), y = rng.below(480);
        const float b = rng.range(0.15f, 0.7f);
        const float tint = rng.unit();
        const Col s = tint < 0.2f ? rgb(255, 220, 180) : (tint < 0.4f ? rgb(180, 200, 255) : rgb(240, 240, 255));
        sky.stars.push_back({Star::Kind::Dust, float(x), float(y), 0, b, s});
    }
    for (int i = 0; i < 110; ++i) { // brighter ones
        const float x = rng.range(0, 640), y = rng.range(0, 480);
        const float r = rng.range(0.7f, 1.3f);
        sky.stars.push_back({Star::Kind::Disc, x, y, r, rng.range(0.6f, 1.0f), rgb(240, 244, 255)});
    }
    // A few sparkles, none of them where a caption's letters come, so that
    // no caption has to cut one in half.
    std::vector<CaptionLayout> caps;
    for (const Caption& cap : CAPTIONS) caps.push_back(caption_layout(f, cap));
    for (int n = 0; n < 14;) {
        const float x = rng.range(10, 630), y = rng.range(10, 470);
        const Star s{Star::Kind::Sparkle, x, y, rng.range(5, 11), 1.0f, rgb(255, 255, 255)};
        bool clear = true;
        for (const CaptionLayout& c : caps)
            clear = clear && !star_near(s, c.cover, caption_x0(c.w), caption_y0(c.h), 3 * STAR_GAP);
        if (!clear) continue;
        sky.stars.push_back(s);
        ++n;
    }
    return sky;
}

CaptionLayout caption_layout(Fonts& f, const Caption& cap)
{
    CaptionLayout l;
    const bool big = std::string(cap.file) == "orvprod.pic" || std::string(cap.file) == "korvgame.pic";
    const int px = big ? 44 : 30;
    const int lines = cap.lines[1] ? 2 : 1;
    int w = 0;
    for (int i = 0; i < lines; ++i) w = std::max(w, f.render(Face::SerifBoldItalic, px, cap.lines[i]).w);
    l.w = std::min(640, (w + 40) / 2 * 2);
    const int line_h = px + px / 3;
    l.h = std::min(200, (lines * line_h + 30) / 2 * 2);
    for (int i = 0; i < lines; ++i) {
        const std::string s = cap.lines[i];
        const int y = 15 + i * line_h;
        const bool second_small = big && i == 1;
        const Face face = second_small ? Face::Serif : Face::SerifBoldItalic;
        const int size = second_small ? 24 : px;
        const Mask m = f.render(face, size, s);
        Mask glow = m.grown(3.0f);
        const int gp = (glow.w - m.w) / 2;
        const int x = l.w / 2 - m.w / 2;
        l.parts.push_back({std::move(glow), x - gp, y - gp, [](float) { return rgb(40, 30, 120); }});
        l.parts.push_back({m, x + 2, y + 2, [](float) { return SHADOW; }});
        if (big && i == 0)
            l.parts.push_back({m, x, y, [](float t) { return mix(GOLD_LIGHT, GOLD_DARK, t); }});
        else
            l.parts.push_back({m, x, y, [](float t) { return mix(rgb(255, 255, 255), rgb(140, 180, 255), t); }});
    }
    l.cover = Mask::blank(l.w, l.h);
    for (const auto& p : l.parts) l.cover.add(p.mask, p.x, p.y);
    return l;
}

TitleLayout title_layout(Fonts& f)
{
    TitleLayout t;
    t.logo = Mask::blank(640, 480);
    logo_cover(t.logo, f, 120, "Quillax", 320, 150);
    t.subtitle = Mask::blank(640, 480);
    const Mask sub = f.render(Face::SerifBoldItalic, 22, "the falling-letters word game");
    t.subtitle.add(sub, 320 - sub.w / 2, 300);
    t.subtitle.add(sub, 320 - sub.w / 2 + 2, 302);
    // Letters tumbling out of the sky towards the pit, around the words.
    t.tiles = {{16, 60, 40},  {20, 520, 70},  {8, 76, 352},  {11, 516, 372},
               {0, 300, 412}, {23, 576, 312}, {22, 22, 300}, {4, 190, 60}};
    return t;
}

namespace {

// A caption: the star field under the place where the launcher centres it,
// with the text over it, so that drawing it changes only the text's pixels
// and the stars next to them, which it leaves out.
Canvas caption(const Sky& sky, Fonts& f, const Caption& cap)
{
    const CaptionLayout l = caption_layout(f, cap);
    const int x0 = caption_x0(l.w), y0 = caption_y0(l.h);
    Canvas c = sky.with_stars([&](const Star& s) {
                      if (!star_near(s, l.cover, x0, y0, STAR_GAP)) return true;
                      // A star left out must lie wholly inside the caption.
                      if (s.x - s.reach() < float(x0) || s.y - s.reach() < float(y0) ||
                          s.x + s.reach() >= float(x0 + l.w) || s.y + s.reach() >= float(y0 + l.h))
                          throw std::runtime_error(std::string("a star on the edge of ") + cap.file);
                      return false;
                  })
                   .crop(x0, y0, l.w, l.h);
    for (const auto& p : l.parts) paint(c, p.mask, p.x, p.y, p.colour);
    return c;
}

// The title over the sky, without the stars next to its words.
Canvas title(const Sky& sky, Fonts& f)
{
    const TitleLayout t = title_layout(f);
    Canvas c = sky.with_stars([&](const Star& s) {
        return !star_near(s, t.logo, 0, 0, STAR_GAP) && !star_near(s, t.subtitle, 0, 0, STAR_GAP);
    });
    for (const auto& tl : t.tiles) {
        const Canvas tile = letter_tile(f, tl.image);
        // Its fall: thin streaks of warm light above
        // it, fading out upwards, lighter than the sky they cross.
        const Col face = rgb(255, 240, 200);
        const int streaks[][2] = {{6, 30}, {14, 44}, {25, 38}, {33, 24}};
        for (const auto& st : streaks)
            for (int k = 1; k <= st[1] && k <= TitleLayout::TRAIL; ++k) {
                const float a = 0.55f * (1.0f - float(k) / float(st[1]));
                c.blend(tl.x + st[0], tl.y - k, face, a);
                c.blend(tl.x + st[0] + 1, tl.y - k, face, a * 0.5f);
            }
        c.paste(tile, tl.x, tl.y);
    }
    logo(c, f, 120, "Quillax", 320, 150);
    label(c, f, Face::SerifBoldItalic, 22, "the falling-letters word game", 320, 300, CYAN, Align::Center, SHADOW, 2);
    return c;
}

// The night sky with a pile of letter tiles along the bottom.
void tile_pile(Canvas& c, Fonts& f, int y_base, const char* rows[], int nrows)
{
    for (int r = 0; r < nrows; ++r) {
        const std::string s = rows[r];
        const int y = y_base - 40 * (r + 1);
        const int x0 = 320 - int(s.size()) * 20;
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] != ' ') c.paste(letter_tile(f, s[i] - 'A'), x0 + int(i) * 40, y);
    }
}

Canvas closing(Fonts& f)
{
    Canvas c(640, 480);
    night(c);
    for (int y = 330; y < 480; ++y) // a glow on the horizon
        for (int x = 0; x < 640; ++x) c.blend(x, y, rgb(120, 40, 90), float(y - 330) / 150.0f * 0.5f);
    logo(c, f, 104, "Quillax", 320, 60);
    label(c, f, Face::SerifBoldItalic, 20, "Catch the letters.  Make the words.", 320, 196, CYAN, Align::Center, SHADOW,
          2);
    const char* rows[] = {"WORD PLAY FUN", " ZAP  JOY  UP", "  Q    X     "};
    tile_pile(c, f, 470, rows, 3);
    type_label(c, Type::TextBold, "Press any key", 320, 236, INK, Align::Center, SHADOW, 1);
    return c;
}

Canvas main_menu(Fonts& f)
{
    Canvas c(640, 480);
    night(c);
    logo(c, f, 76, "Quillax", 320, 6);
    const char* keys[] = {"1", "2", "3", "Esc"};
    const char* items[] = {"Play", "Options", "High scores", "Quit"};
    for (int i = 0; i < 4; ++i) {
        const int y = 110 + 37 * i;
        c.fill(214, y + 3, 430, y + 32, rgb(4, 4, 16));
        panel(c, 210, y, 426, y + 29, 2);
        c.bevel(218, y + 4, 262, y + 25, 2, rgb(255, 250, 210), rgb(120, 70, 10));
        c.vgradient(220, y + 6, 260, y + 23, GOLD_LIGHT, GOLD);
        // The key's capitals and the item's centred on the button's face
        // (rows y + 2 to y + 27), the item's descenders inside it.
        type_label(c, Type::TextBold, keys[i], 240, y + 8, rgb(50, 24, 0), Align::Center, SHADOW, 0);
        type_label(c, Type::Display, items[i], 276, y + 8, rgb(20, 22, 48), Align::Left, rgb(230, 234, 250), 1);
    }
    const char* rows[] = {"QUILLAX", " WORDS ", "  FUN  "};
    tile_pile(c, f, 430, rows, 3);
    c.vgradient(0, 430, 639, 479, rgb(30, 14, 50), rgb(14, 6, 26));
    type_label(c, Type::TextBold, "a Konrad Orv game", 320, 436, GOLD, Align::Center, SHADOW, 1);
    type_label(c, Type::Text, "Orv Productions", 320, 456, INK, Align::Center, SHADOW, 1);
    return c;
}

// The options panel, drawn at (0, 263): each label sits on the line of its
// marker, and the strip x 0-32 carries the marker colour.
Art options_panel(Fonts&)
{
    Art a{Canvas(640, 217), {}};
    Canvas& c = a.canvas;
    c.vgradient(0, 0, 639, 216, rgb(26, 26, 70), rgb(14, 10, 40));
    c.bevel(33, 0, 639, 216, 2, rgb(120, 130, 200), rgb(6, 6, 24));
    type_title(c, Type::Display, "OPTIONS", 48, 7);
    const int top = 263;
    const int marker_y[8] = {313, 329, 362, 377, 410, 425, 440, 455};
    const char* text[8] = {
        "Sound effects on",   "Sound effects off",    "Music on",          "Music off", "Timed events off",
        "Timed events: slow", "Timed events: medium", "Timed events: fast"};
    // Each group's heading has its capitals' last row 5 rows above its
    // first key (shadow, then 3 bare rows); what the timed events are
    // follows the last one in the regular weight.
    const int group_y[3] = {293, 342, 390};
    const char* group[3] = {"SOUND EFFECTS", "MUSIC", "TIMED EVENTS"};
    for (int g = 0; g < 3; ++g)
        type_label(c, Type::TextBold, group[g], 48, group_y[g] - top, CYAN, Align::Left, SHADOW, 1);
    type_label(c, Type::Text, "(wild letter, bomb, crusher)", 48 + type_width(Type::TextBold, group[2]) + 6,
               group_y[2] - top, CYAN, Align::Left, SHADOW, 1);
    for (int i = 0; i < 8; ++i) {
        // The row's key box, the digit in it and the label have their
        // middle on the "o" marker's (its ink in rows 2 to 6 of the 8 x 8
        // cell the menu draws at the row's y), here y + 8.
        const int y = marker_y[i] - top - 4;
        // A groove from the marker strip to the row's key, so that the
        // marker reads as that row's.
        c.fill(33, y + 7, 47, y + 8, rgb(6, 6, 24));
        c.fill(33, y + 9, 47, y + 9, rgb(70, 76, 130));
        c.bevel(48, y, 64, y + 15, 1, rgb(255, 250, 210), rgb(120, 70, 10));
        c.fill(49, y + 1, 63, y + 14, GOLD);
        type_label(c, Type::TextBold, std::to_string(i + 1), 57, y + 1, rgb(50, 24, 0), Align::Center, SHADOW, 0);
        type_label(c, Type::Text, text[i], 72, y + 1, INK, Align::Left, SHADOW, 1);
    }
    // The hint, in a box on the right.
    c.fill(372, 146, 628, 205, rgb(4, 4, 16));
    panel(c, 368, 142, 624, 201, 2);
    type_label(c, Type::TextBold, "Esc: back   S: save as default", 496, 149, rgb(20, 22, 48), Align::Center,
               rgb(230, 234, 250), 1);
    type_label(c, Type::Text, "Press a number to choose", 496, 171, rgb(20, 22, 48), Align::Center, rgb(230, 234, 250),
               1);
    type_title(c, Type::Display, "Make it yours", 496, 60, Align::Center);
    return a;
}

Picture tiny(const Palette&) { return Picture{8, 8, std::vector<uint8_t>(64, 0)}; }

} // namespace

void make_intro_art(const Output& out, Fonts& fonts)
{
    // Star palette: the star field, the captions and the title.
    const Sky sky = night_sky(fonts);
    const Canvas stars = sky.with_stars([](const Star&) { return true; });
    std::vector<Canvas> caps;
    for (const Caption& cap : CAPTIONS) caps.push_back(caption(sky, fonts, cap));
    const Canvas qlx = title(sky, fonts);
    PaletteBuilder sb;
    sb.fix(0, rgb(0, 0, 0), true);
    sb.sample(stars, 1.0f);
    for (const Canvas& c : caps) sb.sample(c, 2.0f);
    sb.sample(qlx, 1.0f);
    const Palette star_pal = sb.build();
    const Picture star_pic = to_picture(stars, star_pal, DITHER);
    out.pcx("stars.pic", star_pic, star_pal);
    for (size_t i = 0; i < caps.size(); ++i) {
        // Where the text left the sky alone, the caption holds exactly the
        // star field's pixels, so that drawing it shows no box.
        Picture p = to_picture(caps[i], star_pal, DITHER);
        const int x0 = 320 - p.w / 2, y0 = 240 - p.h / 2;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const Col a = caps[i].get(x, y), b = stars.get(x0 + x, y0 + y);
                if (a.r == b.r && a.g == b.g && a.b == b.b) p.at(x, y) = star_pic.at(x0 + x, y0 + y);
            }
        out.pcx(CAPTIONS[i].file, p, star_pal);
    }
    out.pcx("qlx.pic", to_picture(qlx, star_pal, DITHER), star_pal);

    // Menu palette: the closing picture, the main menu and the options.
    const Canvas close = closing(fonts);
    const Canvas menu = main_menu(fonts);
    Art opts = options_panel(fonts);
    PaletteBuilder mb;
    mb.fix(0, rgb(0, 0, 0), true);
    mb.fix(IDX_MARKER, rgb(255, 200, 40), false);
    mb.sample(close, 1.0f);
    mb.sample(menu, 1.0f);
    mb.sample(opts.canvas, 2.0f);
    const Palette menu_pal = mb.build();
    out.pcx("intro2.pic", to_picture(close, menu_pal, DITHER), menu_pal);
    out.pcx("main.pic", to_picture(menu, menu_pal, DITHER), menu_pal);
    Picture op = to_picture(opts.canvas, menu_pal, DITHER);
    op.fill(0, 0, 32, 216, IDX_MARKER);
    out.pcx("options.pic", op, menu_pal);

    // The options panel over the menu, as the player sees it.
    Picture both = to_picture(menu, menu_pal, DITHER);
    for (int y = 0; y < op.h; ++y)
        for (int x = 0; x < op.w; ++x) both.at(x, 263 + y) = op.at(x, y);
    // With the markers of the shipped settings (an 8 x 8 "o" at x 22).
    for (int y : {313, 362, 425}) {
        both.fill(22, y, 29, y + 7, 0);
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) {
                const float d = std::hypot(float(i) - 3.5f, float(j) - 4.0f);
                if (j >= 2 && d > 1.6f && d < 3.2f) both.at(22 + i, y + j) = IDX_MARKER;
            }
    }
    out.preview("options-over-main", both, menu_pal);

    // The fade series: file 1 all black, file 9 the pictures' own palette,
    // evenly between. A fade-in starts on black while its picture is drawn
    // and ends on the picture; a fade-out ends on black, where the screen
    // stays for the pause after it.
    for (int n = 1; n <= 9; ++n) {
        const float k = float(n - 1) / 8.0f;
        out.pcx("pal-" + std::to_string(n) + ".pic", tiny(star_pal), n == 9 ? star_pal : dimmed(star_pal, k), false);
        out.pcx("pcl-" + std::to_string(n) + ".pic", tiny(menu_pal), n == 9 ? menu_pal : dimmed(menu_pal, k), false);
    }
    out.preview("stars-in-pal-5", star_pic, dimmed(star_pal, 0.5f));
}

} // namespace qgen
