// What the sound kit's mixing costs: CPU time per second of audio for the
// effects mixer, the MIDI player and the MOD player, each run alone through
// the same mixer the output calls. With --wav, renders a mix of all three
// through the headless output into a WAVE file as well.
//
//   bench_sound [--midi FILE] [--mod FILE] [--wav OUT] [--seconds N]
//
// Without --midi or --mod, a busy tune and a busy four-channel piece are
// written by the program itself.
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "platform/dos/dos.h"
#include "platform/sound/kit.h"
#include "platform/sound/sound.h"

namespace {

// Counts CPU time of the calling thread alone, so sleeping and work done by other threads stay out
// of the figures.
double thread_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Appends the low 16 bits of v. The MIDI and MOD builders pass big as true, the WAVE writer false:
// 480 (0x01E0) becomes 01 E0 or E0 01.
void put16(std::string& s, unsigned v, bool big)
{
    if (big) {
        s += static_cast<char>((v >> 8) & 0xFF);
        s += static_cast<char>(v & 0xFF);
    } else {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    }
}
void put32(std::string& s, uint32_t v, bool big)
{
    if (big) {
        put16(s, v >> 16, true);
        put16(s, v & 0xFFFF, true);
    } else {
        put16(s, v & 0xFFFF, false);
        put16(s, v >> 16, false);
    }
}

void write(const std::filesystem::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Expects interleaved left and right samples, two per frame.
std::string wave_file(int rate, const std::vector<int16_t>& stereo)
{
    std::string s = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make the 36.
    put32(s, static_cast<uint32_t>(36 + stereo.size() * 2), false);
    s += "WAVEfmt ";
    put32(s, 16, false);
    put16(s, 1, false);
    put16(s, 2, false);
    put32(s, rate, false);
    // Bytes per second: two channels of two bytes each make 4 bytes a frame.
    put32(s, rate * 4, false);
    put16(s, 4, false);
    put16(s, 16, false);
    s += "data";
    put32(s, static_cast<uint32_t>(stereo.size() * 2), false);
    for (int16_t v : stereo) put16(s, static_cast<uint16_t>(v), false);
    return s;
}

// A struck tone with a decaying envelope, 0.4 s, 22050 Hz mono.
std::string effect_file(double hz)
{
    std::vector<int16_t> v;
    for (int i = 0; i < 8820; ++i) {
        const double t = i / 22050.0;
        const int16_t x = static_cast<int16_t>(12000 * std::exp(-6 * t) * std::sin(2 * M_PI * hz * t));
        // The value goes in twice because wave_file writes a two-channel header; both sides carry
        // the same tone, and 8820 frames last 0.4 s.
        v.push_back(x);
        v.push_back(x);
    }
    return wave_file(22050, v);
}

// Writes a MIDI variable-length number: groups of 7 bits, highest first, with the top bit set on
// all but the last byte. The groups are collected lowest first and then reversed, so 240 gives
// 0x70, then 0x81, and is written 81 70. Five bytes hold any 32-bit value.
void varlen(std::string& s, uint32_t v)
{
    char b[5];
    int n = 0;
    b[n++] = static_cast<char>(v & 0x7F);
    while (v >>= 7) b[n++] = static_cast<char>(0x80 | (v & 0x7F));
    while (n) s += b[--n];
}

// Eight bars at 140 beats a minute: four-note chords on strings, a bass
// line, eighth-note melody on a piano, drums on every eighth.
std::string busy_tune()
{
    std::string t;
    // Delta is the wait in ticks since the previous event; the bytes follow as they are, status
    // byte included.
    auto evt = [&](uint32_t delta, std::initializer_list<int> bytes) {
        varlen(t, delta);
        for (int b : bytes) t += static_cast<char>(b);
    };
    evt(0, {0xFF, 0x51, 3, 0x06, 0x8A, 0x1B}); // 428571 us a beat
    evt(0, {0xC0, 0});
    evt(0, {0xC1, 48});
    evt(0, {0xC2, 33});
    const int chords[4][4] = {{60, 64, 67, 72}, {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}};
    uint32_t pending = 0;
    for (int bar = 0; bar < 8; ++bar) {
        const int* c = chords[bar % 4];
        for (int k = 0; k < 4; ++k) evt(k == 0 ? pending : 0, {0x91, c[k], 70});
        pending = 0;
        evt(0, {0x92, c[0] - 24, 90});
        for (int e = 0; e < 8; ++e) {
            evt(e == 0 ? 0 : 0, {0x90, c[e % 4] + 12, 80});
            // Odd eighths play 42, eighths 0 and 4 play 36, and 2 and 6 play 38. Status 0x99 is
            // the tenth channel, which General MIDI keeps for drums, so it needs no program change
            // above.
            evt(0, {0x99, e % 2 ? 42 : (e % 4 ? 38 : 36), 100});
            // This is the one event that moves time on: 240 ticks is an eighth at 480 ticks a
            // beat, and eight of them fill a bar of 1920.
            evt(240, {0x80, c[e % 4] + 12, 0});
            evt(0, {0x89, e % 2 ? 42 : (e % 4 ? 38 : 36), 0});
        }
        for (int k = 0; k < 4; ++k) evt(0, {0x81, c[k], 0});
        evt(0, {0x82, c[0] - 24, 0});
    }
    // The end-of-track event must come last in the track.
    evt(0, {0xFF, 0x2F, 0});
    std::string s = "MThd";
    put32(s, 6, true);
    put16(s, 0, true);
    put16(s, 1, true);
    put16(s, 480, true);
    s += "MTrk";
    // The track length can only be written once all events are in t, which is why the header is
    // built after them.
    put32(s, static_cast<uint32_t>(t.size()), true);
    return s + t;
}

// One pattern, a note on all four channels on every row, four samples.
std::string busy_piece()
{
    std::string s(20, '\0');
    // MOD headers count sample lengths in 16-bit words, so each of the four samples is 512 bytes
    // long.
    const int words = 256;
    for (int i = 0; i < 31; ++i) {
        std::string h(22, '\0');
        put16(h, i < 4 ? words : 0, true);
        h += '\0';
        h += static_cast<char>(i < 4 ? 48 : 0);
        put16(h, 0, true);
        // The loop covers the whole sample, so a note sounds on until the next one. The 27 empty
        // slots get a loop length of 1 word, the usual mark for no loop.
        put16(h, i < 4 ? words : 1, true);
        s += h;
    }
    // One position is played; the 128 zero bytes of the order table all point to pattern 0.
    s += static_cast<char>(1);
    s += static_cast<char>(127);
    s += std::string(128, '\0');
    s += "M.K.";
    const int periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
    for (int row = 0; row < 64; ++row)
        for (int ch = 0; ch < 4; ++ch) {
            const int smp = ch + 1;
            // The offset of 3 per channel keeps the voices on different notes: row 0 plays 428,
            // 320, 226 and 381.
            const int period = periods[(row + 3 * ch) % 8];
            // A cell is four bytes, with the sample number split between the first and third. The
            // first cell (sample 1, period 428 = 0x1AC, effect F with 3) is 01 AC 1F 03, which
            // sets the speed to 3 ticks a row.
            s += static_cast<char>((smp & 0xF0) | (period >> 8));
            s += static_cast<char>(period & 0xFF);
            s += static_cast<char>(((smp & 0x0F) << 4) | (row == 0 && ch == 0 ? 0xF : 0));
            s += static_cast<char>(row == 0 && ch == 0 ? 3 : 0);
        }
    // Sample i holds i + 1 whole cycles, so its loop joins without a step; a peak of 90 fits a
    // signed byte.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < words * 2; ++k)
            s += static_cast<char>(std::lround(90 * std::sin(2 * M_PI * (i + 1) * k / (words * 2.0))));
    return s;
}

// Runs the mixer over the given seconds of audio; CPU seconds spent.
double mix_cost(double seconds, int rate)
{
    std::vector<int16_t> buf(512 * 2);
    // Rounded to whole blocks of 512 frames: 30 s at 44100 Hz is 2584 blocks.
    const long blocks = std::lround(seconds * rate / 512);
    const double t0 = thread_seconds();
    for (long b = 0; b < blocks; ++b) sound::mix(buf.data(), 512);
    return thread_seconds() - t0;
}

// For 0.3 s of CPU over 30 s of audio this prints 10.00 ms and 1.00 %.
void report(const char* what, double cpu, double seconds)
{
    std::printf("%-34s %8.2f ms CPU per second of audio  (%5.2f %% of one core)\n", what, 1000 * cpu / seconds,
                100 * cpu / seconds);
}

} // namespace

int main(int argc, char** argv)
{
    std::string midi_file, mod_file, wav_out;
    double seconds = 30;
    // Options are read in pairs; a last option without a value is ignored, and an unknown one is
    // skipped along with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--midi"))
            midi_file = argv[i + 1];
        else if (!std::strcmp(argv[i], "--mod"))
            mod_file = argv[i + 1];
        else if (!std::strcmp(argv[i], "--wav"))
            wav_out = argv[i + 1];
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atof(argv[i + 1]);
    }
    // The process id keeps the files of runs made at the same time apart.
    const auto dir = std::filesystem::temp_directory_path() / ("bench_sound_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    if (midi_file.empty()) {
        midi_file = (dir / "busy.mid").string();
        write(midi_file, busy_tune());
    }
    if (mod_file.empty()) {
        mod_file = (dir / "busy.mod").string();
        write(mod_file, busy_piece());
    }
    const std::string fx_file = (dir / "fx.wav").string();
    write(fx_file, effect_file(660));

