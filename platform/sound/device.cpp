// The output: opening, starting and stopping it, the mixing callback, and
// the kit's teardown at program end.
#include "platform/sound/sound.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/backend.h"
#include "platform/replay/tap.h"
#include "platform/runtime.h"
#include "platform/sound/kit.h"

int sync_on = 0;

namespace sound::detail {

Kit& kit()
{
    static Kit k;
    return k;
}

BlockWork block_work;

namespace {

// Made once and never destroyed: a callback that did not come back in time
// may still hold it while the program's statics are torn down.
std::recursive_mutex& kit_mutex()
{
    static auto& m = *new std::recursive_mutex;
    return m;
}

} // namespace

KitLock::KitLock() { kit_mutex().lock(); }

KitLock::~KitLock() { kit_mutex().unlock(); }

void register_shutdown()
{
    Kit& k = kit();
    if (k.registered) return;
    k.registered = true;
    plat::at_program_end([] { sound::shutdown(); });
    watch_quiet_output();
}

void set_error(char* errstring, const char* msg)
{
    if (!errstring) return;
    std::snprintf(errstring, 90, "%s", msg);
}

namespace {

// Rates an output is asked for; a request is moved to the nearest.
constexpr int kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};

int nearest_rate(int rate)
{
    int best = kRates[0];
    for (int r : kRates)
        if (std::abs(r - rate) < std::abs(best - rate)) best = r;
    return best;
}

} // namespace

// At the game's rates, about 23 ms of sound per buffer (1024 frames at
// 44.1 kHz): a sound server then wakes half as often as for 12 ms buffers,
// about as often as for other games, and an effect still starts within the
// 25 ms that PlaySound allows (the next buffer asked for carries it). The
// launcher's 22.05 kHz keeps its 256 frames (12 ms).
int buffer_frames(int rate) { return rate > 24000 ? 1024 : 256; }

namespace {

// Set while the output is being closed: the mixer leaves what it is doing
// at the next block and mixes nothing more.
std::atomic<bool> halted{false};
// The longest the clean-up waits for a mixer to come back.
constexpr auto kMixerWait = std::chrono::milliseconds(100);

// The mixing itself, under KitLock.
void mix_blocks(int16_t* out, int frames)
{
    static float buf[kMixBlock * 2];
    const int rate = kit().rate;
    while (frames > 0) {
        if (halted.load(std::memory_order_relaxed)) {
            std::fill(out, out + frames * 2, int16_t{0});
            return;
        }
        const int n = std::min(frames, kMixBlock);
        std::fill(buf, buf + n * 2, 0.0f);
        block_work = BlockWork{};
        mix_effects(buf, n, rate);
        mix_midi(buf, n, rate);
        mix_mod(buf, n, rate);
        for (int i = 0; i < n * 2; ++i) {
            float v = std::nearbyint(buf[i] * 32768.0f);
            out[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
        }
        out += n * 2;
        frames -= n;
    }
}

// What the output calls, on its own thread.
void mix_all(int16_t* out, int frames)
{
    if (!halted.load()) {
        KitLock lock;
        mix_blocks(out, frames);
        return;
    }
    std::fill(out, out + frames * 2, int16_t{0});
}

} // namespace

bool open_output(bool silent)
{
    Kit& k = kit();
    int rate = k.wanted_rate;
    halted = false;
    if (!plat::backend().audio_open(rate, buffer_frames(k.wanted_rate), silent, mix_all)) return false;
    k.open = true;
    k.silent = silent;
    k.dozing = false;
    if (rate != k.rate) {
        {
            KitLock lock;
            k.rate = rate;
        }
        midi_rate_changed(rate);
    }
    return true;
}

namespace {

// Whether the mixer is out of its block within kMixerWait, asked every
// millisecond (ThreadSanitizer cannot follow the library's timed locks).
bool mixer_came_back()
{
    const auto give_up = std::chrono::steady_clock::now() + kMixerWait;
    for (;;) {
        if (kit_mutex().try_lock()) {
            kit_mutex().unlock();
            return true;
        }
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

// Closes the output. The mixer is stopped first, without waiting more than
// kMixerWait for a block it is in the middle of: the output's own pause
// and close wait for the callback to return, and so would the program.
// False when the mixer did not come back in time; then nothing is closed,
// the mixer stays silent, and a later call tries again.
bool close_device()
{
    Kit& k = kit();
    if (!k.open) return true;
    halted = true;
    if (!mixer_came_back()) return false;
    // From here on every callback returns at once.
    plat::backend().audio_pause(true);
    plat::backend().audio_close();
    halted = false;
    k.open = false;
    k.running = false;
    return true;
}

namespace {

bool close_output()
{
    if (!close_device()) return false;
    kit().dozing = false;
    effects_stop();
    return true;
}

} // namespace

} // namespace sound::detail

using namespace sound::detail;

int SBSetUp()
{
    register_shutdown();
    Kit& k = kit();
    if (k.open) return 1;
    const bool opened = open_output(false);
    // Played back, the program finds the card it found when it was recorded,
    // whatever this machine has: a dummy output stands in for a missing one.
    if (!plat::replay::sound_card_fact(opened)) {
        if (opened) close_device();
        k.setup_failed = true;
        return 0;
    }
    if (!opened && !open_output(true)) return 0;
    k.setup_failed = false;
    return 1;
}

void GoVarmint()
{
    register_shutdown();
    Kit& k = kit();
    if (!k.open) {
        // Sound forced on although no device was found: a dummy output
        // that takes everything and is heard nowhere.
        const bool opened = (!k.setup_failed && open_output(false)) || open_output(true);
        if (!opened) return;
    }
    plat::backend().audio_pause(false);
    k.running = true;
}

void SetSampleRate(int rate)
{
    Kit& k = kit();
    const int wanted = nearest_rate(rate);
    if (wanted == k.wanted_rate) return;
    k.wanted_rate = wanted;
    if (!k.open) {
        {
            KitLock lock;
            k.rate = wanted;
        }
        midi_rate_changed(wanted);
        return;
    }
    // Reopen at the new rate, keeping whether the output was started.
    const bool silent = k.silent;
    const bool running = k.running;
    if (!close_device()) {
        halted = false; // a mixer held up: go on at the old rate
        return;
    }
    if (!open_output(silent) && !open_output(true)) return;
    if (running) {
        plat::backend().audio_pause(false);
        k.running = true;
    }
}

void DropDeadVarmint() { close_output(); }

void SBCleanUp() { close_output(); }

void TimeVSync() {}

namespace sound {

void mix(int16_t* out, int frames) { detail::mix_all(out, frames); }

void shutdown()
{
    Kit& k = kit();
    k.registered = false;
    // A mixer that does not come back keeps everything it may touch; the
    // next clean-up (or the program's end) finds it silent.
    if (!close_output()) return;
    midi_stop();
    mod_stop();
    midi_release();
    mod_release();
    effects_release();
    midi_data = nullptr;
    mod_data = nullptr;
    midi_usertempo = 100;
    midi_volume = 22;
    mod_volume = 63;
    sync_on = 0;
    k.setup_failed = false;
    k.wanted_rate = 44100;
    if (k.rate != 44100) {
        {
            KitLock lock;
            k.rate = 44100;
        }
        midi_rate_changed(44100);
    }
}

} // namespace sound
