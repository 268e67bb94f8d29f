#include "backend/sdl/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sdlb {

SDL_Rect fit_rect(int w, int h, int ow, int oh)
{
    if (ow <= 0 || oh <= 0) return {0, 0, w, h};
    int dw = 0, dh = 0;
    const int factor = std::min(ow / w, oh / h);
    if (factor >= 1) {
        dw = w * factor;
        dh = h * factor;
    } else if (static_cast<int64_t>(ow) * h <= static_cast<int64_t>(oh) * w) {
        dw = ow;
        dh = static_cast<int>(static_cast<int64_t>(ow) * h / w);
    } else {
        dh = oh;
        dw = static_cast<int>(static_cast<int64_t>(oh) * w / h);
    }
    return {(ow - dw) / 2, (oh - dh) / 2, dw, dh};
}

std::unique_ptr<Window> Window::create()
{
    std::unique_ptr<Window> win(new Window());
    win->window_ = SDL_CreateWindow("Quillax", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, gfx::SCREEN_W,
                                    gfx::SCREEN_H, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!win->window_) {
        std::fprintf(stderr, "Cannot open a window: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_SetWindowMinimumSize(win->window_, gfx::SCREEN_W, gfx::SCREEN_H);
    // SDL's software renderer unless SDL_RENDER_DRIVER asks for another: the
    // picture changes a little at a time and is only scaled, which costs a
    // fraction of the CPU and memory of a GL context (most of all where GL
    // is itself drawn in software, as without a GPU or under Xvfb). The
    // window's own surface, which that renderer draws into, would otherwise
    // be a GL texture too.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    win->renderer_ = SDL_CreateRenderer(win->window_, -1, 0);
    if (!win->renderer_) win->renderer_ = SDL_CreateRenderer(win->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!win->renderer_) {
        std::fprintf(stderr, "Cannot draw in the window: %s\n", SDL_GetError());
        return nullptr;
    }
    win->texture_ = SDL_CreateTexture(win->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      gfx::SCREEN_W, gfx::SCREEN_H);
    if (!win->texture_) {
        std::fprintf(stderr, "Cannot draw in the window: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureScaleMode(win->texture_, SDL_ScaleModeNearest);
    return win;
}

Window::~Window()
{
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

void Window::show()
{
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    shown_ = true;
    dirty_ = true;
}

void Window::hide()
{
    SDL_HideWindow(window_);
    shown_ = false;
}

void Window::toggle_fullscreen()
{
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    dirty_ = true;
}

void Window::on_window_event(const SDL_WindowEvent& ev)
{
    switch (ev.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED: dirty_ = true; break;
    default: break;
    }
}

void Window::present(const gfx::Screen& screen)
{
    const bool changed = (!uploaded_ || screen.version != uploaded_version_) && upload(screen);
    // A screen drawn again as it was (a counter redrawn with the same
    // digits) is not shown again.
    if (!changed && !dirty_) return;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const SDL_Rect dst = fit_rect(gfx::SCREEN_W, gfx::SCREEN_H, ow, oh);
    if (dst.w != ow || dst.h != oh) { // black borders
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
    dirty_ = false;
}

bool Window::upload(const gfx::Screen& screen)
{
    // Only the band of rows that differ from what the texture holds, unless
    // the palette changed: a falling letter changes a few rows at a time.
    int top = 0, bottom = gfx::SCREEN_H - 1;
    if (uploaded_ && std::memcmp(screen.palette, in_texture_.palette, sizeof screen.palette) == 0) {
        const auto same = [&](int y) {
            return std::memcmp(screen.pixels[y], in_texture_.pixels[y], gfx::SCREEN_W) == 0;
        };
        while (top < gfx::SCREEN_H && same(top)) ++top;
        if (top == gfx::SCREEN_H) {
            uploaded_version_ = screen.version;
            return false;
        }
        while (same(bottom)) --bottom;
    }
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
        const RGB& c = screen.palette[i];
        lut[i] = 0xFF000000u | uint32_t{gfx::expand6(c.r)} << 16 | uint32_t{gfx::expand6(c.g)} << 8 | gfx::expand6(c.b);
    }
    const SDL_Rect band{0, top, gfx::SCREEN_W, bottom - top + 1};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &band, &pixels, &pitch) == 0) {
        for (int y = top; y <= bottom; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + (y - top) * pitch);
            const uint8_t* src = screen.pixels[y];
            for (int x = 0; x < gfx::SCREEN_W; ++x) row[x] = lut[src[x]];
        }
        SDL_UnlockTexture(texture_);
        std::memcpy(in_texture_.pixels[top], screen.pixels[top], static_cast<size_t>(band.h) * gfx::SCREEN_W);
        std::memcpy(in_texture_.palette, screen.palette, sizeof screen.palette);
        uploaded_ = true;
        uploaded_version_ = screen.version;
    }
    return true;
}

} // namespace sdlb
