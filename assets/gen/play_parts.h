// The pieces of the play artwork, drawn in true colour; play_art.cpp turns
// them into palette pictures.
#pragma once

#include <vector>

#include "assets/gen/image.h"
#include "assets/gen/text.h"

namespace qgen {

// A rectangle (corners included) that must be exactly one palette index in
// the finished picture: the black fields that the programs draw into.
struct Field {
    int x0, y0, x1, y1;
};

struct Art {
    Canvas canvas;
    std::vector<Field> black;
};

Canvas pattern_tile(int n);              // n = 1..7, 40 x 40
Canvas letter_tile(Fonts& f, int image); // image 0..27
Canvas blast_picture();                  // 120 x 120

Art play_screen(Fonts& f);
Art help_screen(Fonts& f);
Art question(Fonts& f, bool bomb);
Art crusher_plate(Fonts& f);
Art game_over(Fonts& f);
Art new_high_score(Fonts& f);
Art high_table(Fonts& f);

} // namespace qgen