    headless::reset();
    // Off while costs are measured, as mix_cost calls the mixer itself; the --wav part turns it
    // on.
    headless::set_audio_render(false);
    SBSetUp();
    GoVarmint();
    const int rate = headless::audio_rate();
    char err[90] = "";
    uint32_t fx_len = 0;
    uint8_t* fx = LoadWave(fx_file.c_str(), &fx_len);
    const double t_load = thread_seconds();
    midi* tune = LoadMidi(midi_file.c_str(), err);
    const double midi_load = thread_seconds() - t_load;
    // A file that fails to load is reported, and its measurement and its share of the --wav mix
    // are left out.
    if (!tune) std::printf("MIDI %s: %s\n", midi_file.c_str(), err);
    modpiece* piece = LoadMod(mod_file.c_str(), err);
    if (!piece) std::printf("MOD %s: %s\n", mod_file.c_str(), err);
    const int frames = sound::detail::buffer_frames(rate);
    std::printf("output %d Hz, %d-frame buffers (%.1f ms); %.0f s of audio each\n", rate, frames,
                1000.0 * frames / rate, seconds);
    std::printf("%-34s %8.1f ms (soundfont included)\n", "loading the MIDI tune", 1000 * midi_load);

    report("mixer, nothing playing", mix_cost(seconds, rate), seconds);

