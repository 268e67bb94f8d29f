// DOS runtime: waits, clocks, the random generator, toupper and exit.
#include "platform/backend.h"
#include "platform/dos/console_state.h"
#include "platform/dos/dos.h"
#include "platform/dos/keyboard.h"
#include "platform/replay/tap.h"
#include "platform/runtime.h"
#include "platform/timing.h"

namespace dos {

namespace {
uint32_t rand_state = 1;
}

namespace {

// A clock read: pending keys reach the interrupt service first, as between
// any two instructions, and a loop that reads the clock again and again
// with nothing new may sleep meanwhile (platform/timing.h).
int64_t read_clock_ms()
{
    plat::poll(plat::Poll::clock);
    return plat::replay::clock_ms([] { return plat::backend().calendar_us() / 1000; });
}

} // namespace

void delay(unsigned ms) { plat::wait_ms(ms); }

long time(long* t)
{
    const long secs = static_cast<long>(read_clock_ms() / 1000);
    if (t) *t = secs;
    return secs;
}

void ftime(timeb* tp)
{
    const int64_t ms = read_clock_ms();
    if (!tp) return;
    tp->time = static_cast<long>(ms / 1000);
    tp->millitm = static_cast<unsigned short>(ms % 1000);
    tp->timezone = 0;
    tp->dstflag = 0;
}

void idle_until(const timeb* from, int ms)
{
    if (!from || ms < 0) {
        plat::idle_until(plat::NO_DEADLINE);
        return;
    }
    plat::idle_until(static_cast<int64_t>(from->time) * 1000 + from->millitm + ms, ms);
}

// The C standard's portable generator: a seed gives the same numbers on
// every machine.
int rand()
{
    rand_state = rand_state * 1103515245u + 12345u;
    return static_cast<int>((rand_state / 65536u) % 32768u);
}

void srand(unsigned seed) { rand_state = seed; }

int toupper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

void exit(int code) { throw plat::ProgramExit{code}; }

void reset_runtime()
{
    rand_state = 1;
    reset_console();
    hw::reset();
}

} // namespace dos
