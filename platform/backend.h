// The seam between the platform stand-ins and the machine: clocks, the
// window, keys and audio output. A program links exactly one backend (SDL
// for the shipped programs, headless for tests), which defines
// plat::backend(). When to present and how long to sleep is decided above
// it, once for both (platform/timing.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace gfx {
struct Screen;
}

namespace plat {

// A key as the PC keyboard knows it: the set-1 make code, 0x100 | code for a
// key sent with the E0h prefix, or one of the two specials below.
enum : int { PCKEY_PAUSE = 0x1000, PCKEY_PRINTSCREEN = 0x1001 };

struct KeyEvent {
    int pckey;    // as above
    bool down;    // press (or auto-repeat) / release
    bool repeat;  // an auto-repeat of a key already down
    int ascii;    // what the key types on the console, 0 for none
    int extended; // console scan code for keys that type nothing (F1 = 59 ...), 0 otherwise
};

// Where the console's text goes, fixed for the run.
struct TextOutput {
    bool in_window; // text mode is drawn in the window (standard output is no terminal, or asked for)
    bool terminal;  // standard output is a terminal: it takes control sequences (clear screen)
    bool colour;    // and colour attributes, unless NO_COLOR is set
};

class Backend {
public:
    virtual ~Backend() = default;

    // Clocks: steady, in microseconds since the program run began; the wall
    // clock (for time and ftime), in microseconds since the epoch.
    virtual uint64_t now_us() = 0;
    virtual int64_t calendar_us() = 0;

    // What one poll of a program (a clock read or a key query) costs on this
    // backend's clock: nothing on a real clock; on a virtual one a small
    // step, so that busy loops move on.
    virtual void poll_cost(bool /*clock_read*/) {}
    // Hands the window events that have come to the keyboard hardware
    // stand-in and the window (closing the window ends the program with
    // exit code 0). True when any came.
    virtual bool take_events() = 0;
    // Sleeps until the steady clock reaches until_us (FOREVER in
    // platform/timing.h: no limit), or less when input may have come: a
    // window event, or with terminal a byte or the end of text-mode input.
    // True when it ended for input. Input already waiting ends it at once.
    virtual bool sleep_until(uint64_t until_us, bool terminal) = 0;

    // The window. display_available reports whether a display can be used
    // at all.
    virtual bool display_available() = 0;
    virtual bool show_window() = 0;
    // Why the display could not be used or the window made, once
    // display_available or show_window said no: one line for the player,
    // from the display system. Empty when there is nothing to tell.
    virtual std::string display_error() = 0;
    virtual void hide_window() = 0;
    virtual bool window_shown() = 0;
    // The window must be drawn again though the screen did not change
    // (it was uncovered, resized, switched to fullscreen).
    virtual bool window_damaged() = 0;
    // Shows picture in the window, as it is now: the timing model hands it
    // the screen the program shows (gfx::shown_screen(): the graphics
    // screen, or in text mode in the window the picture of the text).
    virtual void present(const gfx::Screen& picture) = 0;

    // Text mode: the terminal (or standard input when it is no terminal).
    // Returns a byte, -1 when nothing is waiting, -2 at end of input.
    virtual int text_read_key() = 0;
    // Standard output, byte for byte.
    virtual void text_write(const char* data, size_t len) = 0;
    virtual TextOutput text_output() = 0;
    virtual void text_restore() = 0; // terminal back to its normal state

    // Audio output. The callback is called on the audio thread with
    // interleaved stereo 16-bit frames to fill.
    using AudioFill = std::function<void(int16_t* out, int frames)>;
    // Opens the device (rate and frames per buffer requested; obtained rate
    // stored back). silent = a dummy output that accepts everything.
    virtual bool audio_open(int& rate, int frames, bool silent, AudioFill fill) = 0;
    virtual void audio_pause(bool paused) = 0;
    virtual void audio_close() = 0;
};

Backend& backend();

} // namespace plat
