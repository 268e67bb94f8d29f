// The two high-score pictures.
#include <cmath>
#include <string>

#include "assets/gen/pixfont.h"
#include "assets/gen/play_parts.h"
#include "assets/gen/theme.h"

namespace qgen {

using namespace theme;

namespace {

// Gold rays from a point, behind a title.
void rays(Canvas& c, float cx, float cy, int n, float alpha)
{
    for (int y = 0; y < c.h(); ++y)
        for (int x = 0; x < c.w(); ++x) {
            const float a = std::atan2(float(y) - cy, float(x) - cx);
            const float s = std::cos(a * float(n));
            if (s > 0.55f) {
                const float d = std::hypot(float(x) - cx, float(y) - cy);
                c.blend(x, y, rgb(120, 80, 170), alpha * std::clamp(1.0f - d / 520.0f, 0.0f, 1.0f));
            }
        }
}

void trophy(Canvas& c, int cx, int top)
{
    // Cup, stem and foot in gold, lit from the left.
    for (int y = top; y < top + 60; ++y) {
        const float t = float(y - top) / 60.0f;
        const float half = 34.0f * std::sqrt(std::max(0.0f, 1.0f - t * t));
        for (int x = int(float(cx) - half); x <= int(float(cx) + half); ++x) {
            const float u = (float(x) - float(cx)) / std::max(1.0f, half);
            c.set(x, y, mix(GOLD_LIGHT, GOLD_DARK, std::clamp((u + 1) / 2 + t * 0.2f, 0.0f, 1.0f)));
        }
    }
    c.fill(cx - 5, top + 60, cx + 5, top + 78, GOLD);
    c.fill(cx - 5, top + 60, cx - 2, top + 78, GOLD_LIGHT);
    c.fill(cx - 24, top + 78, cx + 24, top + 88, GOLD_DARK);
    c.fill(cx - 24, top + 78, cx + 24, top + 80, GOLD);
    for (int s = -1; s <= 1; s += 2) { // handles
        for (int k = 0; k < 40; ++k) {
            const float a = float(k) / 40.0f * 3.14159f;
            const float x = float(cx) + float(s) * (34 + 12 * std::sin(a)),
                        y = float(top) + 4 + 30 * (1 - std::cos(a)) / 2;
            c.disc(x, y, 2.6f, GOLD);
        }
    }
}

} // namespace

Art new_high_score(Fonts& f)
{
    Art a{Canvas(640, 480), {}};
    Canvas& c = a.canvas;
    night(c);
    rays(c, 320, 150, 12, 0.35f);
    trophy(c, 320, 40);
    logo(c, f, 56, "New High Score!", 320, 150);
    type_label(c, Type::TextBold, "You made the Hall of Fame.", 320, 230, INK, Align::Center, SHADOW, 1);

    // The name line: the typed name appears at (250, 339) onward, up to
    // nine letters and the cursor (258 to 337), in a well centred on it,
    // on a panel centred on the well with its label and hints.
    constexpr int MID = 298;
    type_label(c, Type::Text, "Type your name and press Enter.", MID, 258, CYAN, Align::Center, SHADOW, 1);
    panel(c, MID - 96, 290, MID + 96, 366, 3);
    type_label(c, Type::TextBold, "YOUR NAME", MID, 304, rgb(30, 30, 50), Align::Center, rgb(220, 224, 240), 1);
    well(c, 244, 334, 352, 351, 2);
    a.black.push_back({244, 334, 352, 351});
    type_label(c, Type::Text, "Esc or Enter alone: no name", MID, 380, INK, Align::Center, SHADOW, 1);
    return a;
}

Art high_table(Fonts& f)
{
    Art a{Canvas(640, 480), {}};
    Canvas& c = a.canvas;
    night(c);
    rays(c, 320, 60, 10, 0.25f);
    logo(c, f, 54, "Hall of Fame", 320, 34);

    // Column headings over the large rows...
    auto head = [&](const std::string& s, int x, int y, Align al) {
        type_label(c, Type::TextBold, s, x, y, GOLD_LIGHT, al, SHADOW, 1);
    };
    head("NAME", 20, 141, Align::Left);
    head("LEVEL", 462, 141, Align::Center);
    head("SCORE", 532, 141, Align::Center);
    head("WORDS", 606, 141, Align::Center);
    // ... and over the small rows.
    head("NAME", 173, 320, Align::Left);
    head("LEVEL", 295, 320, Align::Center);
    head("SCORE", 365, 320, Align::Center);
    head("WORDS", 439, 320, Align::Center);

    const char* place[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th"};
    for (int i = 0; i < 3; ++i) {
        const int y = 160 + 50 * i;
        // A plate behind the letter tiles of the name.
        c.vgradient(14, y - 3, 425, y + 42, rgb(34, 36, 84), rgb(22, 20, 60));
        c.bevel(14, y - 3, 425, y + 42, -1, rgb(110, 120, 190), rgb(6, 6, 24));
        for (int k = 0; k < 10; ++k) c.frame(20 + 40 * k, y, 59 + 40 * k, y + 39, rgb(40, 44, 100));
        // Wells centred on the numbers the game draws: "888" at 450 and 594,
        // "88888888" at 500 (a ninth digit at 492), 16 rows from y + 5.
        const Field fl[3] = {{446, y + 3, 477, y + 22}, {492, y + 3, 571, y + 22}, {590, y + 3, 621, y + 22}};
        for (const Field& fd : fl) {
            well(c, fd.x0, fd.y0, fd.x1, fd.y1, 1);
            a.black.push_back(fd);
        }
    }
    for (int i = 3; i < 10; ++i) {
        const int y = 280 + 20 * i;
        // On the baseline of the row's name, which the game draws in the
        // system font at y (capitals y to y + 6).
        type_label(c, Type::TextBold, place[i], 160, y - 5, GOLD, Align::Right, SHADOW, 1);
    }
    // The small rows sit in black columns, one per field, centred on the
    // numbers: "888" at 283 and 427, "88888888" at 333 (a ninth digit at 325).
    const Field cols[4] = {{169, 337, 256, 477}, {279, 337, 310, 477}, {325, 337, 405, 477}, {423, 337, 454, 477}};
    for (const Field& fd : cols) {
        well(c, fd.x0, fd.y0, fd.x1, fd.y1, 2);
        a.black.push_back(fd);
    }
    type_label(c, Type::Text, "Press a key", 548, 450, INK, Align::Center, SHADOW, 1);
    return a;
}

} // namespace qgen
