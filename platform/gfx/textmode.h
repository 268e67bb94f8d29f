// What the modes tell the text mode: whether the window is up, and that
// mode 3 was set.
#pragma once

namespace gfx::detail {

void window_up(bool up);
// Mode 3 set: the text screen cleared in light grey on black, the window
// hidden unless text mode shows in it.
void enter_text_mode();
// As at program start: a blank screen, nothing decided, the window down.
void reset_text_mode();

} // namespace gfx::detail
