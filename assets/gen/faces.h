// The type faces drawn for the artwork pixel by pixel, each at the one size
// it is shown at: a bold display face for buttons and headings, and true
// bold forms of the kit's 8 x 16 text font and 8 x 8 system font. Square,
// with the corners of the rounds cut, like the kit's own fonts; set by
// pixfont.h.
#pragma once

#include <cstddef>

namespace qgen {

constexpr int DRAWN_ROWS = 18; // the most rows a drawn glyph spans

// One glyph: its rows from the face's row `top` down, all of one width,
// 'X' a lit pixel, '.' a blank one; the rows after the last are blank.
struct DrawnGlyph {
    char32_t code;
    int top;
    const char* rows[DRAWN_ROWS];
};

struct DrawnFace {
    const char* name;
    int height;     // rows of the type's box
    int cap_top;    // the box row of the capitals' top
    int cap_height; // rows of the capitals (and of the ascenders)
    int x_height;   // rows of the lower case without ascenders
    int descent;    // rows below the capitals
    int stem;       // the width of an upright stroke
    int gap, space; // columns between two glyphs; the width of a space
    const DrawnGlyph* glyphs;
    size_t count;
};

extern const DrawnFace DISPLAY_FACE;    // capitals 14 rows high, stems 3 wide
extern const DrawnFace TEXT_BOLD_FACE;  // the 8 x 16 font's bold: capitals 10 rows, stems 3 wide
extern const DrawnFace SMALL_BOLD_FACE; // the 8 x 8 font's bold: capitals 7 rows, stems 2 wide

} // namespace qgen
