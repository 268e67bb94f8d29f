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

// Where the letter and the value of a tile lie: each a mask and the tile
// pixel of its top-left corner. The letter is painted twice, its light edge
// one pixel down and right of it. Images without a value (the wild letter,
// the bomb) have an empty value mask, the bomb an empty letter mask too.
struct TileLayout {
    Mask letter;
    int lx = 0, ly = 0;
    Mask value;
    int vx = 0, vy = 0;
    Col face, ink; // the tile's face and the colour of its letter and value
};
TileLayout tile_layout(Fonts& f, int image);

Art play_screen(Fonts& f);
Art help_screen(Fonts& f);
Art question(Fonts& f, bool bomb);
Art crusher_plate(Fonts& f);
Art game_over(Fonts& f);
Art new_high_score(Fonts& f);
Art high_table(Fonts& f);

} // namespace qgen
