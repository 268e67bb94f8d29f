// Small sound files written by the tests themselves, and measurements of
// what the headless output captured.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "backend/headless/headless.h"
#include "platform/sound/sound.h"
#include "tests/support/program_runner.h"

namespace soundtest {

inline void put16le(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32le(std::string& s, uint32_t v)
{
    put16le(s, v & 0xFFFF);
    put16le(s, v >> 16);
}
inline void put16be(std::string& s, unsigned v)
{
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}
inline void put32be(std::string& s, uint32_t v)
{
    put16be(s, v >> 16);
    put16be(s, v & 0xFFFF);
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A PCM WAVE; samples are interleaved for the channel count, 8-bit ones
// given as 0..255.
inline std::string wav_bytes(int rate, int channels, int bits, const std::vector<int>& samples)
{
    std::string data;
    for (int v : samples) {
        if (bits == 8)
            data += static_cast<char>(v & 0xFF);
        else
            put16le(data, static_cast<unsigned>(v) & 0xFFFF);
    }
    std::string s = "RIFF";
    put32le(s, static_cast<uint32_t>(36 + data.size()));
    s += "WAVEfmt ";
    put32le(s, 16);
    put16le(s, 1);
    put16le(s, channels);
    put32le(s, rate);
    put32le(s, rate * channels * bits / 8);
    put16le(s, channels * bits / 8);
    put16le(s, bits);
    s += "data";
    put32le(s, static_cast<uint32_t>(data.size()));
    return s + data;
}

// A 16-bit mono sine of the given frequency, length and peak.
inline std::string sine_wav(int rate, double hz, double seconds, int peak = 16000)
{
    std::vector<int> v;
    const int n = static_cast<int>(rate * seconds);
    for (int i = 0; i < n; ++i) v.push_back(static_cast<int>(std::lround(peak * std::sin(2 * M_PI * hz * i / rate))));
    return wav_bytes(rate, 1, 16, v);
}

// Noise with a fixed seed, as a PCM WAVE of the given layout: the same file
// every time, with no floating-point maths in its making.
inline std::string noise_wav(int rate, int channels, int bits, size_t frames, uint32_t seed = 1)
{
    std::vector<int> v;
    for (size_t i = 0; i < frames * channels; ++i) {
        seed = seed * 1664525u + 1013904223u;
        v.push_back(bits == 8 ? static_cast<int>(seed >> 24) : static_cast<int16_t>(seed >> 16));
    }
    return wav_bytes(rate, channels, bits, v);
}

// ---- Standard MIDI files -----------------------------------------------------
inline void put_varlen(std::string& s, uint32_t v)
{
    char buf[5];
    int n = 0;
    buf[n++] = static_cast<char>(v & 0x7F);
    while (v >>= 7) buf[n++] = static_cast<char>(0x80 | (v & 0x7F));
    while (n) s += buf[--n];
}

inline std::string smf_track(const std::string& events)
{
    std::string s = "MTrk";
    put32be(s, static_cast<uint32_t>(events.size()));
    return s + events;
}

inline std::string smf(int format, const std::vector<std::string>& tracks, int division = 480)
{
    std::string s = "MThd";
    put32be(s, 6);
    put16be(s, format);
    put16be(s, static_cast<unsigned>(tracks.size()));
    put16be(s, division);
    for (const auto& t : tracks) s += smf_track(t);
    return s;
}

// One track's bytes: a delta time then the event bytes.
inline std::string ev(uint32_t delta, std::initializer_list<int> bytes)
{
    std::string s;
    put_varlen(s, delta);
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}
inline std::string tempo(uint32_t delta, uint32_t us_per_quarter)
{
    return ev(delta, {0xFF, 0x51, 0x03, static_cast<int>(us_per_quarter >> 16),
                      static_cast<int>((us_per_quarter >> 8) & 0xFF), static_cast<int>(us_per_quarter & 0xFF)});
}
inline std::string end_of_track(uint32_t delta) { return ev(delta, {0xFF, 0x2F, 0x00}); }

// One wood-block hit at the start of each one-second bar (120 beats a
// minute, 480 ticks a beat), the tune ending after the bar.
inline std::string click_tune()
{
    return smf(0, {tempo(0, 500000) + ev(0, {0x99, 76, 120}) + ev(120, {0x89, 76, 0}) + end_of_track(840)});
}

// Tunes that ask the sequencer for much more than music does, n note-ons
// each (three bytes a note: about 3 MB for a million).
// All on one tick, the tune going round every millisecond; with another
// status (B0h: controllers), n of those instead.
inline std::string one_tick_tune(size_t n, int status = 0x90)
{
    std::string t = tempo(0, 480) + ev(0, {status, 60, 100}); // 480 ticks a quarter: 1 us a tick
    for (size_t i = 1; i < n; ++i) t += ev(0, {static_cast<int>(i % 128), 100});
    return smf(0, {t + end_of_track(1000)});
}
// A nanosecond apart.
inline std::string nanosecond_tune(size_t n)
{
    std::string t = tempo(0, 1) + ev(0, {0x90, 60, 100}); // 1 us a quarter of 1000 ticks: 1 ns a tick
    for (size_t i = 1; i < n; ++i) t += ev(1, {static_cast<int>(i % 128), 100});
    return smf(0, {t + end_of_track(0)}, 1000);
}

// ---- ProTracker MOD ----------------------------------------------------------
struct ModNote {
    int row, channel, sample, period, effect, param;
};

// A 4-channel M.K. file with one pattern and one looped square-wave sample.
// speed 1 at tempo 125: the 64 rows last 1.28 s.
inline std::string mod_bytes(const std::vector<ModNote>& notes)
{
    std::string s(20, '\0');
    s.replace(0, 8, "testsong");
    const int sample_words = 32;
    for (int i = 0; i < 31; ++i) {
        std::string h(22, '\0');
        if (i == 0) {
            h.replace(0, 6, "square");
            put16be(h, sample_words);   // length in words
            h += '\0';                  // finetune
            h += static_cast<char>(64); // volume
            put16be(h, 0);              // loop start
            put16be(h, sample_words);   // loop length
        } else {
            put16be(h, 0);
            h += '\0';
            h += '\0';
            put16be(h, 0);
            put16be(h, 1);
        }
        s += h;
    }
    s += static_cast<char>(1); // song length
    s += static_cast<char>(127);
    s += std::string(128, '\0'); // order: pattern 0
    s += "M.K.";
    std::string pattern(64 * 4 * 4, '\0');
    for (const ModNote& n : notes) {
        char* c = &pattern[(n.row * 4 + n.channel) * 4];
        c[0] = static_cast<char>((n.sample & 0xF0) | (n.period >> 8));
        c[1] = static_cast<char>(n.period & 0xFF);
        c[2] = static_cast<char>(((n.sample & 0x0F) << 4) | n.effect);
        c[3] = static_cast<char>(n.param);
    }
    s += pattern;
    for (int i = 0; i < sample_words * 2; ++i) s += static_cast<char>(i < sample_words ? 100 : -100);
    return s;
}

// A note held over the whole pattern at the period (428 is C-2, 214 C-3),
// on a left and a right channel, at a volume of 0..64.
inline std::string held_note_mod(int period, int volume = 64)
{
    return mod_bytes({{0, 0, 1, period, 0xC, volume}, {0, 1, 1, period, 0xC, volume}, {0, 2, 0, 0, 0xF, 1}});
}

// ---- Measuring what was heard --------------------------------------------------
// Captured audio: interleaved stereo frames.
struct Heard {
    const std::vector<int16_t>& s;
    size_t frames() const { return s.size() / 2; }
    double rms(size_t from, size_t to) const
    {
        to = std::min(to, frames());
        if (from >= to) return 0;
        double sum = 0;
        for (size_t i = 2 * from; i < 2 * to; ++i) sum += static_cast<double>(s[i]) * s[i];
        return std::sqrt(sum / (2.0 * (to - from)));
    }
    int peak(size_t from, size_t to) const
    {
        int p = 0;
        to = std::min(to, frames());
        for (size_t i = 2 * from; i < 2 * to; ++i) p = std::max(p, std::abs(static_cast<int>(s[i])));
        return p;
    }
    // First frame at or after from with a sample other than zero, or frames().
    size_t first_sound(size_t from = 0) const
    {
        for (size_t f = from; f < frames(); ++f)
            if (s[2 * f] || s[2 * f + 1]) return f;
        return frames();
    }
    // The longest run of all-zero frames between from and to.
    size_t longest_silence(size_t from, size_t to) const
    {
        size_t best = 0, run = 0;
        to = std::min(to, frames());
        for (size_t f = from; f < to; ++f) {
            run = (s[2 * f] == 0 && s[2 * f + 1] == 0) ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best;
    }
    // Upward crossings of zero by the left channel, per second.
    double crossings_per_second(size_t from, size_t to, int rate) const
    {
        to = std::min(to, frames());
        int n = 0;
        for (size_t f = from + 1; f < to; ++f)
            if (s[2 * (f - 1)] < 0 && s[2 * f] >= 0) ++n;
        return to > from ? n * static_cast<double>(rate) / (to - from) : 0;
    }
    // Frames where the sound starts after a quiet stretch: the first sample
    // reaching hi, in a 5 ms window whose level reaches hi after at least
    // 100 ms of windows under lo.
    std::vector<size_t> onsets(int rate, double hi, double lo) const
    {
        const size_t win = static_cast<size_t>(rate) / 200;
        const size_t armed_after = static_cast<size_t>(rate) / 10;
        std::vector<size_t> found;
        size_t quiet = armed_after; // the start counts as quiet
        for (size_t f = 0; f + win <= frames(); f += win) {
            const double level = rms(f, f + win);
            if (level >= hi && quiet >= armed_after) {
                size_t first = f >= win ? f - win : 0;
                while (std::abs(s[2 * first]) < hi && std::abs(s[2 * first + 1]) < hi) ++first;
                found.push_back(first);
                quiet = 0;
            } else if (level < lo) {
                quiet += win;
            } else if (level >= hi) {
                quiet = 0;
            }
        }
        return found;
    }
};

// Writes captured frames as a 16-bit stereo WAVE (to check them with sox).
inline void save_wav(const std::filesystem::path& path, const std::vector<int16_t>& s, int rate)
{
    std::vector<int> v(s.begin(), s.end());
    write_file(path, wav_bytes(rate, 2, 16, v));
}

// good with the bytes at offset at replaced by with: a damaged file.
inline std::string patched(const std::string& good, size_t at, const std::string& with)
{
    std::string s = good;
    s.replace(at, with.size(), with);
    return s;
}

// A test of the sound kit: a fresh headless output and a folder for the
// test's files; the kit is shut down afterwards.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        qlxtest::reset_platform();
        dir = qlxtest::make_temp_dir("sound");
    }
    void TearDown() override
    {
        sound::shutdown();
        headless::reset();
    }
    // Writes a file of the test's folder; its path.
    std::string put(const std::string& name, const std::string& content)
    {
        const auto path = dir / name;
        write_file(path, content);
        return path.string();
    }
    std::filesystem::path dir;
};

// A test of the music players: the output set up and started, tunes and
// pieces loaded from the test's folder, the soundfont search put back
// afterwards.
class MusicTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        ASSERT_NE(SBSetUp(), 0);
        GoVarmint();
    }
    void TearDown() override
    {
        KitTest::TearDown();
        sound::set_soundfont_paths(sound::standard_soundfont_paths());
    }
    midi* tune(const std::string& content)
    {
        char err[90];
        midi* m = LoadMidi(put("m" + std::to_string(++n) + ".mus", content).c_str(), err);
        EXPECT_NE(m, nullptr) << err;
        return m;
    }
    modpiece* piece(const std::string& content)
    {
        char err[90];
        modpiece* p = LoadMod(put("m" + std::to_string(++n) + ".mus", content).c_str(), err);
        EXPECT_NE(p, nullptr) << err;
        return p;
    }
    static bool have_soundfont()
    {
        for (const auto& p : sound::standard_soundfont_paths()) {
            struct stat st;
            if (::stat(p.c_str(), &st) == 0) return true;
        }
        return false;
    }
    int n = 0;
};

#define NEED_SOUNDFONT()                                                                                               \
    do {                                                                                                               \
        if (!have_soundfont()) GTEST_SKIP() << "no General MIDI soundfont installed";                                  \
    } while (0)

} // namespace soundtest
