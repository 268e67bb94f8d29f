// The game's window: the 640 x 480 screen scaled to fit with its aspect
// kept (integer factors when they fit), nearest-neighbour, resizable,
// fullscreen on request.
#pragma once

#include <cstdint>
#include <memory>

#include <SDL.h>

#include "platform/gfx/gfx.h"

namespace sdlb {

// Where a w x h picture goes in an output of ow x oh pixels.
SDL_Rect fit_rect(int w, int h, int ow, int oh);

class Window {
public:
    // Null when no window can be made.
    static std::unique_ptr<Window> create();
    ~Window();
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

private:
    Window() = default;
    // The screen with the palette applied into the texture; false when the
    // texture already held it.
    bool upload(const gfx::Screen& screen);
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool shown_ = false;
    bool dirty_ = true;
    bool uploaded_ = false;
    uint64_t uploaded_version_ = 0;
    // What the texture holds, to convert only the rows that changed.
    gfx::Screen in_texture_{};
};

} // namespace sdlb
