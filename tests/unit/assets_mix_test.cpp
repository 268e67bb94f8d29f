// The game's mix, as the sound kit renders it offline through the headless
// backend: the tune at the game's volume 20 and tempo 120, and each effect
// as PlaySound plays it. Loudness in LUFS over 400 ms windows (BS.1770).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "platform/dos/dos.h"
#include "platform/sound/smf.h"
#include "platform/sound/sound.h"
#include "tests/unit/assets_files.h"
#include "tests/unit/assets_loudness.h"
#include "tests/unit/sound_fixtures.h"

namespace {

class Mix : public soundtest::KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        ASSERT_NE(SBSetUp(), 0);
        GoVarmint();
    }
    static std::string path(const std::string& name) { return (assets::DATA / name).string(); }
    static std::vector<int16_t> take()
    {
        std::vector<int16_t> s = headless::audio_capture();
        headless::clear_audio_capture();
        return s;
    }
};

// The game's tune as the game plays it, for `passes` passes (the repeat
// goes round by itself), and the length of one pass in seconds of output.
std::vector<int16_t> tune_as_played(double passes = 1.0, double* pass_s = nullptr)
{
    const auto bytes = assets::bytes_of("m1.mus");
    sound::detail::MidiTune tune;
    std::string why;
    EXPECT_TRUE(sound::detail::parse_smf(bytes.data(), bytes.size(), tune, why)) << why;
    char err[90] = {};
    midi* m = LoadMidi((assets::DATA / "m1.mus").c_str(), err);
    EXPECT_NE(m, nullptr) << err;
    m->repeat = -1;
    headless::clear_audio_capture();
    midi_data = m;
    midi_usertempo = 120;
    midi_volume = 20;
    MidiCommand(v_play);
    dos::delay(static_cast<unsigned>(passes * tune.length / 1.2 * 1000));
    MidiCommand(v_stop);
    if (pass_s) *pass_s = tune.length / 1.2;
    std::vector<int16_t> s = headless::audio_capture();
    headless::clear_audio_capture();
    return s;
}

// Effects started together (each after its delay in ms), as PlaySound
// plays them, alone.
std::vector<int16_t> effects_as_played(const std::vector<std::pair<std::string, unsigned>>& list)
{
    headless::clear_audio_capture();
    unsigned at = 0, longest = 0;
    for (const auto& [name, delay_ms] : list) {
        uint32_t len = 0;
        const uint8_t* w = LoadWave((assets::DATA / name).c_str(), &len);
        EXPECT_NE(w, nullptr) << name;
        if (delay_ms > at) dos::delay(delay_ms - at);
        at = std::max(at, delay_ms);
        PlaySound(w, len, v_plain);
        longest = std::max(longest, at + len / 4 * 1000 / static_cast<unsigned>(headless::audio_rate()));
    }
    dos::delay(longest - at + 450);
    std::vector<int16_t> s = headless::audio_capture();
    headless::clear_audio_capture();
    return s;
}

std::vector<int16_t> effect_as_played(const std::string& name) { return effects_as_played({{name, 0}}); }

// The peak of a WAVE file's 16-bit samples, in dBFS.
double file_peak(const std::string& name)
{
    const auto b = assets::bytes_of(name);
    if (b.size() < 44) return 0;
    return loudness::peak_dbfs(reinterpret_cast<const int16_t*>(b.data() + 44), (b.size() - 44) / 2);
}

double peak_of(const std::vector<int16_t>& s) { return loudness::peak_dbfs(s.data(), s.size()); }

// Two levels in dBFS as if their peaks met in the same sample.
double peaks_together(double a, double b) { return 20.0 * std::log10(std::pow(10.0, a / 20) + std::pow(10.0, b / 20)); }

bool have_soundfont()
{
    for (const auto& p : sound::standard_soundfont_paths())
        if (std::filesystem::exists(p)) return true;
    return false;
}

