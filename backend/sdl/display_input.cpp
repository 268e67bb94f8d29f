#include "backend/sdl/display_input.h"

#include <ctime>

#include <poll.h>

#ifdef QLX_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace sdlb {

void DisplayInput::attach(SDL_Window* window)
{
    fd_ = -1;
    display_ = nullptr;
#ifdef QLX_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        display_ = info.info.x11.display;
        fd_ = ConnectionNumber(info.info.x11.display);
    }
#else
    (void)window;
#endif
}

bool DisplayInput::pending() const
{
    if (fd_ < 0) return true;
#ifdef QLX_HAVE_X11
    if (XEventsQueued(static_cast<Display*>(display_), QueuedAlready) > 0) return true;
#endif
    struct pollfd p {
        fd_, POLLIN, 0
    };
    return ::poll(&p, 1, 0) != 0; // data, a hang-up, or an error for SDL to meet
}

bool DisplayInput::wait(uint64_t us) const
{
    if (us == 0) return false;
    struct timespec ts {
        static_cast<time_t>(us / 1'000'000), static_cast<long>((us % 1'000'000) * 1000)
    };
    if (fd_ < 0) {
        while (nanosleep(&ts, &ts) != 0) {}
        return false;
    }
    struct pollfd p {
        fd_, POLLIN, 0
    };
    // An interruption ends the wait early, which is harmless.
    return ::ppoll(&p, 1, &ts, nullptr) == 0;
}

} // namespace sdlb
