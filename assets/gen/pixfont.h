// Crisp type for the artwork: the kit's own two fonts, the 8 x 8 system
// font and the 8 x 16 text font, each at the one size it is drawn for, set
// proportionally (every glyph as wide as its ink, then a column of space)
// in a regular and a bold weight (bold doubles every stem to the right).
// A pixel is painted or not, never smoothed, so the pictures' labels are of
// one family with the text the programs draw themselves.
#pragma once

#include <string>

#include "assets/gen/image.h"
#include "assets/gen/text.h"

namespace qgen {

enum class Type {
    Small,     // 8 x 8: capitals 7 rows high
    SmallBold, // the same, stems two pixels wide
    Text,      // 8 x 16: capitals 10 rows high, stems two pixels wide
    TextBold,  // the same, stems three pixels wide
};

// The text as a mask of coverage 0 or 1. Its box spans the font's cell
// rows (8 or 16) and the advance of the text; `baseline` is the row under
// the capitals. UTF-8; besides ASCII the text font has the arrows ← → ↓ ↔,
// the ellipsis and the multiplication sign.
Mask set_type(Type t, const std::string& text);

// The mask grown by r pixels across, down and diagonally, still 0 or 1: a
// crisp outline or shadow behind type.
Mask outlined(const Mask& m, int r);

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
