#include "platform/timing.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/end_signal.h"
#include "platform/gfx/gfx.h"
#include "platform/replay/tap.h"

namespace plat {

namespace {

// Retrace times are kept in units of 1/60 us, so that frames average
// exactly 1/60 s.
constexpr int64_t PER_US = static_cast<int64_t>(FRAMES_PER_S);
constexpr int64_t MS = 1000 * PER_US;

} // namespace

int64_t RetraceClock::end_from(int64_t from_us, int64_t earliest_us)
{
    const int64_t ideal = from_us * PER_US + 1'000'000 - over_;
    int64_t tick = (ideal + MS / 2) / MS * MS;
    const int64_t earliest = (earliest_us * PER_US + MS - 1) / MS * MS;
    tick = std::max(tick, earliest);
    over_ = std::min(tick - ideal, LATE_US * PER_US);
    return tick / PER_US;
}

int64_t RetraceClock::end_of_wait(int64_t wall_us)
{
    over_ = std::clamp(over_, -MS / 2, MS / 2);
    return end_from(wall_us, wall_us);
}

int64_t RetraceClock::end_of_step(int64_t wall_us, int64_t deadline_us, int64_t min_us)
{
    return end_from(deadline_us, wall_us + std::max<int64_t>(0, min_us));
}

void RetraceClock::started_late(int64_t us)
{
    if (us > 0) over_ = std::min(over_ + us * PER_US, LATE_US * PER_US);
}

namespace {

// The first steady time at which a frame has passed since t.
constexpr uint64_t frame_after(uint64_t t) { return t + (1'000'000 + FRAMES_PER_S - 1) / FRAMES_PER_S; }

struct State {
    RetraceClock retrace;
    // The screen: the version last presented and when; the version the
    // polls last saw and since when.
    uint64_t presented = ~uint64_t{0};
    uint64_t presented_at = 0;
    bool ever_presented = false;
    uint64_t seen = ~uint64_t{0};
    uint64_t seen_since = 0;
    // The program's polling since its last clock read.
    int64_t clock_ms = INT64_MIN; // the millisecond that read gave
    bool keys_since_clock = false;
    bool input_since_clock = false;
    // Things that happened (input, a wait, a change of the screen): how
    // many, how many at the last clock read, and when the last one (or the
    // last clock read) was.
    uint64_t activity = 0;
    uint64_t activity_at_clock = 0;
    uint64_t active_at = 0;
    // Key queries since the last clock read or activity.
    uint64_t key_polls = 0;
    // The deadline the program declared, on the wall clock (us), while it
    // is pending: fresh for the first poll after the declaration, seen once
    // a clock read gave a time at or past it. keys_only: the program
    // declared it waits for keys alone, for its next poll.
    bool pending = false;
    bool fresh = false;
    bool deadline_seen = false;
    bool keys_only = false;
    int64_t deadline = 0;
    // Waits so far (delays, retraces, key waits): a step of the program's
    // schedule is one with no wait between its deadline's declaration and
    // its retrace wait.
    uint64_t waits = 0;
    // The last declared step: its deadline and interval (us), and the
    // waits at its declaration; whether a retrace wait has used it.
    int64_t step_deadline = 0;
    int64_t step_interval = 0;
    uint64_t step_waits = 0;
    bool step_open = false;
    // The end of the last retrace wait (wall, us), and the waits then,
    // until a declaration has counted how late its step started after it.
    int64_t retrace_end = 0;
    uint64_t retrace_waits = 0;
    bool retrace_open = false;
};

State& st()
{
    static State s;
    return s;
}

std::vector<IdleTask>& tasks()
{
    static std::vector<IdleTask> t;
    return t;
}

bool unshown_change()
{
    Backend& b = backend();
    if (!b.window_shown()) return false;
    return gfx::shown_screen().version != st().presented || b.window_damaged();
}

void present_now(uint64_t now)
{
    State& s = st();
    const gfx::Screen& picture = gfx::shown_screen();
    const bool fresh = !s.ever_presented || picture.version != s.presented;
    backend().present(picture);
    s.presented = picture.version;
    s.presented_at = now;
    s.ever_presented = true;
    if (fresh) replay::frame_presented();
}

// When a poll may present the screen as it stands: once it has stood still
// and a frame has passed since the last present. FOREVER when nothing new.
uint64_t poll_present_due()
{
    const State& s = st();
    if (!unshown_change()) return FOREVER;
    uint64_t due = s.seen_since + STILL_US;
    if (s.ever_presented) due = std::max(due, frame_after(s.presented_at));
    return due;
}

// Something happened: input, a wait, a change of the screen. Once the
// deadline has come, that is the program acting on it.
void note_activity(uint64_t now)
{
    State& s = st();
    ++s.activity;
    s.active_at = now;
    s.key_polls = 0;
    if (s.pending && backend().calendar_us() >= s.deadline) s.pending = false;
}

void note_screen(uint64_t now)
{
    State& s = st();
    const uint64_t v = gfx::shown_screen().version;
    if (v == s.seen) return;
    s.seen = v;
    s.seen_since = now;
    note_activity(now);
}

bool take_input(uint64_t now)
{
    end_if_asked();
    if (!backend().take_events()) return false;
    st().input_since_clock = true;
    note_activity(now);
    return true;
}

// A wait shows what has been drawn at once.
void present_for_wait(uint64_t now)
{
    if (unshown_change()) present_now(now);
}

enum class Rest { wait, retrace, idle };

// Sleeps until the steady clock reaches until (or the wall clock reaches
// wall_until, when it is given), taking input and presenting on the way.
// An idle rest ends at the first input (in text mode a terminal byte too);
// the others go on to their end. A retrace runs no idle task: its end is
// kept exactly.
void rest(uint64_t until, Rest kind, int64_t wall_until = INT64_MAX)
{
    Backend& b = backend();
    const bool terminal = kind == Rest::idle && gfx::screen().mode == TEXT_MODE && !gfx::text_in_window();
    for (;;) {
        uint64_t now = b.now_us();
        if (wall_until != INT64_MAX) {
            const int64_t wall = b.calendar_us();
            if (wall >= wall_until) return;
            until = now + static_cast<uint64_t>(wall_until - wall);
        }
        if (now >= until) return;
        uint64_t wake = until;
        if (kind != Rest::retrace) wake = std::min(wake, run_idle_tasks(now));
        if (kind == Rest::idle) wake = std::min(wake, poll_present_due());
        const bool woke_for_input = wake > now && b.sleep_until(wake, terminal);
        now = b.now_us();
        const bool input = take_input(now);
        if (kind == Rest::idle && (input || (woke_for_input && terminal))) return;
        if (kind == Rest::idle) {
            if (now >= poll_present_due()) present_now(now);
        } else if (b.window_shown() && (b.window_damaged() || (kind == Rest::wait && unshown_change()))) {
            // Nothing draws during a wait; what changes by itself (the text
            // cursor's blink) is shown when it changes.
            present_now(now);
        }
    }
}

// Key queries alone for a while: a loop that waits for input and looks at
// nothing else. Counted as well as timed, so that a thread held up between
// two queries of a pass does not look like one.
bool key_wait(uint64_t now)
{
    const State& s = st();
    return s.keys_since_clock && s.key_polls >= KEY_WAIT_POLLS && now - s.active_at >= KEY_WAIT_US;
}

// A sleep for input that no pending deadline outlasts.
void rest_for_input(int64_t wall_until = INT64_MAX)
{
    const State& s = st();
    if (s.pending) wall_until = std::min(wall_until, s.deadline);
    rest(FOREVER, Rest::idle, wall_until);
}

// A poll that found nothing new: sleeps until what can change next.
void idle(Poll kind)
{
    State& s = st();
    Backend& b = backend();
    const uint64_t now = b.now_us();
    // Since the last clock read the program has only asked for keys and
    // found nothing new (no input it has not looked at, nothing drawn, no
    // wait): a key held down that moves something keeps it busy.
    const bool idle_pass = !s.input_since_clock && s.activity == s.activity_at_clock;
    const bool fresh = s.fresh;
    const bool keys_only = s.keys_only;
    s.fresh = false;
    s.keys_only = false;
    if (s.pending && b.calendar_us() >= s.deadline) {
        // Due: the program is about to act on it, however long it was held
        // up since. Unless it goes on asking for keys alone: then it waits
        // for input and nothing else.
        if (kind == Poll::keys && key_wait(now)) {
            s.pending = false;
            ++s.waits;
            rest_for_input();
        }
        return;
    }
    if (fresh && (s.pending || keys_only)) {
        if (idle_pass) {
            if (!s.pending) ++s.waits;
            rest_for_input();
        }
        return;
    }
    if (kind == Poll::clock && s.keys_since_clock && idle_pass) {
        const int64_t wall = b.calendar_us();
        if (wall / 1000 == s.clock_ms) rest_for_input((wall / 1000 + 1) * 1000);
        return;
    }
    if (kind == Poll::keys && key_wait(now)) {
        ++s.waits;
        rest_for_input();
    }
}

} // namespace

uint64_t run_idle_tasks(uint64_t now)
{
    uint64_t next = FOREVER;
    // A task may register another; run those registered so far.
    const size_t n = tasks().size();
    for (size_t i = 0; i < n; ++i) next = std::min(next, tasks()[i](now));
    return next;
}

// Each call of the program is a step of its run: played back from a
// recording, the step is the player's (platform/replay/tap.h).
void poll(Poll kind)
{
    const replay::Step replayed(kind == Poll::clock ? replay::StepKind::clock : replay::StepKind::keys);
    if (replayed.played()) return;
    State& s = st();
    Backend& b = backend();
    b.poll_cost(kind == Poll::clock);
    const uint64_t now = b.now_us();
    const bool input = take_input(now);
    note_screen(now);
    if (now >= poll_present_due()) present_now(now);
    if (kind == Poll::keys) ++s.key_polls;
    if (!input) idle(kind);
    if (kind == Poll::clock) {
        const int64_t wall = b.calendar_us();
        // A deadline the program has read the clock past once and then
        // still read it again without acting on it: it needs nothing then.
        if (s.pending && s.deadline_seen) s.pending = false;
        if (s.pending && wall >= s.deadline) s.deadline_seen = true;
        s.clock_ms = wall / 1000;
        s.keys_since_clock = false;
        s.input_since_clock = false;
        s.activity_at_clock = s.activity;
        s.active_at = b.now_us();
        s.key_polls = 0;
    } else {
        s.keys_since_clock = true;
    }
}

void wait_ms(unsigned ms)
{
    const replay::Step replayed(replay::StepKind::wait, ms);
    if (replayed.played()) return;
    Backend& b = backend();
    const uint64_t start = b.now_us();
    ++st().waits;
    present_for_wait(start);
    rest(start + uint64_t{ms} * 1000, Rest::wait);
    note_activity(b.now_us());
}

void wait_retrace()
{
    const replay::Step replayed(replay::StepKind::retrace);
    if (replayed.played()) return;
    State& s = st();
    Backend& b = backend();
    const uint64_t start = b.now_us();
    const int64_t wall = b.calendar_us();
    present_for_wait(start);
    // A step of the program's schedule: its deadline came and nothing has
    // waited since it was declared. Its wait ends a frame after that
    // deadline, with the step's lateness taken out.
    const bool step =
        s.step_open && s.step_waits == s.waits && wall >= s.step_deadline && wall - s.step_deadline <= LATE_US;
    const int64_t frame_us = 1'000'000 / static_cast<int64_t>(FRAMES_PER_S);
    const int64_t end =
        step ? s.retrace.end_of_step(wall, s.step_deadline, frame_us - s.step_interval) : s.retrace.end_of_wait(wall);
    s.step_open = false;
    ++s.waits;
    s.retrace_end = end;
    s.retrace_waits = s.waits;
    s.retrace_open = true;
    rest(start + static_cast<uint64_t>(std::max<int64_t>(0, end - wall)), Rest::retrace);
    note_activity(b.now_us());
}

void wait_input()
{
    const replay::Step replayed(replay::StepKind::input);
    if (replayed.played()) return;
    Backend& b = backend();
    // A wait for a key: the program wants nothing else now.
    st().pending = false;
    ++st().waits;
    present_for_wait(b.now_us());
    rest(FOREVER, Rest::idle);
    note_activity(b.now_us());
}

void idle_until(int64_t wall_ms, int64_t interval_ms)
{
    State& s = st();
    s.fresh = true;
    s.deadline_seen = false;
    if (wall_ms == NO_DEADLINE) {
        s.pending = false;
        s.keys_only = true;
        s.step_open = false;
        return;
    }
    s.keys_only = false;
    s.deadline = wall_ms * 1000;
    // A deadline that has already come is nothing to wait for.
    s.pending = backend().calendar_us() < s.deadline;
    // The step counts from a time the program read after the last retrace
    // wait, as late as that read was.
    const int64_t from = s.deadline - interval_ms * 1000;
    if (s.retrace_open && s.retrace_waits == s.waits && from >= s.retrace_end && from - s.retrace_end <= LATE_US)
        s.retrace.started_late(from - s.retrace_end);
    s.retrace_open = false;
    s.step_deadline = s.deadline;
    s.step_interval = interval_ms * 1000;
    s.step_waits = s.waits;
    s.step_open = true;
}

void present_at_once()
{
    const replay::Step replayed(replay::StepKind::show);
    if (replayed.played()) return;
    if (backend().window_shown()) present_now(backend().now_us());
}

void at_idle(IdleTask task)
{
    if (task) tasks().push_back(std::move(task));
}

void reset_timing() { st() = State{}; }

} // namespace plat
