// Video set-up, the letter images and the play screen.
#pragma once

#include "platform/gfx/gfx.h"
namespace qlx {
void setupvideo();
void loadletters();
void draw_screen();
} // namespace qlx
