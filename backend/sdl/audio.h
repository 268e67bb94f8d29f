// The audio output: the SDL2 audio device, or a silent stand-in that pulls
// from the fill callback at the same pace and throws the sound away.
#pragma once

#include <atomic>
#include <thread>

#include <SDL.h>

#include "platform/backend.h"

namespace sdlb {

class Audio {
public:
    Audio() = default;
    ~Audio() { close(); }
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    bool open(int& rate, int frames, bool silent, plat::Backend::AudioFill fill);
    void pause(bool paused);
    void close();

private:
    static void SDLCALL callback(void* self, Uint8* stream, int len);
    void silent_loop();

    plat::Backend::AudioFill fill_;
    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
    // The silent output.
    std::thread silent_;
    std::atomic<bool> silent_run_{false};
    std::atomic<bool> silent_paused_{true};
    int rate_ = 0;
    int frames_ = 0;
};

} // namespace sdlb
