// The terminal as the text-mode console: keys raw and unechoed while the
// program reads them, the normal state back at exit and on fatal signals.
#pragma once

#include <cstddef>

namespace sdlb {

// A byte from standard input, -1 when none is waiting, -2 at end of input.
// The first call on a terminal switches it to raw, unechoed input.
int terminal_read_byte();
void terminal_write(const char* data, size_t len);
// The terminal's input mode as it was before the first read.
void terminal_restore();

} // namespace sdlb
