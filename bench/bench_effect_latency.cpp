// Effect latency on the real backend: from PlaySound to the first non-zero
// sample handed to the audio device, that is the device callback that
// carries it plus the sample's place in its buffer. The sound kit is set up
// as a game does it; the output is then opened again with the kit's own
// buffer size and a callback that runs the kit's mixer and watches for the
// effect. 40 plays at varied moments; the worst is the figure (goal 25 ms).
//
// Usage: bench_effect_latency. SDL's audio driver is SDL_AUDIODRIVER, else
// its disk driver writing to /dev/null (a device that keeps real time).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/runtime.h"
#include "platform/sound/sound.h"

namespace {

using clock_type = std::chrono::steady_clock;

std::atomic<bool> watching{false};
std::atomic<int64_t> first_sound_ns{0};
int output_rate = 44100;

int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_type::now().time_since_epoch()).count();
}

void put(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// 50 ms of a 440 Hz tone, 22050 Hz mono 16-bit.
std::string tone_wave()
{
    std::string data;
    for (int i = 0; i < 1102; ++i) {
        const double v = 8000 * std::sin(2 * M_PI * 440 * i / 22050.0);
        put(data, static_cast<uint16_t>(static_cast<int16_t>(v)), 2);
    }
    std::string s = "RIFF";
    put(s, static_cast<uint32_t>(36 + data.size()), 4);
    s += "WAVEfmt ";
    put(s, 16, 4);
    put(s, 1, 2);
    put(s, 1, 2);
    put(s, 22050, 4);
    put(s, 44100, 4);
    put(s, 2, 2);
    put(s, 16, 2);
    s += "data";
    put(s, static_cast<uint32_t>(data.size()), 4);
    return s + data;
}

void fill(int16_t* out, int frames)
{
    sound::mix(out, frames);
    if (!watching.load()) return;
    for (int i = 0; i < frames * 2; ++i) {
        if (out[i] != 0) {
            first_sound_ns = now_ns() + static_cast<int64_t>(i / 2) * 1'000'000'000 / output_rate;
            watching = false;
            return;
        }
    }
}

int bench(int, char**)
{
    const std::filesystem::path wav = std::filesystem::temp_directory_path() / "qlx-bench-effect.wav";
    std::ofstream(wav, std::ios::binary) << tone_wave();
    uint32_t length = 0;
    uint8_t* effect = LoadWave(wav.string().c_str(), &length);
    std::filesystem::remove(wav);
    if (!effect || !SBSetUp()) {
        std::printf("no audio output (SDL_AUDIODRIVER=%s)\n", std::getenv("SDL_AUDIODRIVER"));
        return 2;
    }
    GoVarmint();
    plat::Backend& b = plat::backend();
    output_rate = 44100;
    const int frames = 512; // what the kit asks for at this rate
    if (!b.audio_open(output_rate, frames, false, fill)) {
        std::printf("cannot open the audio output again\n");
        return 2;
    }
    b.audio_pause(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<double> ms;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(100 + 997 * (i * 7 % 13)));
        first_sound_ns = 0;
        watching = true;
        const int64_t t0 = now_ns();
        PlaySound(effect, length, v_plain);
        for (int k = 0; k < 400 && first_sound_ns.load() == 0; ++k)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        if (first_sound_ns.load() != 0) ms.push_back((first_sound_ns.load() - t0) / 1e6);
        watching = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(80)); // the effect ends
    }
    b.audio_close();
    SBCleanUp();
    if (ms.empty()) {
        std::printf("no effect was heard\n");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("effect latency over %zu plays at %d Hz, %d-frame buffers (%.1f ms): "
                "median %.2f ms, worst %.2f ms (goal 25 ms): %s\n",
                ms.size(), output_rate, frames, 1000.0 * frames / output_rate, ms[ms.size() / 2], ms.back(),
                ms.back() <= 25.0 ? "met" : "NOT met");
    std::printf("FIGURE sound.effect_latency_ms.median %.2f ms\n", ms[ms.size() / 2]);
    std::printf("FIGURE sound.effect_latency_ms.worst %.2f ms  (goal 25)\n", ms.back());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("SDL_AUDIODRIVER")) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    }
    return plat::run_program(bench, argc, argv);
}
