// The line that tells the player why the display could not be used.
#pragma once

#include <string>

namespace sdlb {

// SDL's reason, and the display it was to open: "SDL: x11 not available
// (DISPLAY=:1)".
std::string display_failure(const std::string& reason);

} // namespace sdlb
