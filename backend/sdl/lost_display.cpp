#include "backend/sdl/lost_display.h"

#include <cstdio>
#include <cstring>

#include <SDL.h>
#include <unistd.h>

#include "backend/sdl/terminal.h"

#ifdef QLX_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace sdlb {

#ifdef QLX_HAVE_X11
namespace {

// Xlib's own handler calls exit(), whose destructors would then tear SDL
// down over the dead connection and block there (or crash). Nothing may
// touch the display any more: restore the terminal and leave without
// running any destructor. The program's files are written between polls,
// so none is open half-written while an X call is under way.
extern "C" int display_lost(Display*)
{
    terminal_restore();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}

} // namespace
#endif

void end_on_lost_display()
{
#ifdef QLX_HAVE_X11
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(display_lost);
#endif
}

} // namespace sdlb
