// Time and the screen, once for every backend: what a retrace wait lasts,
// when a changed screen is presented, and when a program that polls has
// nothing to do and may sleep. The backends only give clocks, events, a
// sleep that input ends, and the present itself (platform/backend.h); the
// runtime's clocks, waits and key queries come here.
//
// Presenting. The screen is shown whole or not at all: a wait (a retrace,
// delay, a key wait) shows what has been drawn at once, and a poll (a clock
// read, a key query) shows it only once it has stood unchanged for
// STILL_US and a frame has passed since the last present, so the middle of
// a drawing step (a field's placeholder drawn, the clock read, the digits
// not yet drawn) is never on screen.
//
// Retrace wait. It presents, then lasts a whole frame and ends on a tick
// of the millisecond clock: the one nearest to a frame from its start,
// less what earlier waits ran over, so that it takes 16 or 17 ms and 1/60 s
// on average. Its start is its call, or for a step of a loop that declared
// its deadline (the fall) that deadline: what the step ran late since then
// (the thread held up, its drawing) and what it started late after the
// last wait are taken out of this wait and, should it be too short for
// that, the ones after it. A step's wait never lets its next picture come
// sooner than a frame after this one (it lasts at least a frame less the
// loop's interval), and lateness beyond LATE_US is a pause, not made up.
// A step that waits for a retrace takes its own interval plus one frame,
// and a program that times itself from the retrace in whole milliseconds
// loses no fraction of one.
//
// Idle polls. A poll with nothing new sleeps until whatever can change
// next, ended early by any input or by a present coming due. Nothing new:
// since the last clock read the program has only asked for keys, and no
// input came that it has not looked at, nothing was drawn, nothing waited.
// No sleep goes past the deadline the program declared (dos::idle_until)
// until the program has honoured it: until it has acted after it came (a
// wait, a drawing, input), declared another, read the clock twice since it
// came, or gone on asking for keys alone after it came.
//  - The deadline, for the first poll after the declaration (the next
//    pass's clock read); a deadline that has come is no sleep at all.
//  - The next millisecond, for a clock read in the same millisecond as the
//    last one, with key queries between the two (a loop that times itself
//    and declared nothing).
//  - Input alone (or the pending deadline), for key queries that have gone
//    on for KEY_WAIT_US and KEY_WAIT_POLLS queries with no clock read, no
//    wait, no input and no change of the screen: a loop that waits for a
//    key and looks at nothing else. A pass of a loop that reads the clock
//    asks for far fewer keys than that, however long its thread is held up
//    between them, so it is never taken for one.
// Events already taken are looked at before any sleep, so a key is seen
// within a millisecond of its arrival. In text mode the terminal's input
// counts as input.
#pragma once

#include <cstdint>
#include <functional>

namespace plat {

constexpr uint64_t FRAMES_PER_S = 60;
constexpr uint64_t STILL_US = 1000;
constexpr uint64_t KEY_WAIT_US = 2000;
constexpr uint64_t KEY_WAIT_POLLS = 50;
constexpr int64_t LATE_US = 100'000;
constexpr uint64_t FOREVER = UINT64_MAX;

// Whether a frame has passed between two times of the steady clock (us).
constexpr bool frame_passed(uint64_t from_us, uint64_t to_us)
{
    return to_us >= from_us && (to_us - from_us) * FRAMES_PER_S >= 1'000'000;
}

// The end of retrace waits on the wall clock (us since the epoch).
class RetraceClock {
public:
    // When a retrace wait called at wall_us ends: a tick of the millisecond
    // clock, a whole frame from the call less what earlier waits ran over
    // in rounding to their ticks. Lateness of a schedule is not carried
    // into it.
    int64_t end_of_wait(int64_t wall_us);
    // The same for a step of a schedule whose deadline was deadline_us: a
    // frame from the deadline less all that earlier steps ran over, and at
    // least min_us from the call.
    int64_t end_of_step(int64_t wall_us, int64_t deadline_us, int64_t min_us);
    // A step started us later than the last wait ended.
    void started_late(int64_t us);

private:
    int64_t end_from(int64_t from_us, int64_t earliest_us);
    int64_t over_ = 0; // how far the last end lay past its ideal time, in us / 60
};

// What the program's thread asks of time and the screen.
enum class Poll { keys, clock };
void poll(Poll kind);      // a key query or a clock read
void wait_ms(unsigned ms); // delay
void wait_retrace();       // one vertical retrace
void wait_input();         // a key wait's pause: until input or a present comes due
// The program's next deadline (wall clock, ms), interval_ms after the time
// its step counts from; NO_DEADLINE: keys only.
void idle_until(int64_t wall_ms, int64_t interval_ms = 0);
constexpr int64_t NO_DEADLINE = INT64_MAX;
// Shows the screen now, whatever the cadence: the first picture of a window
// that has just come up, before the program's first wait.
void present_at_once();

// Work for the programs' thread while it has nothing to do (closing an
// output that plays nothing, say). Each task is run before a wait or an
// idle poll sleeps (never in a retrace wait) and gives the steady time (us)
// it wants to run again, FOREVER for none. A task stays for the life of the
// process; it looks at whatever it serves to see whether there is work.
using IdleTask = std::function<uint64_t(uint64_t now_us)>;
void at_idle(IdleTask task);
// Runs every idle task once, for a sleeper of its own (the player of a
// recording, which keeps its own time); the steady time they want to run
// again, FOREVER for none.
uint64_t run_idle_tasks(uint64_t now_us);

// Back to the state of a program that has just started: nothing presented,
// nothing declared, no retrace carried over. Called at every program's end,
// and by the tests' reset of the platform.
void reset_timing();

} // namespace plat
