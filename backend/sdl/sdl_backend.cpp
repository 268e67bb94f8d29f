// The real backend: an SDL2 window showing the 640 x 480 screen, the SDL2
// audio device, and the terminal for text mode.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>

#include <SDL.h>

#include "backend/sdl/audio.h"
#include "backend/sdl/keymap.h"
#include "backend/sdl/terminal.h"
#include "backend/sdl/window.h"
#include "platform/backend.h"
#include "platform/dos/keyboard.h"
#include "platform/gfx/gfx.h"
#include "platform/runtime.h"

namespace sdlb {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t FRAME_US = 1'000'000 / 60;
// Polls with nothing new allowed in one millisecond before a poll waits for
// the next millisecond: a few passes of a polling loop, then sleep.
constexpr int IDLE_POLLS_PER_MS = 64;

void sleep_us(uint64_t us) {
    if (us == 0) return;
    struct timespec ts {static_cast<time_t>(us / 1'000'000), static_cast<long>((us % 1'000'000) * 1000)};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

bool shows_something(const char* driver) {
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

class SdlBackend final : public plat::Backend {
public:
    SdlBackend() : start_(Clock::now()) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    }
    ~SdlBackend() override {
        audio_.close();
        window_.reset();
        if (video_ready_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        terminal_restore();
    }

    uint64_t now_us() override {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count());
    }
    int64_t calendar_ms() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }

    // Events are taken once per millisecond: at the first poll of each new
    // millisecond. A program that polls again and again within the same
    // millisecond gets a few passes, then sleeps until the next one, so a
    // busy loop costs little and still sees every millisecond and every key.
    void poll() override {
        const int64_t ms = calendar_ms();
        if (ms == idle_ms_) {
            if (++idle_polls_ < IDLE_POLLS_PER_MS) return;
            using namespace std::chrono;
            const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
            sleep_us(static_cast<uint64_t>(1000 - us % 1000));
        }
        idle_ms_ = calendar_ms();
        idle_polls_ = 0;
        pump_events();
        present_if_due();
    }

    void wait_ms(unsigned ms) override { wait_until(now_us() + uint64_t{ms} * 1000, false); }

    void present_if_due() {
        if (window_ && window_->shown() && now_us() - last_present_us_ >= FRAME_US &&
            (window_->needs_present() || gfx::screen().version != presented_version_))
            present();
    }

    void wait_retrace() override {
        const uint64_t now = now_us();
        wait_until((now / FRAME_US + 1) * FRAME_US, true);
        // The frame is shown unless the window already shows it.
        if (window_ && window_->shown() &&
            (window_->needs_present() || gfx::screen().version != presented_version_))
            present();
    }

    bool display_available() override { return init_video(); }
    bool show_window() override {
        if (!init_video()) return false;
        if (!window_) {
            window_ = Window::create();
            if (!window_) return false;
        }
        window_->show();
        presented_version_ = ~uint64_t{0};
        return true;
    }
    void hide_window() override {
        if (window_) window_->hide();
    }
    void present() override {
        if (!window_ || !window_->shown()) return;
        const gfx::Screen& s = gfx::screen();
        window_->present(s);
        presented_version_ = s.version;
        last_present_us_ = now_us();
    }

    int text_read_key() override { return terminal_read_byte(); }
    void text_write(const char* data, size_t len) override { terminal_write(data, len); }
    void text_restore() override { terminal_restore(); }

    bool audio_open(int& rate, int frames, bool silent, AudioFill fill) override {
        return audio_.open(rate, frames, silent, std::move(fill));
    }
    void audio_pause(bool paused) override { audio_.pause(paused); }
    void audio_lock() override { audio_.lock(); }
    void audio_unlock() override { audio_.unlock(); }
    void audio_close() override { audio_.close(); }

private:
    bool init_video() {
        if (!video_tried_) {
            video_tried_ = true;
            video_ready_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            // SDL falls back to drivers that show nothing; those count as
            // no display unless they were asked for by name.
            if (video_ready_ && !shows_something(SDL_GetCurrentVideoDriver())) {
                const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
                if (!asked || !*asked) {
                    SDL_QuitSubSystem(SDL_INIT_VIDEO);
                    video_ready_ = false;
                }
            }
        }
        return video_ready_;
    }

    void pump_events() {
        if (!video_ready_) return;
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) handle(ev);
    }

    void handle(const SDL_Event& ev) {
        switch (ev.type) {
        case SDL_QUIT:
            throw plat::ProgramExit{0};
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE) throw plat::ProgramExit{0};
            if (window_) window_->on_window_event(ev.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(ev.key);
            break;
        default:
            break;
        }
    }

    void key(const SDL_KeyboardEvent& ev) {
        const bool enter = ev.keysym.scancode == SDL_SCANCODE_RETURN ||
                           ev.keysym.scancode == SDL_SCANCODE_KP_ENTER;
        // Alt+Enter switches fullscreen; the program never sees that Enter.
        if (enter && ev.type == SDL_KEYDOWN && (ev.keysym.mod & KMOD_ALT)) {
            if (!ev.repeat && window_) window_->toggle_fullscreen();
            swallowed_enter_ = ev.keysym.scancode;
            return;
        }
        if (enter && ev.type == SDL_KEYUP && swallowed_enter_ == ev.keysym.scancode) {
            swallowed_enter_ = SDL_SCANCODE_UNKNOWN;
            return;
        }
        const plat::KeyEvent k = key_event_from_sdl(ev);
        if (k.pckey != 0) dos::hw::key_event(k);
    }

    // Waits until the steady clock reaches end, handling events (keys reach
    // the interrupt service on time) and presenting a changed screen at the
    // frame rate meanwhile.
    void wait_until(uint64_t end, bool exact_frame) {
        for (;;) {
            pump_events();
            if (!exact_frame) present_if_due();
            const uint64_t now = now_us();
            if (now >= end) return;
            sleep_us(end - now < 1000 ? end - now : 1000);
        }
    }

    Clock::time_point start_;
    bool video_tried_ = false;
    bool video_ready_ = false;
    std::unique_ptr<Window> window_;
    Audio audio_;
    uint64_t presented_version_ = ~uint64_t{0};
    uint64_t last_present_us_ = 0;
    int64_t idle_ms_ = -1;
    int idle_polls_ = 0;
    SDL_Scancode swallowed_enter_ = SDL_SCANCODE_UNKNOWN;
};

} // namespace

} // namespace sdlb

plat::Backend& plat::backend() {
    static sdlb::SdlBackend b;
    return b;
}
