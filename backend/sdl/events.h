// The window's events as the programs meet them: keys turned into PC key
// events for the keyboard hardware stand-in (with the character each press
// typed in the player's layout), the window's own events to the window,
// and closing it as the end of the program.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "backend/sdl/display_input.h"
#include "platform/backend.h"

namespace sdlb {

class Window;

class EventPump {
public:
    // What the pump serves; window may be null (none made yet).
    void attach(Window* window, const DisplayInput* input);
    // Takes what has come. SDL is asked only when the display may have sent
    // something, and once a frame in any case (for the events SDL makes by
    // itself). True when any event was taken. Closing the window throws
    // plat::ProgramExit{0}.
    bool take(uint64_t now_us);

private:
    void deliver_held_key();
    void handle(const SDL_Event& ev);
    void key(const SDL_KeyboardEvent& ev);

    Window* window_ = nullptr;
    const DisplayInput* input_ = nullptr;
    uint64_t last_pump_us_ = 0;
    bool pumped_ = false;
    SDL_Scancode swallowed_enter_ = SDL_SCANCODE_UNKNOWN;
    // A key press that types a character, until the text event after it.
    plat::KeyEvent held_{};
    Uint16 held_mod_ = 0;
    bool held_key_ = false;
};

} // namespace sdlb
