#include "backend/sdl/window.h"

#include <algorithm>
#include <cstring>

#ifdef QLX_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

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

namespace {

// Where and how large the window opens: the kept state, or on a first run
// (or with a kept size the display cannot hold) the largest whole-number
// scale that suits the display.
WindowState opening_state(const WindowState& kept)
{
    WindowState s = kept;
    const int displays = SDL_GetNumVideoDisplays();
    if (s.display < 0 || s.display >= displays) s.display = 0;
    SDL_Rect usable{0, 0, 0, 0};
    const bool known = SDL_GetDisplayUsableBounds(s.display, &usable) == 0 && usable.w > 0 && usable.h > 0;
    if (!s.has_size() && s.scale > 0) {
        s.width = gfx::SCREEN_W * s.scale;
        s.height = gfx::SCREEN_H * s.scale;
    }
    if (!s.has_size() || (known && (s.width > usable.w || s.height > usable.h))) {
        const int k = known ? first_run_scale(usable.w, usable.h) : 1;
        s.width = gfx::SCREEN_W * k;
        s.height = gfx::SCREEN_H * k;
    }
    s.scale = scale_for_size(s.width, s.height);
    return s;
}

uint64_t ticks_ms() { return SDL_GetTicks64(); }

constexpr uint64_t KEEP_GAP_MS = 500;

// Only X11 lets a program say where its window goes and tells it where the
// window is; under Wayland the compositor alone places windows.
bool places_windows()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

// A kept place that still lies on a display: its top left corner, and
// a little of the window beside it, within one display's bounds.
bool place_on_a_display(const WindowState& s)
{
    constexpr int SOME = 64;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect b{};
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        if (s.x >= b.x && s.y >= b.y && s.x + SOME <= b.x + b.w && s.y + SOME <= b.y + b.h) return true;
    }
    return false;
}

// Takes the window off the screen as it stands. SDL leaves full screen
// before it hides or destroys a window, which shows the windowed size for a
// moment; withdrawn first, the window is simply gone.
void withdraw_as_it_is(SDL_Window* window)
{
#ifdef QLX_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
    Display* d = info.info.x11.display;
    XWithdrawWindow(d, info.info.x11.window, DefaultScreen(d));
    XSync(d, False);
#else
    (void)window;
#endif
}

} // namespace

std::unique_ptr<Window> Window::create(int mode_override, std::string& why)
{
    std::unique_ptr<Window> win(new Window());
    const WindowState file = load_window_state();
    win->kept_ = opening_state(file);
    win->written_ = file;
    // The mode asked for this run opens the window but is not kept: only
    // the player's own switch (Alt+Enter) is. A full-screen window is made
    // so, not made a window and then switched: it never shows its windowed
    // size.
    win->fullscreen_ = mode_override >= 0 ? mode_override == 1 : win->kept_.fullscreen;
    // Where the last window of the player's was, where the window system
    // lets a program choose: the frame's corner, as the window manager
    // places a frame for the position asked of it.
    win->places_ = places_windows();
    int x = SDL_WINDOWPOS_CENTERED_DISPLAY(win->kept_.display), y = x;
    if (win->places_ && win->kept_.placed && place_on_a_display(win->kept_)) {
        x = win->kept_.x;
        y = win->kept_.y;
    }
    int w = win->kept_.width, h = win->kept_.height;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Rect whole{};
    if (win->fullscreen_ && SDL_GetDisplayBounds(win->kept_.display, &whole) == 0 && whole.w > 0 && whole.h > 0) {
        // Made as large as the display too: a window manager that maps the
        // window before it takes up its full-screen state (a busy one does)
        // shows it at no other size. Its windowed size and place are given
        // when the player leaves full screen.
        x = whole.x;
        y = whole.y;
        w = whole.w;
        h = whole.h;
        win->windowed_unset_ = true;
    }
    if (win->fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    win->window_ = SDL_CreateWindow("Quillax", x, y, w, h, flags);
    if (!win->window_) {
        why = std::string("cannot open a window: ") + SDL_GetError();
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
        why = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    win->texture_ = SDL_CreateTexture(win->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      gfx::SCREEN_W, gfx::SCREEN_H);
    if (!win->texture_) {
        why = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetTextureScaleMode(win->texture_, SDL_ScaleModeNearest);
    // SDL's software renderer draws straight into the window's surface,
    // which keeps its picture from one present to the next.
    SDL_RendererInfo info{};
    win->keeps_picture_ =
        SDL_GetRendererInfo(win->renderer_, &info) == 0 && info.name && std::strcmp(info.name, "software") == 0;
    return win;
}

Window::~Window()
{
    if (window_) keep_state(true);
    if (window_ && shown_ && fullscreen_) withdraw_as_it_is(window_);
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
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullscreen_ && windowed_unset_) {
        // The window manager gives back the size the window had before full
        // screen, which was the display's: the kept size is asked after.
        SDL_SetWindowSize(window_, kept_.width, kept_.height);
        if (places_ && kept_.placed && place_on_a_display(kept_)) {
            // SDL places the inside; the kept corner is the frame's.
            int top = 0, left = 0;
            SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr);
            SDL_SetWindowPosition(window_, kept_.x + left, kept_.y + top);
        } else
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(kept_.display),
                                  SDL_WINDOWPOS_CENTERED_DISPLAY(kept_.display));
        windowed_unset_ = false;
    }
    dirty_ = true;
    kept_.fullscreen = fullscreen_;
    keep_state(true);
}