    // Eight effects at once, each started again as it ends.
    {
        // An effect lasts 0.4 s, so a start every 0.05 s keeps eight sounding once the first 0.4 s
        // have passed. PlaySound itself is outside the timed part.
        const double every = 0.4 / 8;
        double cpu = 0;
        for (double t = 0; t < seconds; t += every) {
            PlaySound(fx, fx_len, v_plain);
            cpu += mix_cost(every, rate);
        }
        report("effects, 8 voices", cpu, seconds);
    }
    // The loop ends with effects still unfinished, so the kit is set up again before the tune,
    // which is to be measured alone.
    DropDeadVarmint();
    SBSetUp();
    GoVarmint();
    if (tune) {
        tune->repeat = -1;
        // These globals choose what v_play starts and how; the --wav part plays again with the
        // values left here.
        midi_data = tune;
        midi_usertempo = 120;
        midi_volume = 20;
        MidiCommand(v_play);
        report("MIDI (FluidSynth)", mix_cost(seconds, rate), seconds);
        MidiCommand(v_stop);
    }
    if (piece) {
        piece->repeatmusic = -1;
        mod_data = piece;
        mod_volume = 7;
        ModCommand(v_play);
        report("MOD (libopenmpt)", mix_cost(seconds, rate), seconds);
        ModCommand(v_stop);
    }

    if (!wav_out.empty()) {
        // Through the headless output on the virtual clock: 4 s of MIDI,
        // 4 s of MOD, then an effect every 250 ms for 2 s.
        headless::clear_audio_capture();
        headless::set_audio_render(true);
        if (tune) {
            MidiCommand(v_play);
            dos::delay(4000);
            MidiCommand(v_stop);
        }
        if (piece) {
            ModCommand(v_play);
            dos::delay(4000);
            ModCommand(v_stop);
        }
        // At 250 ms apart, each 0.4 s effect overlaps the next by 150 ms.
        for (int i = 0; i < 8; ++i) {
            PlaySound(fx, fx_len, v_plain);
            dos::delay(250);
        }
        write(wav_out, wave_file(rate, headless::audio_capture()));
        // The capture holds two samples per frame, hence the division by 2 before the rate.
        std::printf("wrote %s (%.1f s)\n", wav_out.c_str(), headless::audio_capture().size() / 2.0 / rate);
    }
    sound::shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
