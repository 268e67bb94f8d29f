/*
 * Pulls sound from a fill callback, either through an SDL device or through a thread that discards
 * it at the same pace. Both begin paused, so open() has to be followed by pause(false) before
 * anything is pulled. The callback then runs on another thread than the caller's, and close()
 * stops that thread's pulling before it drops the callback.
 */
#include "backend/sdl/audio.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace sdlb {

namespace {

// The audio libraries that SDL tries in turn report each driver that finds
// no sound card on standard error; on a machine without one those lines
// would stand before the program's own question in the terminal. Whether a
// device opened is all the kit needs to know.
class QuietStderr {
public:
    QuietStderr()
    {
        // Text already buffered is written out before the descriptor is switched. The switch holds
        // for the whole process until the destructor puts the saved descriptor back; if saving
        // failed, nothing is redirected.
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr()
    {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

} // namespace

void SDLCALL Audio::callback(void* self, Uint8* stream, int len)
{
    auto* a = static_cast<Audio*>(self);
    std::memset(stream, 0, static_cast<size_t>(len));
    // A frame is two channels of two bytes, so 4096 bytes are 1024 frames. The buffer is cleared
    // first, so whatever the callback leaves alone is silence.
    if (a->fill_) a->fill_(reinterpret_cast<int16_t*>(stream), len / 4);
}

bool Audio::open(int& rate, int frames, bool silent, plat::Backend::AudioFill fill)
{
    close();
    if (rate <= 0) rate = 44100;
    if (frames <= 0) frames = 1024;
    fill_ = std::move(fill);
    if (silent) {
        // The thread reads these fields, so they are set before it starts.
        rate_ = rate;
        frames_ = frames;
        silent_paused_ = true;
        silent_run_ = true;
        silent_ = std::thread([this] { silent_loop(); });
        return true;
    }
    QuietStderr quiet;
    if (!subsystem_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            fill_ = nullptr;
            return false;
        }
        subsystem_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(frames > 65535 ? 65535 : frames);
    want.callback = &Audio::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // SDL may choose another frequency, which goes back to the caller through rate; it converts
    // the format and channels itself if the device differs.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        fill_ = nullptr;
        return false;
    }
    rate = have.freq;
    return true;
}

void Audio::silent_loop()
{
    using namespace std::chrono;
    std::vector<int16_t> buffer(static_cast<size_t>(frames_) * 2);
    const auto period = microseconds(static_cast<int64_t>(frames_) * 1'000'000 / rate_);
    auto next = steady_clock::now();
    while (silent_run_) {
        // Adding to the previous deadline, not to the current time, keeps the time spent in the
        // callback from slowing the pace. 1024 frames at 44100 Hz give a period of 23 219 us.
        next += period;
        std::this_thread::sleep_until(next);
        if (silent_paused_) continue;
        if (fill_) fill_(buffer.data(), frames_);
    }
}

void Audio::pause(bool paused)
{
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    silent_paused_ = paused;
}

// Must not be called from the callback: on the silent output the thread would join itself.
void Audio::close()
{
    if (device_) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (silent_.joinable()) {
        silent_run_ = false;
        silent_.join();
    }
    fill_ = nullptr;
}

} // namespace sdlb