TEST_F(Mix, EffectsSitOverTheMusicByTheirTableAndNeverNearFullScale)
{
    if (!have_soundfont()) GTEST_SKIP() << "no General MIDI soundfont installed";
    const int rate = headless::audio_rate();
    const auto music = tune_as_played();
    const loudness::Meter m(music, rate);
    const double level = m.integrated();
    const double music_peak = loudness::peak_dbfs(music.data(), music.size());
    std::printf("m1.mus        %6.1f LUFS integrated, peak %5.1f dBFS\n", level, music_peak);
    EXPECT_GT(level, -30.0) << "the music is heard";
    EXPECT_LT(music_peak, -3.0);

    EXPECT_LT(music_peak, -11.0) << "room under the effects";

    // Each effect's loudest 400 ms against the music's integrated loudness,
    // and its file's peak: never above -6 dBFS.
    // The music was at -23.5 LUFS (peak -11.7 dBFS) when the mix was set.
    const struct {
        const char* file;
        double over_music; // LU, as measured when the mix was set
    } table[] = {
        {"click.dat", +3.0},   {"whee.dat", +4.1},    {"bomb.dat", +4.7},
        {"crushit.dat", +4.1}, {"crushed.dat", +2.8}, {"youlost.dat", +4.2},
    };
    double whee = 0, bomb = 0, click = 0, others = 0;
    for (const auto& e : table) {
        SCOPED_TRACE(e.file);
        const auto s = effect_as_played(e.file);
        const loudness::Meter em(s, rate);
        const double loud = em.max_momentary() - level;
        const double peak = file_peak(e.file);
        std::printf("%-12s  %+6.1f LU over the music, file peak %5.1f dBFS\n", e.file, loud, peak);
        EXPECT_NEAR(loud, e.over_music, 1.0) << "the table no longer holds";
        EXPECT_GE(loud, 2.0) << "heard over the music";
        EXPECT_LE(loud, 6.0);
        EXPECT_LE(peak, -6.0);
        const std::string name = e.file;
        if (name == "whee.dat") whee = loud;
        if (name == "bomb.dat") bomb = loud;
        if (name == "click.dat")
            click = loud;
        else
            others += loud / 5;
    }
    EXPECT_GE(bomb, whee) << "the bomb is no weaker than the word chime";
    std::printf("the click %+.1f LU from the other effects' mean level over the music\n", click - others);
    EXPECT_LE(std::abs(click - others), 2.0);

    // The loudest moment of play: the effects that sound together (a
    // landing that makes a word: the click and the chime at once; the bomb
    // going off a few milliseconds after its click) at the instant of the
    // music's own peak, their peaks meeting in one sample.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, unsigned>> effects;
    } together[] = {
        {"click + whee", {{"click.dat", 0}, {"whee.dat", 0}}},
        {"click + bomb", {{"click.dat", 0}, {"bomb.dat", 5}}},
        {"crushit", {{"crushit.dat", 0}}},
        {"crushed", {{"crushed.dat", 0}}},
        {"youlost", {{"youlost.dat", 0}}},
    };
    for (const auto& t : together) {
        const double at_most = peaks_together(music_peak, peak_of(effects_as_played(t.effects)));
        std::printf("%-13s over the music's peak: at most %5.1f dBFS\n", t.what, at_most);
        EXPECT_LE(at_most, -3.0) << t.what;
    }
}

// The repeat turns round into the tune's beginning without a gap: the last
// voice has faded back into the ground, which goes on into the next pass.
// Across the seam the level does not drop (the two seconds after it are
// within 2 LU of the two before, and not quieter by more than 0.5), and no
// 50 ms window dips more than 3 dB under the second around it.
TEST_F(Mix, TheTuneTurnsRoundIntoItsRepeatWithoutADrop)
{
    if (!have_soundfont()) GTEST_SKIP() << "no General MIDI soundfont installed";
    const int rate = headless::audio_rate();
    double pass = 0;
    const auto music = tune_as_played(1.0 + 3.0 / 90.0, &pass);
    const loudness::Meter m(music, rate);
    const size_t seam = m.at(pass);
    ASSERT_GT(m.frames(), seam + m.at(2.5));
    const double before = m.lufs(seam - m.at(2.0), seam), after = m.lufs(seam, seam + m.at(2.0));
    double dip = 0;
    for (double t = -0.5; t <= 0.5; t += 0.01) {
        const size_t f = m.at(pass + t);
        const double around = m.lufs(f - m.at(0.5), f + m.at(0.5));
        dip = std::max(dip, around - m.lufs(f - m.at(0.025), f + m.at(0.025)));
    }
    std::printf("the seam at %.2f s: %.1f LUFS before, %.1f after, deepest 50 ms dip %.1f dB\n", pass, before, after,
                dip);
    EXPECT_LE(std::abs(before - after), 2.0);
    EXPECT_LE(before - after, 0.5) << "a drop at the seam";
    EXPECT_LE(dip, 3.0);
}

// At the seam the same channels sound on both sides: the ground alone,
// the last voice having faded to nothing by the end.
TEST(AssetsTune, TheSameVoicesSoundOnBothSidesOfTheSeam)
{
    const auto bytes = assets::bytes_of("m1.mus");
    sound::detail::MidiTune tune;
    std::string why;
    ASSERT_TRUE(sound::detail::parse_smf(bytes.data(), bytes.size(), tune, why)) << why;
    // The channels holding a note at time t with their expression (CC 11)
    // above nothing.
    auto sounding = [&](double t) {
        int held[16][128] = {};
        int expression[16];
        std::fill(std::begin(expression), std::end(expression), 127);
        for (const auto& e : tune.events) {
            if (e.time > t) break;
            const int kind = e.status & 0xF0, c = e.status & 0x0F;
            if (kind == 0x90 && e.data2 > 0) ++held[c][e.data1];
            if (kind == 0x80 || (kind == 0x90 && e.data2 == 0)) --held[c][e.data1];
            if (kind == 0xB0 && e.data1 == 11) expression[c] = e.data2;
        }
        std::set<int> ch;
        for (int c = 0; c < 16; ++c)
            for (int k = 0; k < 128; ++k)
                if (held[c][k] > 0 && expression[c] > 0) ch.insert(c);
        return ch;
    };
    const std::set<int> first = sounding(0.1), last = sounding(tune.length - 0.01);
    EXPECT_EQ(first, last);
    EXPECT_EQ(first, (std::set<int>{3, 4})) << "the ground: cello and harpsichord";
}

} // namespace
