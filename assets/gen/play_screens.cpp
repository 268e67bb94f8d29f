// The play screen and the pictures drawn over it during a game.
#include <cmath>
#include <sstream>
#include <string>

#include "assets/gen/pixfont.h"
#include "assets/gen/play_parts.h"
#include "assets/gen/theme.h"

namespace qgen {

using namespace theme;

namespace {

// A label of the status panel; y is the top row of its capitals.
void small_label(Canvas& c, const std::string& s, int x, int y, Align a = Align::Center)
{
    type_label(c, Type::TextBold, s, x, y - type_metrics(Type::TextBold).cap_top, GOLD_LIGHT, a, SHADOW, 1);
}

// The drop zone: a strong dark red with hazard stripes, and a bright red
// line under it, so that the two top rows read as the place where the game
// ends whatever pattern fills the pit below.
void drop_zone(Canvas& c)
{
    for (int y = 40; y <= 119; ++y)
        for (int x = 40; x <= 439; ++x) {
            const bool stripe = ((x + y) / 10) % 2;
            const float t = float(y - 40) / 79.0f;
            Col p = mix(rgb(64, 10, 18), rgb(42, 8, 26), t);
            if (stripe) p = mix(p, rgb(96, 22, 30), 0.55f);
            c.set(x, y, p);
        }
    for (int x = 40; x <= 439; ++x) {
        c.set(x, 118, rgb(196, 52, 36));
        c.set(x, 119, rgb(112, 24, 22));
    }
}

} // namespace

Art play_screen(Fonts& f)
{
    Art a{Canvas(640, 480), {}};
    Canvas& c = a.canvas;
    night(c);

    // The pit: a steel frame around x and y 40 to 439.
    panel(c, 32, 32, 447, 447, 4);
    c.bevel(38, 38, 441, 441, -2, STEEL_LIGHT, STEEL_DARK);
    drop_zone(c);
    const Canvas tile = pattern_tile(1);
    for (int y = 120; y <= 400; y += 40)
        for (int x = 40; x <= 400; x += 40) c.paste(tile, x, y);
    c.paste(tile, 200, 40);

    // The status panel on the right, centred on the column of fields the
    // game draws in it (the numbers' wells at 492 to 571, the word chart's
    // at 468 to 586): x 452 to 607.
    constexpr int L = 452, R = 607, MID = (L + R + 1) / 2;
    panel(c, L, 6, R, 473, 3);
    logo(c, f, 30, "Quillax", MID, 8);

    small_label(c, "NEXT", 540, 64);
    well(c, 518, 78, 561, 121, 2);
    a.black.push_back({518, 78, 561, 121});

    // Between the next letter and the score: what the game is about.
    c.fill(L + 10, 130, R - 10, 130, STEEL_DARK);
    c.fill(L + 10, 131, R - 10, 131, STEEL_LIGHT);
    type_label(c, Type::Text, "Catch the letters,", MID, 134, rgb(24, 26, 56), Align::Center, STEEL_LIGHT, 1);
    type_label(c, Type::Text, "make the words!", MID, 150, rgb(24, 26, 56), Align::Center, STEEL_LIGHT, 1);
    c.fill(L + 10, 171, R - 10, 171, STEEL_DARK);
    c.fill(L + 10, 172, R - 10, 172, STEEL_LIGHT);

    // The number fields sit in wells centred on what the game draws there:
    // eight digits at 500 to 563 (a ninth at 492), 16 rows from the field's
    // y. The word chart's six lines take 475 to 586 and 238 to 305, their
    // letters and digits 475 to 578; the wells' thin rims leave room for the
    // label between the score and the chart.
    small_label(c, "SCORE", 532, 184);
    well(c, 492, 198, 571, 217, 1);
    a.black.push_back({492, 198, 571, 217});

    // Centred over the chart, with its shadow, between the score's rim
    // (218) and the chart's (235): four bare rows above and below.
    type_label(c, Type::SmallBold, "LAST WORDS", 527, 223, GOLD_LIGHT, Align::Center, SHADOW, 1);
    well(c, 468, 236, 586, 307, 1);
    a.black.push_back({468, 236, 586, 307});

    small_label(c, "WORDS", 532, 334);
    well(c, 492, 348, 571, 367, 1);
    a.black.push_back({492, 348, 571, 367});

    // Key hints between the word count and the level.
    const int ky = 378;
    const char* keys[4][2] = {{"F1", "Help"}, {"F2", "Sound"}, {"F3", "Music"}, {"Esc", "Quit"}};
    for (int i = 0; i < 4; ++i) {
        const int x = i % 2 == 0 ? 460 : 532, y = ky + (i / 2) * 20;
        c.bevel(x, y, x + 26, y + 15, 2, rgb(240, 240, 250), rgb(70, 70, 96));
        c.fill(x + 2, y + 2, x + 24, y + 13, rgb(200, 204, 222));
        type_label(c, Type::Small, keys[i][0], x + 13, y + 4, rgb(20, 20, 40), Align::Center, SHADOW, 0);
        type_label(c, Type::Text, keys[i][1], x + 30, y - 1, INK, Align::Left, SHADOW, 1);
    }

    small_label(c, "LEVEL", 532, 434);
    well(c, 492, 448, 571, 467, 1);
    a.black.push_back({492, 448, 571, 467});

    // The countdown to the next timed event, under the pit: "888" at 205
    // to 228, rows 450 to 465.
    well(c, 202, 448, 231, 467, 1);
    a.black.push_back({202, 448, 231, 467});
    small_label(c, "NEXT EVENT", 195, 452, Align::Right);
    type_label(c, Type::Text, "seconds", 238, 450, INK, Align::Left, SHADOW, 1);
    return a;
}

Art help_screen(Fonts& f)
{
    Art a{Canvas(640, 480), {}};
    Canvas& c = a.canvas;
    night(c);
    logo(c, f, 34, "Quillax", 320, 4);
    type_label(c, Type::TextBold, "How to play", 320, 42, CYAN, Align::Center, SHADOW, 1);

    auto box = [&](int x0, int y0, int x1, int y1, const std::string& title) {
        c.fill(x0 + 3, y0 + 3, x1 + 3, y1 + 3, rgb(4, 4, 16));
        c.vgradient(x0, y0, x1, y1, rgb(28, 32, 78), rgb(20, 18, 56));
        c.bevel(x0, y0, x1, y1, 2, rgb(120, 130, 200), rgb(8, 8, 30));
        type_title(c, Type::Display, title, x0 + 10, y0 + 4);
    };
    auto line = [&](int x, int y, const std::string& key, const std::string& text, int keyw) {
        if (!key.empty()) type_label(c, Type::TextBold, key, x, y, GOLD_LIGHT, Align::Left, SHADOW, 1);
        type_label(c, Type::Text, text, x + keyw, y, INK, Align::Left, SHADOW, 1);
    };

    // Controls.
    box(14, 64, 316, 290, "CONTROLS");
    const struct {
        const char* key;
        const char* text;
        int gap; // rows to the next line
    } controls[] = {
        {"← →", "move the letter", 17},
        {"↓", "let it fall faster", 17},
        {"Enter", "flip it into its look-alike:", 16},
        {"", "C  ↔  U    H  ↔  I    N  ↔  Z", 16},
        {"", "E  →  M  →  W  →  E", 19},
        {"A - Z", "type the letter that a", 16},
        {"", "falling wild letter ? becomes", 19},
        {"F1", "this help", 17},
        {"F2", "sound effects on or off", 17},
        {"F3", "music on or off", 17},
        {"Esc", "quit the game", 17},
    };
    int y = 88;
    for (const auto& l : controls) {
        line(26, y, l.key, l.text, 62);
        y += l.gap;
    }

    // Scoring.
    box(324, 64, 626, 290, "WORDS AND SCORES");
    y = 88;
    const char* sc[] = {"Make words of three or four letters,", "left to right in a row or downwards",
                        "in a column: a landing letter that",   "completes one scores its letters'",
                        "values (twice for four letters).",     "Every ten words raise the level:",
                        "letters fall faster, worth more."};
    for (const char* s : sc) {
        line(336, y, "", s, 0);
        y += 15;
    }
    // The letter values in a table of five columns 56 pixels apart: each
    // letter's ink centred on its column's x + 4, each value's ink starting
    // at x + 13, so that a value sits much closer to its letter than to the
    // next letter, "1000" included.
    const char* vals =
        "A1 B12 C12 D9 E1 F15 G15 H15 I2 J500 K20 L3 M9 N5 O2 P9 Q1000 R4 S4 T4 U7 V200 W50 X500 Y20 Z500";
    int col = 0, vy = y + 3;
    std::istringstream entries(vals);
    for (std::string tok; entries >> tok;) {
        const int x = 340 + col * 56;
        const Mask letter = set_type(Type::TextBold, tok.substr(0, 1));
        const Mask value = set_type(Type::Text, tok.substr(1));
        const InkBox li = ink_box(letter), vi = ink_box(value);
        const int lx = x + 4 - (li.x0 + li.x1 + 1) / 2, vx = x + 13 - vi.x0;
        paint_type(c, letter, lx + 1, vy + 1, SHADOW);
        paint_type(c, letter, lx, vy, GOLD_LIGHT);
        paint_type(c, value, vx + 1, vy + 1, SHADOW);
        paint_type(c, value, vx, vy, INK);
        if (++col == 5) {
            col = 0;
            vy += 13;
        }
    }

    // Timed events.
    box(14, 296, 626, 432, "TIMED EVENTS");
    y = 320;
    line(26, y, "", "When the countdown under the pit reaches 000, an event comes with the next turn:", 0);
    y += 18;
    line(26, y, "Wild letter", "six times in a row: type the letter that the ? should become.", 104);
    y += 17;
    line(26, y, "Bomb", "then a bomb: move it and press ↓ to drop it; it clears the 3 × 3", 104);
    y += 16;
    line(26, y, "", "cells around the place where it lands.", 104);
    y += 17;
    line(26, y, "Crusher", "then the crusher: the pit goes down a row, the bottom row is lost.", 104);
    y += 17;
    line(26, y, "Answer", "↓ (Down) = yes,   Enter = no.", 104);
    type_label(c, Type::Text, "The game ends when a letter comes to rest in the top two rows.", 320, 435,
               rgb(255, 150, 130), Align::Center, SHADOW, 1);

    type_title(c, Type::Display, "Press Enter to return", 320, 459, Align::Center);
    return a;
}

Art question(Fonts&, bool bomb)
{
    Art a{Canvas(400, 40), {}};
    Canvas& c = a.canvas;
    c.vgradient(0, 0, 399, 39, rgb(60, 66, 120), rgb(24, 24, 60));
    c.bevel(0, 0, 399, 39, 2, rgb(170, 176, 230), rgb(10, 10, 30));
    // The icon: a small bomb, or the crusher's arrows.
    if (bomb) {
        c.disc(21, 23, 11, rgb(12, 12, 18));
        c.disc(17, 19, 4, rgb(120, 120, 150), 0.7f);
        c.line(26, 14, 30, 8, 1.6f, rgb(200, 170, 120));
        c.disc(31, 7, 3, rgb(255, 160, 30));
        c.disc(31, 7, 1.4f, rgb(255, 250, 200));
    } else {
        c.fill(7, 6, 35, 13, rgb(150, 156, 176));
        c.bevel(7, 6, 35, 13, 1, rgb(220, 224, 240), rgb(60, 62, 80));
        for (int i = 0; i < 3; ++i) {
            const float x = 12.0f + float(i) * 9.0f;
            c.line(x, 16, x, 30, 2.0f, rgb(255, 200, 60));
            c.line(x - 3, 27, x, 32, 2.0f, rgb(255, 200, 60));
            c.line(x + 3, 27, x, 32, 2.0f, rgb(255, 200, 60));
        }
    }
    const std::string q = bomb ? "Take the bomb?" : "Call in the crusher?";
    type_title(c, Type::TextBold, q, 48, 2);
    type_label(c, Type::Text, "Down = yes,  Enter = no", 48, 20, INK, Align::Left, SHADOW, 1);
    return a;
}

Art crusher_plate(Fonts&)
{
    Art a{Canvas(400, 40), {}};
    Canvas& c = a.canvas;
    c.vgradient(0, 0, 399, 39, rgb(210, 214, 228), rgb(70, 74, 96));
    // Brushed metal streaks.
    Rng rng(77);
    for (int y = 2; y < 26; ++y) {
        const float k = rng.range(-0.08f, 0.08f);
        for (int x = 0; x < 400; ++x)
            c.set(x, y, mix(c.get(x, y), k > 0 ? rgb(255, 255, 255) : rgb(0, 0, 0), std::abs(k)));
    }
    // The hazard band along the bottom edge.
    for (int y = 27; y <= 36; ++y)
        for (int x = 0; x < 400; ++x) c.set(x, y, ((x + y) / 8) % 2 ? rgb(20, 18, 16) : rgb(250, 200, 30));
    c.fill(0, 26, 399, 26, rgb(40, 40, 52));
    c.fill(0, 37, 399, 37, rgb(40, 40, 52));
    c.bevel(0, 0, 399, 39, 2, rgb(245, 246, 255), rgb(30, 30, 44));
    for (int x = 20; x < 400; x += 45) { // rivets
        c.disc(float(x), 13, 3.2f, rgb(60, 62, 80));
        c.disc(float(x) - 0.8f, 12.2f, 2.4f, rgb(230, 232, 245));
        c.disc(float(x), 13, 1.2f, rgb(150, 154, 172));
    }
    return a;
}

Art game_over(Fonts& f)
{
    Art a{Canvas(400, 110), {}};
    Canvas& c = a.canvas;
    c.vgradient(0, 0, 399, 109, rgb(90, 10, 20), rgb(30, 4, 12));
    c.bevel(0, 0, 399, 109, 3, rgb(230, 120, 110), rgb(20, 0, 4));
    c.bevel(6, 6, 393, 103, -1, rgb(230, 120, 110), rgb(20, 0, 4));
    logo(c, f, 50, "Game Over", 200, 12);
    type_label(c, Type::TextBold, "The pit is full.  Press a key.", 200, 78, INK, Align::Center, SHADOW, 1);
    return a;
}

} // namespace qgen
