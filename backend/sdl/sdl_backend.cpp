// The real backend: an SDL2 window showing the 640 x 480 screen, the SDL2
// audio device, and the terminal for text mode.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <SDL.h>

#include "backend/sdl/audio.h"
#include "backend/sdl/display_failure.h"
#include "backend/sdl/display_input.h"
#include "backend/sdl/events.h"
#include "backend/sdl/lost_display.h"
#include "backend/sdl/terminal.h"
#include "backend/sdl/window.h"
#include "platform/backend.h"
#include "platform/gfx/gfx.h"
#include "platform/timing.h"

namespace sdlb {

namespace {

using Clock = std::chrono::steady_clock;

// How often a window state that waits to be written is tried again.
constexpr uint64_t STATE_RETRY_US = 100'000;

// False for a null name too, which SDL returns while no video driver is running.
bool shows_something(const char* driver)
{
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

// Video starts at the first display_available or show_window and the window is made by the first
// show_window that succeeds; after that it is only hidden and shown again. The clocks, text and
// audio calls do not start video.
class SdlBackend final : public plat::Backend {
public:
    SdlBackend() : start_(Clock::now())
    {
        // Must be set before SDL starts its events: it keeps SDL from catching SIGINT and SIGTERM
        // and turning them into quit events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    }
    ~SdlBackend() override
    {
        // Members are destroyed only after this body, so after SDL_Quit. The audio and the window
        // are therefore released by hand first; the window's destructor still asks SDL to destroy
        // its texture, renderer and window.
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
    // Follows the system clock, so it can jump when that clock is set; intervals are to be
    // measured with now_us.
    int64_t calendar_us() override
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }

    bool take_events() override
    {
        if (!video_ready_) return false;
        // Each poll gives a held-back window state its chance to be written, so the last of a
        // burst of resizes is not lost.
        if (window_) window_->keep_state_when_due();
        return events_.take(now_us());
    }
    bool sleep_until(uint64_t until_us, bool terminal) override
    {
        const uint64_t now = now_us();
        // Also keeps the unsigned subtraction below from wrapping round to a huge wait.
        if (until_us <= now) return false;
        // UINT64_MAX, no deadline, is passed on unchanged; otherwise the wait is relative: until
        // 2,500,000 at time 2,000,000 waits 500,000 us.
        return input_.wait(until_us == UINT64_MAX ? UINT64_MAX : until_us - now, terminal);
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
            events_.attach(window_.get(), &input_);
            // A change of the window's state not yet written is written
            // when due even while the program sleeps.
            plat::at_idle([this](uint64_t now) {
                // A write is refused within 500 ms of the last one, so a pending state is asked
                // for again every 100 ms until it goes through; FOREVER then ends the retries.
                if (!window_ || !window_->state_pending()) return plat::FOREVER;
                window_->keep_state_when_due();
                return window_->state_pending() ? now + STATE_RETRY_US : plat::FOREVER;
            });
        }
        window_->show();
        return true;
    }
    std::string display_error() override { return display_error_; }
    void hide_window() override
    {
        if (window_) window_->hide();
    }
    bool window_shown() override { return window_ && window_->shown(); }
    // Can be true for a hidden window: only a present clears the mark, and present skips a window
    // that is not shown.
    bool window_damaged() override { return window_ && window_->needs_present(); }
    void present(const gfx::Screen& picture) override
    {
        if (window_shown()) window_->present(picture);
    }

    int text_read_key() override { return terminal_read_byte(); }
    void text_write(const char* data, size_t len) override { terminal_write(data, len); }
    void text_restore() override { terminal_restore(); }
    plat::TextOutput text_output() override
    {
        // Decided at the first call and kept, so later changes to the environment have no effect.
        static const plat::TextOutput output = text_output_of_process();
        return output;
    }

    bool audio_open(int& rate, int frames, bool silent, AudioFill fill) override
    {
        return audio_.open(rate, frames, silent, std::move(fill));
    }
    void audio_pause(bool paused) override { audio_.pause(paused); }
    void audio_close() override { audio_.close(); }

private:
    bool init_video()
    {
        if (!video_tried_) {
            // Set before the attempt, so a failure is final for the process and display_error_
            // keeps its reason.
            video_tried_ = true;
            video_ready_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            if (!video_ready_) display_error_ = display_failure(SDL_GetError());
            // SDL falls back to drivers that show nothing; those count as
            // no display unless they were asked for by name.
            if (video_ready_ && !shows_something(SDL_GetCurrentVideoDriver())) {
                // Any non-empty hint counts as asking, whatever it names: with the hint "dummy"
                // the dummy driver is accepted, with none it is refused.
                const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
                if (!asked || !*asked) {
                    // The message is built before the subsystem quits, since SDL then returns null
                    // for the driver's name.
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

    Clock::time_point start_;
    bool video_tried_ = false;
    bool video_ready_ = false;
    std::string display_error_; // why the display could not be used
    std::unique_ptr<Window> window_;
    Audio audio_;
    DisplayInput input_;
    EventPump events_;
};

} // namespace

} // namespace sdlb

// Built on first use and destroyed at normal exit, which is when the destructor closes the window
// and restores the terminal.
plat::Backend& plat::backend()
{
    static sdlb::SdlBackend b;
    return b;
}
