// The generated word lists, default files, effects and music, read back
// from the build's data folder and loaded through the sound kit.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/sound/smf.h"
#include "platform/sound/sound.h"

namespace {

// Reads the built data files back as raw bytes, checks their layout at fixed offsets, then hands
// the sound files to the game's own loaders by path. The tests get their bytes from bytes_of,
// which gives an empty vector when a file can't be opened, so a size or existence check has to
// stop the test before anything is indexed. The word test keeps one set across its 26 files, so
// repeats are found between files as well as within one. The modules are also rendered in full
// through libopenmpt to measure their loudness.
const std::filesystem::path DATA = QLX_DATA_DIR;

std::vector<uint8_t> bytes_of(const std::string& name)
{
    std::ifstream f(DATA / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

uint32_t le32(const uint8_t* p)
{
    // Each byte is widened before its shift, since a plain uint8_t would promote to int and a top
    // byte of 0x80 or more would reach the sign bit. The bytes 2A 01 00 00 give 0x12A, or 298. The
    // caller must have checked that four bytes are there.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

TEST(AssetsDictionary, FilesFollowTheFormat)
{
    std::set<std::string> all;
    size_t total = 0;
    for (int n = 1; n <= 26; ++n) {
        const std::string name = "d" + std::to_string(n) + ".dat";
        const auto b = bytes_of(name);
        // A missing file reads as empty, and an empty list passes the format checks below, so
        // existence needs its own assertion.
        ASSERT_TRUE(std::filesystem::exists(DATA / name)) << name;
        const std::string text(b.begin(), b.end());
        // The word loop relies on this newline: without it, find would return npos, end + 1 would
        // wrap to 0 and the file would be read from the start again.
        ASSERT_TRUE(text.empty() || text.back() == '\n') << name;
        size_t count = 0;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            const std::string w = text.substr(at, end - at);
            at = end + 1;
            ++count;
            ASSERT_TRUE(w.size() == 3 || w.size() == 4) << name << ": \"" << w << "\"";
            for (char c : w) ASSERT_TRUE(c >= 'a' && c <= 'z') << name << ": \"" << w << "\"";
            // The file number fixes the first letter: for d3.dat, 'a' + 3 - 1 is 'c'.
            EXPECT_EQ(w[0], 'a' + n - 1) << name << ": " << w;
            EXPECT_TRUE(all.insert(w).second) << name << ": " << w << " twice";
        }
        EXPECT_LE(count, 350u) << name;
        total += count;
    }
    // Enough common words to play with, taken from the common lists first.
    EXPECT_GT(total, 2000u);
    for (const char* w : {"cat", "dog", "word", "quiz", "zoo", "the"}) EXPECT_TRUE(all.count(w)) << w;
    for (const char* w : {"etc", "mph"}) EXPECT_FALSE(all.count(w)) << w; // abbreviations
}

TEST(AssetsDefaults, SettingsAndHighScores)
{
    const auto cfg = bytes_of("quillax.cfg");
    EXPECT_EQ(std::string(cfg.begin(), cfg.end()), "0 0 1\r\n");

    const auto high = bytes_of("high.dat");
    // The table is stored by column: ten 11-byte names, ten 4-byte scores from 110, ten 2-byte
    // word counts from 150 and ten 2-byte levels from 170, so 110 + 40 + 20 + 20 = 190.
    ASSERT_EQ(high.size(), 190u);
    // The largest value lets the first entry pass the strict comparison below, which also rejects
    // equal neighbouring scores.
    uint32_t last = UINT32_MAX;
    for (int i = 0; i < 10; ++i) {
        const char* name = reinterpret_cast<const char*>(&high[size_t(11 * i)]);
        // Bounded by the field, so a name without a terminator counts as 11 and fails the length
        // check instead of running into the next name.
        const size_t len = strnlen(name, 11);
        EXPECT_GE(len, 1u) << "entry " << i;
        EXPECT_LE(len, 9u) << "entry " << i; // as the name entry would have let them type it
        for (size_t k = 0; k < len; ++k) EXPECT_TRUE(name[k] >= 'A' && name[k] <= 'Z') << "entry " << i;
        const uint32_t score = le32(&high[size_t(110 + 4 * i)]);
        const int16_t words = int16_t(le16(&high[size_t(150 + 2 * i)]));
        const int16_t level = int16_t(le16(&high[size_t(170 + 2 * i)]));
        EXPECT_GT(score, 0u);
        EXPECT_LT(score, last) << "entry " << i;
        EXPECT_LT(score, 100000u); // modest: something a new player can beat
        EXPECT_GE(words, 0);
        EXPECT_EQ(level, words / 10) << "every tenth word raises the level";
        last = score;
    }
}

// A wave file and the inclusive limits of its playing time in seconds.
struct Wav {
    const char* name;
    double min_s, max_s;
};

TEST(AssetsSound, EffectsAreWavesThatTheKitLoads)
{
    const Wav waves[] = {{"click.dat", 0.01, 0.2},  {"bomb.dat", 0.8, 2.5}, {"crushit.dat", 0.3, 1.0},
                         {"crushed.dat", 0.2, 1.0}, {"whee.dat", 0.2, 1.0}, {"youlost.dat", 1.0, 4.0}};
    for (const Wav& w : waves) {
        const auto b = bytes_of(w.name);
        // The offsets below assume a 16-byte fmt chunk directly followed by the data chunk, whose
        // samples then start at byte 44.
        ASSERT_GE(b.size(), 44u) << w.name;
        EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0) << w.name;
        EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0) << w.name;
        EXPECT_EQ(le16(&b[20]), 1) << w.name; // PCM
        // The RIFF size field leaves out its own four bytes and the four of the tag before it.
        EXPECT_EQ(le32(&b[4]) + 8, b.size()) << w.name;
        const uint32_t rate = le32(&b[24]), per_second = le32(&b[28]);
        const uint32_t data = le32(&b[40]);
        // Bytes over bytes per second needs neither channel count nor sample width: 11025 bytes at
        // 22050 a second last 0.5 s.
        const double seconds = double(data) / double(per_second);
        EXPECT_GE(seconds, w.min_s) << w.name;
        EXPECT_LE(seconds, w.max_s) << w.name;
        EXPECT_GT(rate, 8000u);
        // Not silent; how loud each one plays is the mix's test.
        int peak = 0;
        // Widening to int before abs lets -32768 become 32768, and the i + 1 bound skips an odd
        // last byte.
        for (size_t i = 44; i + 1 < b.size(); i += 2) peak = std::max(peak, std::abs(int(int16_t(le16(&b[i])))));
        EXPECT_GT(peak, 3277) << w.name; // -20 dBFS

        uint32_t len = 0;
        const std::string path = (DATA / w.name).string();
        EXPECT_NE(LoadWave(path.c_str(), &len), nullptr) << w.name;
        EXPECT_GT(len, 0u) << w.name;
    }
}

TEST(AssetsSound, TheTuneIsACanonThatLoops)
{
    const auto b = bytes_of("m1.mus");
    sound::detail::MidiTune tune;
    std::string why;
    ASSERT_TRUE(sound::detail::parse_smf(b.data(), b.size(), tune, why)) << why;
    // One to two minutes at the game's 120 per cent.
    EXPECT_GE(tune.length / 1.2, 60.0);
    // Faster play divides the time, so the written length must lie between 72 and 144 seconds.
    EXPECT_LE(tune.length / 1.2, 120.0);
    // Three voices (channels 0 to 2) that enter one after another at equal
    // distances, and every note ended by the end, so the loop is clean.
    double first[3] = {-1, -1, -1};
    // A count, not a flag, so two overlapping notes of one pitch need two ends; surplus ends leave
    // it negative.
    int held[16][128] = {};
    double last_off = 0;
    for (const auto& e : tune.events) {
        const int kind = e.status & 0xF0, ch = e.status & 0x0F;
        // By MIDI convention a note-on with velocity 0 is a note-off, so it is counted in the
        // other branch.
        if (kind == 0x90 && e.data2 > 0) {
            if (ch < 3 && first[ch] < 0) first[ch] = e.time;
            ++held[ch][e.data1];
        } else if (kind == 0x80 || (kind == 0x90 && e.data2 == 0)) {
            --held[ch][e.data1];
            last_off = std::max(last_off, e.time);
        }
    }
    // Strictly above zero rules out both a voice that never enters, still at -1, and one that
    // starts with the tune.
    ASSERT_GT(first[0], 0.0) << "the ground plays alone first";
    EXPECT_GT(first[1], first[0]);
    // Entries at 8, 16 and 24 seconds would pass, both gaps being 8.
    EXPECT_NEAR(first[2] - first[1], first[1] - first[0], 1e-6);
    for (auto& ch : held)
        for (int n : ch) EXPECT_EQ(n, 0);
    EXPECT_NEAR(last_off, tune.length, 0.5);

    char err[90] = {};
    const std::string path = (DATA / "m1.mus").string();
    EXPECT_NE(LoadMidi(path.c_str(), err), nullptr) << err;
}

TEST(AssetsSound, ModulesHaveTheirLengthsAndDoNotClip)
{
    const struct {
        const char* name;
        double min_s, max_s;
    } mods[] = {{"qlxmus.mus", 40, 50}, {"qlxmus2.mus", 170, 200}, {"qlxmus3.mus", 4, 6}};
    for (const auto& m : mods) {
        const auto b = bytes_of(m.name);
        // The four-byte format tag sits at 1080, after the title, 31 sample headers and the order
        // table, so pattern data must follow byte 1084.
        ASSERT_GT(b.size(), 1084u) << m.name;
        EXPECT_EQ(std::memcmp(b.data() + 1080, "M.K.", 4), 0) << m.name;
        openmpt::module mod(b);
        EXPECT_EQ(mod.get_num_channels(), 4) << m.name;
        EXPECT_GE(mod.get_duration_seconds(), m.min_s) << m.name;
        EXPECT_LE(mod.get_duration_seconds(), m.max_s) << m.name;
        std::vector<float> buf(2 * 4096);
        float peak = 0;
        double energy = 0;
        size_t frames = 0;
        // The library doesn't repeat a song unless told to, so it returns 0 frames at the end and
        // the loop finishes.
        for (;;) {
            const size_t n = mod.read_interleaved_stereo(22050, 4096, buf.data());
            if (n == 0) break;
            // n counts frames, each holding a left and a right sample.
            for (size_t i = 0; i < 2 * n; ++i) {
                peak = std::max(peak, std::abs(buf[i]));
                energy += double(buf[i]) * double(buf[i]);
            }
            frames += n;
        }
        // Float output is not clamped to 1.0, so an overshoot shows up in the peak.
        EXPECT_LT(peak, 0.99f) << m.name;
        // The root mean square over both channels, which a single loud click can't lift much.
        EXPECT_GT(std::sqrt(energy / double(2 * frames)), 0.03) << m.name << " is too quiet";

        char err[90] = {};
        const std::string path = (DATA / m.name).string();
        EXPECT_NE(LoadMod(path.c_str(), err), nullptr) << m.name << ": " << err;
    }
}

} // namespace
