// The terminal as the text-mode console: keys raw and unechoed while the
// program reads them, the normal state back at exit and on fatal signals.
#pragma once

#include <cstddef>

#include "platform/backend.h"

namespace sdlb {

// A byte from standard input, -1 when none is waiting, -2 at end of input.
// The first call on a terminal switches it to raw, unechoed input.
int terminal_read_byte();
void terminal_write(const char* data, size_t len);
// The terminal's input mode as it was before the first read.
void terminal_restore();

// Where text goes: into the window when standard output is no terminal (a
// desktop launch), unless QLX_TEXT says "window" or "terminal"; colour
// attributes only to a terminal, and not when NO_COLOR is set to anything.
plat::TextOutput text_output_for(const char* qlx_text, const char* no_color, bool stdout_is_terminal);
// The same for this process: its environment and standard output.
plat::TextOutput text_output_of_process();

} // namespace sdlb
