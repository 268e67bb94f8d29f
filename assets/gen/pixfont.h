// Crisp type for the artwork: the kit's own two fonts, the 8 x 8 system
// font and the 8 x 16 text font, with their bold forms and a larger display
// face drawn for the artwork (faces.h), each at the one size it is drawn
// for and set proportionally (every glyph as wide as its ink, then its
// face's gap). A pixel is painted or not, never smoothed, so the pictures'
// labels are of one family with the text the programs draw themselves.
#pragma once

#include <functional>
#include <string>

#include "assets/gen/image.h"
#include "assets/gen/text.h"

namespace qgen {

enum class Type {
    Small,     // 8 x 8 system font: capitals 7 rows high, stems one pixel wide
    SmallBold, // its bold: stems two pixels wide; capitals, digits, punctuation
    Text,      // 8 x 16 text font: capitals 10 rows high, stems two pixels wide
    TextBold,  // its bold: stems three pixels wide
    Display,   // buttons and headings: capitals 14 rows high, stems three wide
};

// What a face's box holds, in its rows.
struct TypeMetrics {
    int height;     // rows of the box
    int cap_top;    // the row of the capitals' top
    int cap_height; // rows of the capitals
};
TypeMetrics type_metrics(Type t);

// The text as a mask of coverage 0 or 1. Its box spans the face's rows
// (8, 16 or 18) and the advance of the text; `baseline` is the row under
// the capitals. UTF-8; besides ASCII the text font and its bold have the
// arrows ← → ↓, the text font also ↔, the ellipsis and the multiplication
// sign. A character the face lacks is an error (std::runtime_error), so no
// text of the artwork loses a glyph unseen.
Mask set_type(Type t, const std::string& text);

// The mask grown by r pixels across, down and diagonally, still 0 or 1: a
// crisp outline or shadow behind type.
Mask outlined(const Mask& m, int r);

// A mask of set type painted with its box at (x, y) (x moved for the
// alignment), in a colour that may vary with the row inside the box: its
// pixels are set flat, kept out of the palette's dither, so every colour of
// the type stays one palette entry.
void paint_type(Canvas& c, const Mask& m, int x, int y, Col colour, Align align = Align::Left);
void paint_type(Canvas& c, const Mask& m, int x, int y, const std::function<Col(float t)>& colour,
                Align align = Align::Left);

// The type painted with its box at (x, y) (x moved for the alignment), in
// a colour that may vary with the row inside the box, over a shadow one
// pixel down and right unless shadow_off is 0.
void type_label(Canvas& c, Type t, const std::string& text, int x, int y, Col colour, Align align = Align::Left,
                Col shadow = Col{0, 0, 8}, int shadow_off = 1);

// Gold type with a one-pixel dark outline and a shadow, for headings.
void type_title(Canvas& c, Type t, const std::string& text, int x, int y, Align align = Align::Left);

// The width of the text's advance in pixels.
int type_width(Type t, const std::string& text);

} // namespace qgen
