// The real backend: an SDL2 window showing the 640 x 480 screen, the SDL2
// audio device, and the terminal for text mode.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include <SDL.h>

#include "backend/sdl/audio.h"
#include "backend/sdl/display_failure.h"
#include "backend/sdl/display_input.h"
#include "backend/sdl/keymap.h"
#include "backend/sdl/lost_display.h"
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
// the next millisecond: a few passes of a polling loop, then sleep. Enough
// for the pass that was cut by the wait plus a whole pass after it (the
// falling letter's loop polls 12 times a pass), so that a loop reads the
// new millisecond and acts on it within that millisecond.
constexpr int IDLE_POLLS_PER_MS = 32;

bool shows_something(const char* driver)
{
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

class SdlBackend final : public plat::Backend {
public:
    SdlBackend() : start_(Clock::now())
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    }
    ~SdlBackend() override
    {
        audio_.close();
        window_.reset();
        if (video_ready_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        terminal_restore();
    }

    uint64_t now_us() override
    {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count());
    }
    int64_t calendar_ms() override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }

    static int64_t calendar_us()
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }

    // Events are taken once per millisecond: at the first poll of each new
    // millisecond. A program that polls again and again within the same
    // millisecond gets a few passes, then sleeps until the next one, so a
    // busy loop costs little and still sees every millisecond and every key.
    void poll() override
    {
        const int64_t ms = calendar_ms();
        bool quiet = false;
        if (ms == idle_ms_) {
            if (++idle_polls_ < IDLE_POLLS_PER_MS) return;
            // Until the next millisecond, or a key or window event before it.
            quiet = input_.wait(static_cast<uint64_t>(1000 - calendar_us() % 1000));
        }
        idle_ms_ = calendar_ms();
        idle_polls_ = 0;
        pump_events(quiet);
        present_if_due();
    }

    void wait_ms(unsigned ms) override { wait_until(now_us() + uint64_t{ms} * 1000, false); }

    void present_if_due()
    {
        if (window_ && window_->shown() && now_us() - last_present_us_ >= FRAME_US &&
            (window_->needs_present() || gfx::screen().version != presented_version_))
            present();
    }

    // One display frame: the picture as drawn is shown at once (unless the
    // window already shows it), and the wait lasts a whole frame from the
    // call, so a step that waits for a retrace takes its own time plus one
    // frame, and a key's effect drawn before the wait is seen without it.
    // The wait ends on the tick of the millisecond clock nearest to a frame
    // from the call, less what earlier frames ran over (16 or 17 ms, 1/60 s
    // on average): a program that times itself from the retrace in whole
    // milliseconds, as the fall does, then loses no fraction of one.
    void wait_retrace() override
    {
        const uint64_t start = now_us();
        const int64_t wall = calendar_us();
        if (window_ && window_->shown() && (window_->needs_present() || gfx::screen().version != presented_version_))
            present();
        const int64_t ideal = wall + static_cast<int64_t>(FRAME_US) - frame_over_us_;
        const int64_t tick = (ideal + 500) / 1000 * 1000;
        frame_over_us_ = tick - ideal;
        wait_until(start + static_cast<uint64_t>(tick - wall), true);
    }

    bool display_available() override { return init_video(); }
    bool show_window() override
    {
        if (!init_video()) return false;
        if (!window_) {
            // The driving script's --fullscreen or --window, for this run.
            std::string why;
            window_ = Window::create(window_mode_override(std::getenv("QLX_WINDOW")), why);
            if (!window_) {
                display_error_ = display_failure(why);
                return false;
            }
            input_.attach(window_->sdl_window());
        }
        window_->show();
        presented_version_ = ~uint64_t{0};
        return true;
    }
    std::string display_error() override { return display_error_; }
    void hide_window() override
    {
        if (window_) window_->hide();
    }
    void present() override
    {
        if (!window_ || !window_->shown()) return;
        const gfx::Screen& s = gfx::screen();
        window_->present(s);
        presented_version_ = s.version;
        last_present_us_ = now_us();
    }

    int text_read_key() override { return terminal_read_byte(); }
    void text_write(const char* data, size_t len) override { terminal_write(data, len); }
    void text_restore() override { terminal_restore(); }

    bool audio_open(int& rate, int frames, bool silent, AudioFill fill) override
    {
        return audio_.open(rate, frames, silent, std::move(fill));
    }
    void audio_pause(bool paused) override { audio_.pause(paused); }
    void audio_lock() override { audio_.lock(); }
    void audio_unlock() override { audio_.unlock(); }
    void audio_close() override { audio_.close(); }

