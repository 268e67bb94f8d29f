// The seam where a run is recorded and played back: every point at which
// the platform hands the running program something that does not follow
// from the program itself calls in here. What the program is handed is the
// whole of its input, so a run given the same again does the same again,
// picture for picture:
//
//  - the clocks it reads (time and ftime; the console's steady clock for
//    escape sequences and the end of input), and the terminal's bytes;
//  - the keys, each at the step where the keyboard hardware takes it (a
//    step is one call of the program into time: a clock read, a key query,
//    a wait; or the first picture of a window brought up at the start), and
//    which steps presented a new picture;
//  - the facts it asks of the machine (a display, a window, a sound card),
//    where its text goes, its command line;
//  - the player's files it reads (settings, high scores) as it read them,
//    and how its writes and locks went. The game's data is checked by its
//    digest instead (digest.h).
//
// While nothing is recorded or played each call passes the machine's answer
// straight through. Recording writes down the answer; playing gives back
// the recorded one, and runs the steps itself: the timing model stays out
// (platform/timing.cpp), the keys of the window are the viewer's, and
// nothing is written to disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace plat::replay {

enum class Mode : uint8_t { off, record, play };

namespace detail {
inline Mode mode = Mode::off;

int64_t played_clock();
void seen_clock(int64_t ms);
int played_terminal_key();
void seen_terminal_key(int result);
uint64_t played_console_us();
void seen_console_us(uint64_t us);
bool fact(uint8_t which, bool real);
TextOutput text_output(const TextOutput& real);
std::string display_error(const std::string& real);
} // namespace detail

inline bool active() { return detail::mode != Mode::off; }
inline bool playing() { return detail::mode == Mode::play; }
inline bool recording() { return detail::mode == Mode::record; }

// ---- Steps ---------------------------------------------------------------
// show: the first picture of a window brought up as the program starts
// (plat::present_at_once), which presents outside the program's calls.
enum class StepKind : uint8_t { keys, clock, wait, retrace, input, show };
// One call of the program into time, for as long as it lasts. While
// playing, the step is run here: played() says so, and the caller does
// nothing more. ms: what a wait lasts.
class Step {
public:
    explicit Step(StepKind kind, unsigned ms = 0);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    bool played() const { return played_; }

private:
    bool played_ = false;
};
// A new picture has been presented (recording: the step gets a frame).
void frame_presented();

// ---- Answers -------------------------------------------------------------
template <class Real>
int64_t clock_ms(Real real)
{
    if (playing()) return detail::played_clock();
    const int64_t v = real();
    if (recording()) detail::seen_clock(v);
    return v;
}

template <class Real>
int terminal_key(Real real)
{
    if (playing()) return detail::played_terminal_key();
    const int v = real();
    if (recording()) detail::seen_terminal_key(v);
    return v;
}

template <class Real>
uint64_t console_us(Real real)
{
    if (playing()) return detail::played_console_us();
    const uint64_t v = real();
    if (recording()) detail::seen_console_us(v);
    return v;
}

// The machine is asked in any case (playing in the window needs its window
// too); the program gets what it got when the run was recorded.
inline bool display_fact(bool real) { return active() ? detail::fact(1, real) : real; }
inline bool window_fact(bool real) { return active() ? detail::fact(2, real) : real; }
inline bool sound_card_fact(bool real) { return active() ? detail::fact(3, real) : real; }
inline TextOutput text_output(const TextOutput& real) { return playing() ? detail::text_output(real) : real; }
inline std::string display_error(const std::string& real) { return active() ? detail::display_error(real) : real; }

// ---- Keys ----------------------------------------------------------------
// A key event or a raw byte from the backend for the keyboard hardware.
// True when it is not for the program: while playing, the backend's keys
// are the viewer's (and only the recorded ones reach the program).
bool takes_key(const KeyEvent& ev);
bool takes_key_byte(uint8_t byte);

// ---- Files ---------------------------------------------------------------
// Whether the program's access to name is the recording's business: a
// player's file while recording or playing (the game's data is read from
// disk, and checked by its digest). machine: the backend's own file.
bool keeps_file(const char* name);
// Playing: what the program gets instead of the disk's.
std::FILE* played_open(const char* name);
bool played_read_file(const char* name, size_t max_bytes, std::vector<uint8_t>& out);
bool played_replace(const char* name, const void* data, size_t size);
bool played_lock(const char* name);
// Recording: what the program got. For a file it opened or read: ok, and
// what the file holds from its start (an opened file's at most
// MAX_KEPT_FILE_BYTES), or why not.
constexpr size_t MAX_KEPT_FILE_BYTES = 1u << 20;
void seen_read(const char* name, bool ok, int err, const std::vector<uint8_t>& content);
void seen_replace(const char* name, const void* data, size_t size, bool ok, int err);
void seen_lock(const char* name, bool ok, int err);

} // namespace plat::replay
