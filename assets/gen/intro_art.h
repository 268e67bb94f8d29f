// The launcher's artwork: the star field, the eight captions and the title
// in the star palette; the closing picture, the main menu and the options
// panel in the menu palette; and the two palette series of the fades.
#pragma once

#include "assets/gen/output.h"
#include "assets/gen/text.h"

namespace qgen {

constexpr int IDX_MARKER = 255; // the options strip and its markers

// The caption texts, in the order the launcher shows them.
struct Caption {
    const char* file;
    const char* lines[2];
};
extern const Caption CAPTIONS[8];

void make_intro_art(const Output& out, Fonts& fonts);

} // namespace qgen
