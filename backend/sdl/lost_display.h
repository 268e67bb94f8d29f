// The window system's connection cut under the program (its window killed,
// the X server gone): the program ends at once with exit code 0, as for a
// window the player closed, with the terminal back in its normal state.
#pragma once

namespace sdlb {

// Installs the handler; called once the video subsystem is up.
void end_on_lost_display();

} // namespace sdlb
