// The desktop icon: a golden Q tile falling through the night, drawn as
// vector paths; small sizes get a plainer drawing of their own.
#pragma once

#include "assets/gen/output.h"
#include "assets/gen/text.h"
#include "assets/gen/vector.h"

namespace qgen {

// The sizes of the PNG icons; the SVG is the drawing for the largest.
constexpr int ICON_SIZES[] = {16, 24, 32, 48, 64, 128, 256};

// The drawing meant to be shown at px pixels (256 units wide).
Drawing icon_drawing(Fonts& f, int px);

void make_icons(const Output& out, Fonts& f);

} // namespace qgen
