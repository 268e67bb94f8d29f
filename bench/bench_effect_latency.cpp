// Effect latency on the real backend: from PlaySound to the first non-zero
// sample handed to the audio device, that is the device callback that
// carries it plus the sample's place in its buffer. The sound kit is set up
// as a game does it; the output is then opened again with the kit's own
// buffer size and a callback that runs the kit's mixer and watches for the
// effect. 40 plays at varied moments; the worst is the figure (goal 25 ms).
//
// First, the same for an output that the kit had closed because nothing
// played: PlaySound opens it again, and the effect starts after that
// opening, at its place in what the device then writes. SDL's disk driver
// writes into a named pipe that a thread of this program reads: the place
// is counted there. (When the pipe gets it is printed too, but the
// driver's file buffer holds up to two buffers before they reach the pipe.)
//
// Usage: bench_effect_latency. SDL's audio driver is SDL_AUDIODRIVER, else
// its disk driver writing to /dev/null (a device that keeps real time).
// The part after a close needs the disk driver.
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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/dos/dos.h"
#include "platform/runtime.h"
#include "platform/sound/kit.h"
#include "platform/sound/sound.h"

namespace {

using clock_type = std::chrono::steady_clock;

std::atomic<bool> watching{false};
std::atomic<int64_t> first_sound_ns{0};
std::atomic<int64_t> first_frame{0}; // of the device's stream since it opened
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

void print_figures(const char* what, const char* key, std::vector<double> ms, bool goal = true)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%s over %zu plays: median %.2f ms, worst %.2f ms", what, ms.size(), ms[ms.size() / 2], ms.back());
    if (goal) std::printf(" (goal 25 ms): %s", ms.back() <= 25.0 ? "met" : "NOT met");
    std::printf("\n");
    std::printf("FIGURE sound.%s_ms.median %.2f ms\n", key, ms[ms.size() / 2]);
    std::printf("FIGURE sound.%s_ms.worst %.2f ms%s\n", key, ms.back(), goal ? "  (goal 25)" : "");
}

// Reads the named pipe the disk driver writes, each time it is opened, and
// notes when the first sample other than zero arrives while watching.
void read_pipe(const std::string& path, std::atomic<bool>& stop)
{
    while (!stop.load()) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) return;
        int16_t chunk[2048];
        ssize_t got;
        int64_t samples = 0; // since this opening
        while ((got = ::read(fd, chunk, sizeof chunk)) > 0) {
            const ssize_t n = got / 2;
            for (ssize_t i = 0; watching.load() && i < n; ++i)
                if (chunk[i] != 0) {
                    first_frame = (samples + i) / 2;
                    first_sound_ns = now_ns();
                    watching = false;
                }
            samples += n;
        }
        ::close(fd);
    }
}

// PlaySound on an output closed for quiet, until the sound is written.
void after_a_close(uint8_t* effect, uint32_t length)
{
    const std::string driver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    if (driver != "disk") {
        std::printf("effect latency after a close: needs SDL's disk driver (SDL_AUDIODRIVER=%s)\n", driver.c_str());
        return;
    }
    const std::string pipe = (std::filesystem::temp_directory_path() / "qlx-bench-effect.pipe").string();
    std::filesystem::remove(pipe);
    if (::mkfifo(pipe.c_str(), 0600) != 0) return;
    const std::string saved = std::getenv("SDL_DISKAUDIOFILE") ? std::getenv("SDL_DISKAUDIOFILE") : "";
    setenv("SDL_DISKAUDIOFILE", pipe.c_str(), 1);
    std::atomic<bool> stop{false};
    std::thread reader(read_pipe, pipe, std::ref(stop));
    std::vector<double> ms, opening, in_stream;
    if (SBSetUp()) {
        GoVarmint();
        for (int i = 0; i < 10; ++i) {
            dos::delay(800 + 37 * static_cast<unsigned>(i)); // nothing plays: the kit closes the output
            first_sound_ns = 0;
            watching = true;
            const int64_t t0 = now_ns();
            PlaySound(effect, length, v_plain);
            opening.push_back((now_ns() - t0) / 1e6);
            for (int k = 0; k < 400 && first_sound_ns.load() == 0; ++k)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (first_sound_ns.load() != 0) {
                ms.push_back((first_sound_ns.load() - t0) / 1e6);
                in_stream.push_back(opening.back() + 1000.0 * static_cast<double>(first_frame.load()) / 44100);
            }
            watching = false;
        }
        SBCleanUp();
    }
    stop = true;
    // The reader may wait for a writer that never comes again.
    const int unblock = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) ::close(unblock);
    reader.join();
    std::filesystem::remove(pipe);
    setenv("SDL_DISKAUDIOFILE", saved.c_str(), 1);
    if (ms.empty()) {
        std::printf("effect latency after a close: no effect was heard\n");
        return;
    }
    std::sort(opening.begin(), opening.end());
    std::printf("opening the closed output in PlaySound: median %.2f ms, worst %.2f ms\n", opening[opening.size() / 2],
                opening.back());
    print_figures("effect after the output was closed for quiet, until read from the pipe (with up to two buffers "
                  "held in the driver's file buffer)",
                  "effect_after_close_piped", ms, false);
    print_figures("effect start after the output was closed for quiet (the opening, and the sound's place in what the "
                  "device wrote)",
                  "effect_after_close_start", in_stream);
}

int bench(int, char**)
{
    const std::filesystem::path wav = std::filesystem::temp_directory_path() / "qlx-bench-effect.wav";
    std::ofstream(wav, std::ios::binary) << tone_wave();
    uint32_t length = 0;
    uint8_t* effect = LoadWave(wav.string().c_str(), &length);
    std::filesystem::remove(wav);
    if (effect) after_a_close(effect, length);
    if (!effect || !SBSetUp()) {
        std::printf("no audio output (SDL_AUDIODRIVER=%s)\n", std::getenv("SDL_AUDIODRIVER"));
        return 2;
    }
    GoVarmint();
    plat::Backend& b = plat::backend();
    output_rate = 44100;
    const int frames = sound::detail::buffer_frames(output_rate); // what the kit asks for at this rate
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
    char what[96];
    std::snprintf(what, sizeof what, "effect latency at %d Hz, %d-frame buffers (%.1f ms)", output_rate, frames,
                  1000.0 * frames / output_rate);
    print_figures(what, "effect_latency", ms);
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
