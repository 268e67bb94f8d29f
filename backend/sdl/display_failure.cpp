/*
 * Builds the one-line display error from SDL's reason and the two display variables, where a
 * variable set to an empty string counts as not set.
 */
#include "backend/sdl/display_failure.h"

#include <cstdlib>

namespace sdlb {

std::string display_failure(const std::string& reason)
{
    std::string line = "SDL: " + reason;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (x && *x) line += std::string(" (DISPLAY=") + x + ")";
    if (wayland && *wayland) line += std::string(" (WAYLAND_DISPLAY=") + wayland + ")";
    if (!(x && *x) && !(wayland && *wayland)) line += " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return line;
}

} // namespace sdlb