private:
    bool init_video()
    {
        if (!video_tried_) {
            video_tried_ = true;
            video_ready_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            if (!video_ready_) display_error_ = display_failure(SDL_GetError());
            // SDL falls back to drivers that show nothing; those count as
            // no display unless they were asked for by name.
            if (video_ready_ && !shows_something(SDL_GetCurrentVideoDriver())) {
                const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
                if (!asked || !*asked) {
                    display_error_ = display_failure(std::string("no display could be opened (only its \"") +
                                                     SDL_GetCurrentVideoDriver() + "\" driver started)");
                    SDL_QuitSubSystem(SDL_INIT_VIDEO);
                    video_ready_ = false;
                }
            }
            if (video_ready_) end_on_lost_display();
        }
        return video_ready_;
    }

    // quiet: the display's connection was just seen to have nothing.
    void pump_events(bool quiet = false)
    {
        if (!video_ready_) return;
        if (window_) window_->keep_state_when_due();
        // On X11, SDL is asked only when the display may have sent something,
        // and once a frame in any case (for the events SDL makes by itself).
        const uint64_t now = now_us();
        if (input_.attached() && now - last_pump_us_ < FRAME_US && (quiet || !input_.pending())) return;
        last_pump_us_ = now;
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (held_key_) {
                // The text a key press typed comes as the event after it.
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
    }

    void deliver_held_key()
    {
        held_key_ = false;
        dos::hw::key_event(held_);
    }

    void handle(const SDL_Event& ev)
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

    void key(const SDL_KeyboardEvent& ev)
    {
        const bool enter = ev.keysym.scancode == SDL_SCANCODE_RETURN || ev.keysym.scancode == SDL_SCANCODE_KP_ENTER;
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
        if (k.pckey == 0) return;
        if (k.down && k.ascii != 0) { // wait for the text it typed, if any
            held_ = k;
            held_mod_ = ev.keysym.mod;
            held_key_ = true;
            return;
        }
        dos::hw::key_event(k);
    }

    // Waits until the steady clock reaches end, handling events (keys reach
    // the interrupt service on time) and presenting a changed screen at the
    // frame rate meanwhile.
    void wait_until(uint64_t end, bool exact_frame)
    {
        bool quiet = false;
        for (;;) {
            pump_events(quiet);
            if (!exact_frame) present_if_due();
            const uint64_t now = now_us();
            if (now >= end) return;
            quiet = input_.wait(end - now < FRAME_US ? end - now : FRAME_US);
        }
    }

    Clock::time_point start_;
    bool video_tried_ = false;
    bool video_ready_ = false;
    std::string display_error_; // why the display could not be used
    std::unique_ptr<Window> window_;
    Audio audio_;
    uint64_t presented_version_ = ~uint64_t{0};
    uint64_t last_present_us_ = 0;
    int64_t frame_over_us_ = 0; // how much the last retrace wait ran over a frame
    DisplayInput input_;
    uint64_t last_pump_us_ = 0;
    int64_t idle_ms_ = -1;
    int idle_polls_ = 0;
    SDL_Scancode swallowed_enter_ = SDL_SCANCODE_UNKNOWN;
    // A key press that types a character, until the text event after it.
    plat::KeyEvent held_{};
    Uint16 held_mod_ = 0;
    bool held_key_ = false;
};

} // namespace

} // namespace sdlb

plat::Backend& plat::backend()
{
    static sdlb::SdlBackend b;
    return b;
}
