#include "backend/sdl/display_input.h"

#include <ctime>

#include <poll.h>
#include <unistd.h>

#include "platform/end_signal.h"

#ifdef QLX_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace sdlb {

namespace {

// The longest single sleep: a safety net for whatever might come without a
// sign on the connection; a wait that has no end sleeps again.
constexpr uint64_t LONGEST_SLEEP_US = 1'000'000;
// Without a connection to watch, SDL's wait in slices of this, for the
// input it cannot tell about.
constexpr uint64_t UNWATCHED_SLICE_US = 100'000;

timespec to_timespec(uint64_t us)
{
    return timespec{static_cast<time_t>(us / 1'000'000), static_cast<long>((us % 1'000'000) * 1000)};
}

} // namespace

void DisplayInput::attach(SDL_Window* window)
{
    fd_ = -1;
    display_ = nullptr;
    window_ = window != nullptr;
#ifdef QLX_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        display_ = info.info.x11.display;
        fd_ = ConnectionNumber(info.info.x11.display);
    }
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

bool DisplayInput::wait(uint64_t us, bool terminal) const
{
    if (us == 0) return false;
    // A termination signal ends any sleep: the program ends at once.
    if (plat::end_asked()) return true;
    if (fd_ >= 0 && pending()) return true;
    if (fd_ < 0 && window_ && !terminal) {
        // SDL's wait leaves the event it saw in its queue.
        const uint64_t slice = us < UNWATCHED_SLICE_US ? us : UNWATCHED_SLICE_US;
        return SDL_WaitEventTimeout(nullptr, static_cast<int>((slice + 999) / 1000)) == 1;
    }
    struct pollfd fds[3];
    nfds_t n = 0;
    if (fd_ >= 0) fds[n++] = {fd_, POLLIN, 0};
    if (terminal) fds[n++] = {STDIN_FILENO, POLLIN, 0};
    const uint64_t cap = n == 0 || (fd_ < 0 && window_) ? UNWATCHED_SLICE_US : LONGEST_SLEEP_US;
    const int ended = plat::end_signal_fd();
    if (ended >= 0) fds[n++] = {ended, POLLIN, 0};
    const timespec ts = to_timespec(us < cap ? us : cap);
    if (n == 0) {
        timespec left = ts;
        while (nanosleep(&left, &left) != 0) {}
        return false;
    }
    // An interruption ends the wait early, which is harmless.
    return ::ppoll(fds, n, &ts, nullptr) > 0 || plat::end_asked();
}

} // namespace sdlb
