#include "platform/timing.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/end_signal.h"
#include "platform/gfx/gfx.h"

namespace plat {

int64_t RetraceClock::end_of_wait(int64_t wall_us)
{
    // In units of 1/60 us, so that frames average exactly 1/60 s.
    const int64_t ideal = wall_us * static_cast<int64_t>(FRAMES_PER_S) + 1'000'000 - over_;
    constexpr int64_t MS = 1000 * static_cast<int64_t>(FRAMES_PER_S);
    const int64_t tick = (ideal + MS / 2) / MS * MS;
    over_ = tick - ideal;
    return tick / static_cast<int64_t>(FRAMES_PER_S);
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
    // The deadline the program declared, on the wall clock (us).
    bool declared = false;
    int64_t deadline = 0;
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
    backend().present();
    s.presented = gfx::shown_screen().version;
    s.presented_at = now;
    s.ever_presented = true;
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

void note_activity(uint64_t now)
{
    State& s = st();
    ++s.activity;
    s.active_at = now;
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

uint64_t run_idle_tasks(uint64_t now)
{
    uint64_t next = FOREVER;
    // A task may register another; run those registered so far.
    const size_t n = tasks().size();
    for (size_t i = 0; i < n; ++i) next = std::min(next, tasks()[i](now));
    return next;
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
    if (s.declared) {
        s.declared = false;
        if (!idle_pass) return;
        if (s.deadline == NO_DEADLINE)
            rest(FOREVER, Rest::idle);
        else
            rest(FOREVER, Rest::idle, s.deadline);
        return;
    }
    if (kind == Poll::clock && s.keys_since_clock && idle_pass) {
        const int64_t wall = b.calendar_us();
        if (wall / 1000 == s.clock_ms) rest(FOREVER, Rest::idle, (wall / 1000 + 1) * 1000);
        return;
    }
    if (kind == Poll::keys && now - s.active_at >= KEY_WAIT_US) rest(FOREVER, Rest::idle);
}

} // namespace

void poll(Poll kind)
{
    State& s = st();
    Backend& b = backend();
    b.poll_cost();
    const uint64_t now = b.now_us();
    const bool input = take_input(now);
    note_screen(now);
    if (now >= poll_present_due()) present_now(now);
    if (!input) idle(kind);
    if (kind == Poll::clock) {
        s.clock_ms = b.calendar_us() / 1000;
        s.keys_since_clock = false;
        s.input_since_clock = false;
        s.activity_at_clock = s.activity;
        s.active_at = b.now_us();
    } else {
        s.keys_since_clock = true;
    }
}

void wait_ms(unsigned ms)
{
    Backend& b = backend();
    const uint64_t start = b.now_us();
    present_for_wait(start);
    rest(start + uint64_t{ms} * 1000, Rest::wait);
    note_activity(b.now_us());
}

void wait_retrace()
{
    Backend& b = backend();
    const uint64_t start = b.now_us();
    const int64_t wall = b.calendar_us();
    present_for_wait(start);
    const int64_t end = st().retrace.end_of_wait(wall);
    rest(start + static_cast<uint64_t>(std::max<int64_t>(0, end - wall)), Rest::retrace);
    note_activity(b.now_us());
}

void wait_input()
{
    Backend& b = backend();
    present_for_wait(b.now_us());
    rest(FOREVER, Rest::idle);
    note_activity(b.now_us());
}

void idle_until(int64_t wall_ms)
{
    State& s = st();
    s.declared = true;
    s.deadline = wall_ms == NO_DEADLINE ? NO_DEADLINE : wall_ms * 1000;
}

void at_idle(IdleTask task)
{
    if (task) tasks().push_back(std::move(task));
}

void reset_timing() { st() = State{}; }

} // namespace plat
