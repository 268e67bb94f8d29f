// The play screen and the pictures drawn over it during a game.
#include <cmath>
#include <sstream>
#include <string>

#include "assets/gen/play_parts.h"
#include "assets/gen/theme.h"

namespace qgen {

using namespace theme;

namespace {

void small_label(Canvas& c, Fonts& f, const std::string& s, int x, int y, Align a = Align::Center)
{
    label(c, f, Face::SansBold, 11, s, x, y, GOLD_LIGHT, a, SHADOW, 1);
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

    // The status panel on the right.
    panel(c, 458, 6, 633, 473, 3);
    logo(c, f, 30, "Quillax", 545, 8);

    small_label(c, f, "NEXT", 540, 58);
    well(c, 518, 78, 561, 121, 2);
    a.black.push_back({518, 78, 561, 121});

    // Between the next letter and the score: what the game is about.
    c.fill(470, 132, 621, 132, STEEL_DARK);
    c.fill(470, 133, 621, 133, STEEL_LIGHT);
    label(c, f, Face::SerifBoldItalic, 13, "Catch the letters,", 545, 138, rgb(24, 26, 56), Align::Center, STEEL_LIGHT,
          1);
    label(c, f, Face::SerifBoldItalic, 13, "make the words!", 545, 154, rgb(24, 26, 56), Align::Center, STEEL_LIGHT, 1);
    c.fill(470, 173, 621, 173, STEEL_DARK);
    c.fill(470, 174, 621, 174, STEEL_LIGHT);

    // The number fields sit in wells centred on what the game draws there:
    // eight digits at 500 to 563 (a ninth at 492), 16 rows from the field's
    // y. The word chart's six lines take 475 to 586 and 238 to 305, their
    // letters and digits 475 to 578; the wells' thin rims leave room for the
    // label between the score and the chart.
    small_label(c, f, "SCORE", 532, 179);
    well(c, 492, 198, 571, 217, 1);
    a.black.push_back({492, 198, 571, 217});

    {
        // Centred, with its shadow one row below it, between the score's
        // rim (218) and the chart's (235).
        const InkBox ink = ink_box(f.render(Face::SansBold, 9, "LAST WORDS"));
        const int y = (219 + 234 + 1) / 2 - (ink.y0 + ink.y1 + 1 + 1) / 2;
        label(c, f, Face::SansBold, 9, "LAST WORDS", 527, y, INK, Align::Center, SHADOW, 1);
    }
    well(c, 468, 236, 586, 307, 1);
    a.black.push_back({468, 236, 586, 307});

    small_label(c, f, "WORDS", 532, 329);
    well(c, 492, 348, 571, 367, 1);
    a.black.push_back({492, 348, 571, 367});

    // Key hints between the word count and the level.
    const int ky = 378;
    const char* keys[4][2] = {{"F1", "Help"}, {"F2", "Sound"}, {"F3", "Music"}, {"Esc", "Quit"}};
    for (int i = 0; i < 4; ++i) {
        const int x = i % 2 == 0 ? 470 : 552, y = ky + (i / 2) * 20;
        c.bevel(x, y, x + 26, y + 15, 2, rgb(240, 240, 250), rgb(70, 70, 96));
        c.fill(x + 2, y + 2, x + 24, y + 13, rgb(200, 204, 222));
        label(c, f, Face::SansBold, 9, keys[i][0], x + 13, y + 2, rgb(20, 20, 40), Align::Center, SHADOW, 0);
        label(c, f, Face::Sans, 11, keys[i][1], x + 30, y + 1, INK, Align::Left, SHADOW, 1);
    }

    small_label(c, f, "LEVEL", 532, 429);
    well(c, 492, 448, 571, 467, 1);
    a.black.push_back({492, 448, 571, 467});

    // The countdown to the next timed event, under the pit: "888" at 205
    // to 228, rows 450 to 465.
    well(c, 202, 448, 231, 467, 1);
    a.black.push_back({202, 448, 231, 467});
    small_label(c, f, "NEXT EVENT", 195, 452, Align::Right);
    label(c, f, Face::Sans, 11, "seconds", 238, 452, INK, Align::Left, SHADOW, 1);
    return a;
}

Art help_screen(Fonts& f)
{
    Art a{Canvas(640, 480), {}};
    Canvas& c = a.canvas;
    night(c);
    logo(c, f, 34, "Quillax", 320, 4);
    label(c, f, Face::SansBold, 13, "How to play", 320, 46, CYAN, Align::Center, SHADOW, 1);

    auto box = [&](int x0, int y0, int x1, int y1, const std::string& title) {
        c.fill(x0 + 3, y0 + 3, x1 + 3, y1 + 3, rgb(4, 4, 16));
        c.vgradient(x0, y0, x1, y1, rgb(28, 32, 78), rgb(20, 18, 56));
        c.bevel(x0, y0, x1, y1, 2, rgb(120, 130, 200), rgb(8, 8, 30));
        gold_title(c, f, Face::SansBold, 14, title, x0 + 10, y0 + 6, Align::Left, 1.0f);
    };
    auto line = [&](int x, int y, const std::string& key, const std::string& text, int keyw = 92) {
        if (!key.empty()) label(c, f, Face::SansBold, 12, key, x, y, GOLD_LIGHT, Align::Left, SHADOW, 1);
        label(c, f, Face::Sans, 12, text, x + keyw, y, INK, Align::Left, SHADOW, 1);
    };

    // Controls.
    box(14, 70, 316, 296, "CONTROLS");
    int y = 94;
    line(26, y, "← →", "move the letter");
    y += 18;
    line(26, y, "↓", "let it fall faster");
    y += 18;
    line(26, y, "Enter", "flip it into its look-alike:");
    y += 18;
    line(26, y, "", "C ↔ U   H ↔ I   N ↔ Z");
    y += 18;
    line(26, y, "", "E → M → W → E");
    y += 18;
    line(26, y, "A … Z", "type the letter that a falling");
    y += 16;
    line(26, y, "", "wild letter  ?  should become");
    y += 20;
    line(26, y, "F1", "this help");
    y += 18;
    line(26, y, "F2", "sound effects on or off");
    y += 18;
    line(26, y, "F3", "music on or off");
    y += 18;
    line(26, y, "Esc", "quit the game");

    // Scoring.
    box(324, 70, 626, 296, "WORDS AND SCORES");
    y = 94;
    const char* sc[] = {"Make words of three or four letters,",      "read left to right in a row or",
                        "downwards in a column. A word counts,",     "and vanishes, as soon as a landing",
                        "letter completes it. It scores the values", "of its letters; four letters count double.",
                        "Every ten words raise the level:",          "letters fall faster and are worth more."};
    for (const char* s : sc) {
        line(336, y, "", s, 0);
        y += 16;
    }
    // The letter values in a table of six columns 48 pixels apart: each
    // letter's ink centred on its column's x + 5, each value's ink starting
    // at x + 16, so that a value sits closer to its letter than to the next.
    const char* vals =
        "A1 B12 C12 D9 E1 F15 G15 H15 I2 J500 K20 L3 M9 N5 O2 P9 Q1000 R4 S4 T4 U7 V200 W50 X500 Y20 Z500";
    int col = 0, vy = y + 4;
    std::istringstream entries(vals);
    for (std::string tok; entries >> tok;) {
        const int x = 336 + col * 48;
        const Mask letter = f.render(Face::SansBold, 11, tok.substr(0, 1));
        const Mask value = f.render(Face::Sans, 11, tok.substr(1));
        const InkBox li = ink_box(letter), vi = ink_box(value);
        const int lx = x + 5 - (li.x0 + li.x1 + 1) / 2, vx = x + 16 - vi.x0;
        paint(c, letter, lx + 1, vy + 1, SHADOW);
        paint(c, letter, lx, vy, GOLD_LIGHT);
        paint(c, value, vx + 1, vy + 1, SHADOW);
        paint(c, value, vx, vy, INK);
        if (++col == 6) {
            col = 0;
            vy += 13;
        }
    }

    // Timed events.
    box(14, 302, 626, 432, "TIMED EVENTS");
    y = 326;
    line(26, y, "", "When the countdown under the pit reaches 000, an event comes with the next turn:", 0);
    y += 18;
    line(26, y, "Wild letter", "six times in a row: type the letter that the  ?  should become while it falls.", 100);
    y += 18;
    line(26, y, "Bomb", "then a bomb is offered: move it and press ↓ to drop it; it clears the 3 × 3 cells", 100);
    y += 16;
    line(26, y, "", "around the place where it lands.", 100);
    y += 18;
    line(26, y, "Crusher", "then the crusher is offered: it presses the pit down a row; the bottom row is lost.", 100);
    y += 18;
    line(26, y, "Answer", "↓ (Down) = yes,   Enter = no.", 100);
    label(c, f, Face::SansBold, 12, "The game ends when a letter comes to rest in the top two rows.", 320, 437,
          rgb(255, 150, 130), Align::Center, SHADOW, 1);

    gold_title(c, f, Face::SansBold, 15, "Press Enter to return", 320, 457, Align::Center, 1.2f);
    return a;
}

Art question(Fonts& f, bool bomb)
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
    gold_title(c, f, Face::SansBold, 16, q, 48, 3, Align::Left, 1.0f);
    label(c, f, Face::SansBold, 12, "Down = yes,  Enter = no", 48, 22, INK, Align::Left, SHADOW, 1);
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
    label(c, f, Face::SansBold, 13, "The pit is full.  Press a key.", 200, 80, INK, Align::Center, SHADOW, 1);
    return a;
}

} // namespace qgen
