// The credits program's entry point, called by the executable's main and by tests.
#pragma once

#include <cstdint>

namespace qlx {
int qlxcred_main(int argc, char** argv);
// One line, centred on the 80-column console, in its own colours.
void centertext(int16_t bcolor, int16_t fcolor, const char* textstring);
} // namespace qlx
