// The teletype's text cursor, shared between the text output and the modes.
#pragma once

namespace gfx::detail {

// Puts the teletype cursor at the top-left character cell.
void home_text_cursor();

} // namespace gfx::detail
