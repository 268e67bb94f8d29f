// Console internals shared with the runtime's reset and the tests.
#pragma once

#include <string>

namespace dos {

// The terminal attribute sequence for DOS colours fg (0..15) on bg (0..7).
std::string sgr_for(int fg, int bg);

// Colours and pending keys as at program start.
void reset_console();

} // namespace dos
