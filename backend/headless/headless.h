// The headless backend's control panel, for tests: a virtual clock, scripted
// keys and console input, the window's state, captured standard output and
// audio rendered offline on the virtual clock.
//
// Virtual time starts at 0 at reset(). The platform's timing model
// (platform/timing.h) runs on it exactly as on the real clocks: waits
// (delay, sdelay, key waits) advance it by what they wait, an idle poll
// jumps it to the next thing that can change (a deadline, a scripted key, a
// due present), and every poll (a clock read or a key query) advances it by
// a small fixed step, so busy loops make progress. A run that goes past the
// time limit is stuck: the clock stops just past it and TimeLimitExceeded
// is thrown.
//
// Audio: while the device is open and not paused, the fill callback is
// called on the main thread from polls and waits, one buffer at a time, for
// as many frames as the virtual time that passed holds.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/gfx/gfx.h"

namespace headless {

struct TimeLimitExceeded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Everything of this backend back to its defaults: clock at 0, no script,
// display available, window hidden, outputs empty, audio closed. The
// platform's own state, the timing model's included, is the test support's
// to reset (qlxtest::reset_platform), as it is after every program run.
void reset();

// ---- Clock ----------------------------------------------------------------
constexpr int64_t DEFAULT_EPOCH_MS = 1'767'225'600'000; // 2026-01-01 00:00:00 UTC
void set_epoch_ms(int64_t ms);                          // wall clock at virtual time 0
void set_time_limit_ms(uint64_t ms);                    // default 600 000 (ten virtual minutes)
uint64_t time_limit_ms();
void set_poll_step_us(uint64_t us); // default 20
uint64_t now_us();
uint64_t now_ms();
uint64_t polls(); // how many polls (clock reads, key queries) the program made
// Called at every poll, with whether it is a clock read, before the poll
// costs its step: the microseconds it gives pass first, as if the
// program's thread were held up there (pre-empted, a page fault). An empty
// hook removes it; reset() does too.
using PollHook = std::function<uint64_t(bool clock_read)>;
void on_poll(PollHook hook);

// ---- Keys at virtual times (ms since reset) --------------------------------
// pckey as in plat::KeyEvent (set-1 make code, 0x100 | code for E0h keys,
// plat::PCKEY_PAUSE, plat::PCKEY_PRINTSCREEN). The console gets what a US
// keyboard types for it. An event whose time has passed comes at the next poll.
void key_down(int pckey, uint64_t at_ms);
void key_up(int pckey, uint64_t at_ms);
void key_repeat(int pckey, uint64_t at_ms); // an auto-repeat make
void key_press(int pckey, uint64_t at_ms, uint64_t hold_ms = 30);
// Raw keyboard bytes, each put at port 60h with interrupt 9, in order.
void key_bytes(const std::vector<uint8_t>& bytes, uint64_t at_ms);
// Types text on the keyboard: for each character its key (with Shift when
// needed) pressed and released, one character every gap_ms. Characters no
// US key types are skipped. '\r' or '\n' is Enter, '\x1b' Esc, '\b' Backspace.
void type_text(const std::string& text, uint64_t at_ms, uint64_t gap_ms = 40);
bool keys_pending(); // scripted key events still to come

// ---- Terminal (text mode) ------------------------------------------------
// Bytes the terminal delivers, in order, whenever asked.
void console_input(const std::string& bytes);
// The same, typed at a virtual time: until then the terminal has nothing
// waiting (the bytes of earlier calls included).
void console_input_at(const std::string& bytes, uint64_t at_ms);
// With the console closed (the default), the terminal reports end of input
// once its bytes are used up; open, it just has nothing waiting.
void set_console_open(bool open);

// ---- Outputs ---------------------------------------------------------------
// Default true. why: what the backend then says of the display (display_error).
void set_display_available(bool available, const std::string& why = "");
// Without a sound card (default: with one) only the dummy output opens.
void set_sound_card(bool present);
bool window_shown();
uint64_t presents(); // how many times the screen was shown
// With frame digests on (off by default, and at reset), every present folds
// the virtual time and a hash of the screen shown into frame_digest(), so
// that two runs can be compared frame by frame.
void set_frame_digests(bool on);
uint64_t frame_digest();
// A hash of the screen's pixels, palette and mode as they are now.
uint64_t screen_hash();
// Called with the screen at every present, as the window would show it;
// an empty hook removes it (reset() does too).
using PresentHook = std::function<void(const gfx::Screen&)>;
void on_present(PresentHook hook);
const std::string& stdout_text();
void clear_stdout();
void set_echo_stdout(bool echo); // also write to the real standard output
// Where the console's text goes (default: a terminal that takes colours,
// text mode on it). A desktop launch, standard output a pipe:
// {.in_window = true, .terminal = false, .colour = false}.
void set_text_output(const plat::TextOutput& output);
// The screen the window shows as an RGB picture (palette expanded to 8 bits).
bool save_png(const std::string& path);

// ---- Audio -----------------------------------------------------------------
bool audio_is_open();
bool audio_is_paused();
int audio_rate();
void set_audio_render(bool render);          // false: the callback is not called
void set_audio_capture_limit(size_t frames); // default 120 s at the device rate
const std::vector<int16_t>& audio_capture(); // interleaved stereo
void clear_audio_capture();
// The output closes while nothing plays, so the capture is the sound of
// each spell it played: how many times it started playing since the last
// clear, and what it played between two virtual times (the spells it was
// closed or paused left out).
size_t audio_starts();
std::vector<int16_t> audio_heard(uint64_t from_ms, uint64_t to_ms);

} // namespace headless
