// Video set-up, the letter images and the play screen.
#pragma once

#include "platform/gfx/gfx.h"
namespace qlx {
void setupvideo();
void loadletters();
void draw_screen();
// A picture's palette (8-bit components) made displayable: each component
// of all 256 entries divided by 4.
void topalette6(RGB* pal);
} // namespace qlx
