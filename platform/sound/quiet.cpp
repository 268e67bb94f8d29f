// A started output that has played nothing for a while is closed, so that
// a program whose effects and music are off costs no audio thread, and
// opened again just before the next sound starts (an effect, a tune or a
// piece), which then begins within the time the device takes to open.
// Nothing that plays is cut: the output closes only after QUIET_US in
// which no voice, tune or piece (nor a tune's ringing end) was playing,
// by then the device has played out what it held.
#include "platform/backend.h"
#include "platform/sound/kit.h"
#include "platform/timing.h"

namespace sound::detail {

namespace {

constexpr uint64_t QUIET_US = 500'000;

bool playing()
{
    KitLock lock;
    return effects_playing() || midi_playing() || mod_playing();
}

// The idle task: gives when it wants to look again.
uint64_t look(uint64_t now)
{
    static bool quiet = false;
    static uint64_t quiet_since = 0;
    Kit& k = kit();
    if (!k.open || !k.running) {
        quiet = false;
        return plat::FOREVER;
    }
    if (playing()) {
        quiet = false;
        return now + QUIET_US;
    }
    if (!quiet) {
        quiet = true;
        quiet_since = now;
    }
    if (now - quiet_since < QUIET_US) return quiet_since + QUIET_US;
    if (!close_device()) return now + QUIET_US; // the mixer is busy: later
    k.running = true;
    k.dozing = true;
    quiet = false;
    return plat::FOREVER;
}

} // namespace

void watch_quiet_output()
{
    static bool watching = false;
    if (watching) return;
    watching = true;
    plat::at_idle(look);
}

void wake_output()
{
    Kit& k = kit();
    if (!k.dozing) return;
    if (!open_output(k.silent) && !open_output(true)) {
        k.dozing = false;
        k.running = false;
        return;
    }
    plat::backend().audio_pause(false);
}

} // namespace sound::detail
