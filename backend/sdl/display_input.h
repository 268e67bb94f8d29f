// Whether the window system has anything for the program, without asking
// SDL: a program that polls every millisecond then pumps SDL's events only
// when there may be some, and sleeps until input or a time. On X11 only;
// elsewhere there may always be input and sleeps are plain.
#pragma once

#include <cstdint>

#include <SDL.h>

namespace sdlb {

class DisplayInput {
public:
    // The connection under window (nothing to watch unless it is X11).
    void attach(SDL_Window* window);
    bool attached() const { return fd_ >= 0; }
    // Events read by Xlib and not yet taken, or data on the connection.
    bool pending() const;
    // Sleeps us microseconds, or less when input arrives on the connection.
    // True when the wait ended with nothing on the connection.
    bool wait(uint64_t us) const;

private:
    int fd_ = -1;
    void* display_ = nullptr;
};

} // namespace sdlb
