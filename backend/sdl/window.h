// The game's window: the 640 x 480 screen scaled to fit with its aspect
// kept (integer factors when they fit), nearest-neighbour, resizable,
// fullscreen on request. It opens as the last program left it (its size,
// full screen or not, its display and, where the window system allows, its
// place: window_state.h), so the programs of a run look like one window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <SDL.h>

#include "backend/sdl/window_state.h"
#include "platform/gfx/gfx.h"

namespace sdlb {

// Where a w x h picture goes in an output of ow x oh pixels.
SDL_Rect fit_rect(int w, int h, int ow, int oh);

class Window {
public:
    // Null when no window can be made; why then says what failed.
    // mode_override: 1 full screen, 0 a window, -1 as kept.
    static std::unique_ptr<Window> create(int mode_override, std::string& why);
    ~Window(); // keeps the window's state
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void show();
    void hide();
    bool shown() const { return shown_; }
    SDL_Window* sdl_window() const { return window_; }
    void toggle_fullscreen();
    void on_window_event(const SDL_WindowEvent& ev);
    bool needs_present() const { return dirty_; }
    // Palette applied, screen converted to the texture and shown.
    void present(const gfx::Screen& screen);

    // A change that was not written at once (too soon after the last
    // write), written once half a second has passed.
    void keep_state_when_due()
    {
        if (kept_ != written_) keep_state(false);
    }
    bool state_pending() const { return kept_ != written_; }

private:
    Window() = default;
    // The display the window is on now and, while it is a window, its new
    // size w x h (0 x 0: none) into kept_, then kept.
    void note_geometry(int w, int h);
    // Writes the state when it changed: at once, or, within half a second
    // of the last write (a resize sends many events), at the next change or
    // at the end.
    void keep_state(bool now);
    // The screen with the palette applied into the texture; false when the
    // texture already held it, else band is the rows that changed.
    bool upload(const gfx::Screen& screen, SDL_Rect& band);
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool shown_ = false;
    bool dirty_ = true;
    bool keeps_picture_ = false; // what was drawn stays in the window between presents
    uint64_t uploaded_version_ = 0;
    const gfx::Screen* source_ = nullptr; // the picture the texture holds; null: none yet
    // What the texture holds, to convert only the rows that changed.
    gfx::Screen in_texture_{};
    bool fullscreen_ = false;     // the window's mode now
    bool places_ = false;         // the window system lets the window be placed (X11)
    bool windowed_unset_ = false; // made full screen: its windowed size and place not yet given
    WindowState kept_;            // what the state file is to hold
    WindowState written_;         // what it holds
    uint64_t written_at_ms_ = 0;
};

} // namespace sdlb
