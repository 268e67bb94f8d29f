// Whether the window system has anything for the program, without asking
// SDL, and a sleep that its input ends: a program that polls then pumps
// SDL's events only when there may be some, and sleeps until input or a
// time. The X11 connection is watched directly; elsewhere SDL's own wait
// stands in (which may end early: there may always be input).
#pragma once

#include <cstdint>

#include <SDL.h>

namespace sdlb {

class DisplayInput {
public:
    // The connection under window (nothing to watch unless it is X11);
    // null: no window.
    void attach(SDL_Window* window);
    bool attached() const { return fd_ >= 0; }
    // Events read by Xlib and not yet taken, or data on the connection.
    bool pending() const;
    // Sleeps us microseconds (UINT64_MAX: until input), or less when input
    // arrives on the connection or, with terminal, on standard input (or
    // that input ends). True when it ended for input.
    bool wait(uint64_t us, bool terminal) const;

private:
    int fd_ = -1;
    void* display_ = nullptr;
    bool window_ = false;
};

} // namespace sdlb
