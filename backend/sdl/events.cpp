#include "backend/sdl/events.h"

#include "backend/sdl/keymap.h"
#include "backend/sdl/window.h"
#include "platform/dos/keyboard.h"
#include "platform/runtime.h"
#include "platform/timing.h"

namespace sdlb {

void EventPump::attach(Window* window, const DisplayInput* input)
{
    window_ = window;
    input_ = input;
}

bool EventPump::take(uint64_t now_us)
{
    const bool watched = input_ && input_->attached();
    if (watched && pumped_ && !plat::frame_passed(last_pump_us_, now_us) && !input_->pending()) return false;
    last_pump_us_ = now_us;
    pumped_ = true;
    bool any = false;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        any = true;
        if (held_key_) {
            // The text a key press typed comes as the event after it; with
            // an input method, after the composition it reports (empty for
            // a plain key), which says nothing of the key.
            if (ev.type == SDL_TEXTEDITING) continue;
            if (ev.type == SDL_TEXTINPUT) {
                apply_typed_text(held_, ev.text.text, held_mod_);
                deliver_held_key();
                continue;
            }
            deliver_held_key();
        }
        handle(ev);
    }
    if (held_key_) deliver_held_key();
    return any;
}

void EventPump::deliver_held_key()
{
    held_key_ = false;
    dos::hw::key_event(held_);
}

void EventPump::handle(const SDL_Event& ev)
{
    switch (ev.type) {
    case SDL_QUIT: throw plat::ProgramExit{0};
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) throw plat::ProgramExit{0};
        if (window_) window_->on_window_event(ev.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: key(ev.key); break;
    default: break;
    }
}

void EventPump::key(const SDL_KeyboardEvent& ev)
{
    const bool enter = ev.keysym.scancode == SDL_SCANCODE_RETURN || ev.keysym.scancode == SDL_SCANCODE_KP_ENTER;
    // Alt+Enter switches fullscreen; the program never sees that Enter.
    if (enter && ev.type == SDL_KEYDOWN && (ev.keysym.mod & KMOD_ALT)) {
        if (!ev.repeat && window_) window_->toggle_fullscreen();
        swallowed_enter_ = ev.keysym.scancode;
        return;
    }
    // Matched by scancode, so the release stays hidden even when Alt is let go first.
    if (enter && ev.type == SDL_KEYUP && swallowed_enter_ == ev.keysym.scancode) {
        swallowed_enter_ = SDL_SCANCODE_UNKNOWN;
        return;
    }
    const plat::KeyEvent k = key_event_from_sdl(ev);
    if (k.pckey == 0) return;
    if (k.down && k.ascii != 0) { // wait for the text it typed, if any
        held_ = k;
        held_mod_ = ev.keysym.mod;
        held_key_ = true;
        return;
    }
    dos::hw::key_event(k);
}

} // namespace sdlb