void Window::on_window_event(const SDL_WindowEvent& ev)
{
    switch (ev.event) {
    case SDL_WINDOWEVENT_RESIZED: // by the player or the window manager
        dirty_ = true;
        note_geometry(ev.data1, ev.data2);
        break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: note_geometry(0, 0); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED: dirty_ = true; break;
    default: break;
    }
}

void Window::note_geometry(int w, int h)
{
    // A hidden window's events (leaving full screen as it hides) and a full
    // screen's size say nothing of the window the player keeps. Only a
    // resize from outside counts: the size SDL gives itself on leaving full
    // screen is not always the one the window gets.
    if (!shown_) return;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0) kept_.display = display;
    const bool windowed = !fullscreen_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0;
    if (windowed && w >= gfx::SCREEN_W && h >= gfx::SCREEN_H) {
        kept_.width = w;
        kept_.height = h;
        kept_.scale = scale_for_size(w, h);
    }
    if (windowed && places_) {
        // SDL gives the inside's place; the frame's corner is what a window
        // manager places.
        int x = 0, y = 0, top = 0, left = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr);
        kept_.placed = true;
        kept_.x = x - left;
        kept_.y = y - top;
    }
    keep_state(false);
}

void Window::keep_state(bool now)
{
    if (kept_ == written_) return;
    const uint64_t t = ticks_ms();
    if (!now && written_at_ms_ != 0 && t - written_at_ms_ < KEEP_GAP_MS) return;
    // A folder that cannot be written keeps no state; the window works all the same.
    save_window_state(kept_);
    written_ = kept_;
    written_at_ms_ = t;
}

void Window::present(const gfx::Screen& screen)
{
    SDL_Rect band{};
    const bool changed = (!source_ || screen.version != uploaded_version_) && upload(screen, band);
    // A screen drawn again as it was (a counter redrawn with the same
    // digits) is not shown again.
    if (!changed && !dirty_) return;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const SDL_Rect dst = fit_rect(gfx::SCREEN_W, gfx::SCREEN_H, ow, oh);
    const int factor = dst.w / gfx::SCREEN_W;
    if (!dirty_ && keeps_picture_ && factor >= 1 && dst.w == factor * gfx::SCREEN_W &&
        dst.h == factor * gfx::SCREEN_H) {
        // The window's surface still holds the rest: only the changed rows.
        const SDL_Rect to{dst.x, dst.y + band.y * factor, dst.w, band.h * factor};
        SDL_RenderCopy(renderer_, texture_, &band, &to);
    } else {
        if (dst.w != ow || dst.h != oh) { // black borders
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
        }
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    }
    SDL_RenderPresent(renderer_);
    dirty_ = false;
}

bool Window::upload(const gfx::Screen& screen, SDL_Rect& band)
{
    // Only the band of rows that differ from what the texture holds, unless
    // the palette changed: a falling letter changes a few rows at a time.
    // The rows drawn since the last upload are the ones to look at (all of
    // them when the screen says none, but changed). Only the graphics
    // screen keeps those rows: for another picture (the text screen drawn
    // for the window), or the first upload after one, every row is.
    int top = 0, bottom = gfx::SCREEN_H - 1;
    const bool rows_known = gfx::take_changed_rows(top, bottom) && &screen == &gfx::screen() && source_ == &screen;
    const bool palette_kept =
        source_ != nullptr && std::memcmp(screen.palette, in_texture_.palette, sizeof screen.palette) == 0;
    if (!rows_known || !palette_kept) {
        top = 0;
        bottom = gfx::SCREEN_H - 1;
    }
    if (palette_kept) {
        const auto same = [&](int y) {
            return std::memcmp(screen.pixels[y], in_texture_.pixels[y], gfx::SCREEN_W) == 0;
        };
        while (top <= bottom && same(top)) ++top;
        if (top > bottom) {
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
    band = SDL_Rect{0, top, gfx::SCREEN_W, bottom - top + 1};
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
        uploaded_version_ = screen.version;
        source_ = &screen;
    }
    return true;
}

} // namespace sdlb
