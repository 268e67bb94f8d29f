// The game's mix, as the sound kit renders it offline through the headless
// backend: the tune at the game's volume 20 and tempo 120, and each effect
// as PlaySound plays it. Loudness in LUFS over 400 ms windows (BS.1770).
#include <gtest/gtest.h>

#include <cstdio>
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

// One whole pass of the game's tune as the game plays it.
std::vector<int16_t> tune_as_played()
{
    const auto bytes = assets::bytes_of("m1.mus");
    sound::detail::MidiTune tune;
    std::string why;
    EXPECT_TRUE(sound::detail::parse_smf(bytes.data(), bytes.size(), tune, why)) << why;
    char err[90] = {};
    midi* m = LoadMidi((assets::DATA / "m1.mus").c_str(), err);
    EXPECT_NE(m, nullptr) << err;
    headless::clear_audio_capture();
    midi_data = m;
    midi_usertempo = 120;
    midi_volume = 20;
    MidiCommand(v_play);
    dos::delay(static_cast<unsigned>(tune.length / 1.2 * 1000));
    MidiCommand(v_stop);
    std::vector<int16_t> s = headless::audio_capture();
    headless::clear_audio_capture();
    return s;
}

// An effect as PlaySound plays it, alone.
std::vector<int16_t> effect_as_played(const std::string& name)
{
    uint32_t len = 0;
    const uint8_t* w = LoadWave((assets::DATA / name).c_str(), &len);
    EXPECT_NE(w, nullptr) << name;
    headless::clear_audio_capture();
    PlaySound(w, len, v_plain);
    dos::delay(len / 4 * 1000 / static_cast<unsigned>(headless::audio_rate()) + 450);
    std::vector<int16_t> s = headless::audio_capture();
    headless::clear_audio_capture();
    return s;
}

// The peak of a WAVE file's 16-bit samples, in dBFS.
double file_peak(const std::string& name)
{
    const auto b = assets::bytes_of(name);
    if (b.size() < 44) return 0;
    return loudness::peak_dbfs(reinterpret_cast<const int16_t*>(b.data() + 44), (b.size() - 44) / 2);
}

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

    // Each effect's loudest 400 ms against the music's integrated loudness,
    // and its file's peak.
    // The music was at -20.5 LUFS (peak -8.7 dBFS) when the mix was set.
    const struct {
        const char* file;
        double over_music; // LU, as measured when the mix was set
        double at_most;    // LU
    } table[] = {
        {"click.dat", -4.0, 6},   {"whee.dat", +4.0, 6},    {"bomb.dat", +5.2, 8},
        {"crushit.dat", +4.1, 6}, {"crushed.dat", +2.3, 6}, {"youlost.dat", +4.0, 6},
    };
    double whee = 0, bomb = 0;
    for (const auto& e : table) {
        SCOPED_TRACE(e.file);
        const auto s = effect_as_played(e.file);
        const loudness::Meter em(s, rate);
        const double loud = em.max_momentary() - level;
        const double peak = file_peak(e.file);
        std::printf("%-12s  %+6.1f LU over the music, file peak %5.1f dBFS\n", e.file, loud, peak);
        EXPECT_NEAR(loud, e.over_music, 1.0) << "the table no longer holds";
        EXPECT_LE(loud, e.at_most);
        EXPECT_LE(peak, -3.0);
        if (std::string(e.file) == "whee.dat") whee = loud;
        if (std::string(e.file) == "bomb.dat") bomb = loud;
    }
    EXPECT_GE(bomb, whee) << "the bomb is no weaker than the word chime";
}

// The loudest 10 ms of a sound (K-weighted, stepped by 1 ms) and how long
// after its first sound (above -50 dBFS) it comes.
struct Bang {
    double level, after_ms, level_300ms_on;
};
Bang bang_of(const std::vector<int16_t>& s, int rate)
{
    const loudness::Meter m(s, rate);
    size_t onset = 0;
    while (onset < m.frames() && std::abs(s[2 * onset]) < 104) ++onset;
    const size_t win = m.at(0.010), ms = m.at(0.001);
    size_t loudest = onset;
    double top = -200;
    for (size_t f = onset; f + win <= m.frames(); f += ms) {
        const double l = m.lufs(f, f + win);
        if (l > top) {
            top = l;
            loudest = f;
        }
    }
    return {top, double(loudest - onset) * 1000.0 / rate, m.lufs(onset + m.at(0.3), onset + m.at(0.3) + win)};
}

// The bomb's attack, on its K-weighted level over 10 ms windows: it is at
// its loudest within 15 ms of its first sound, that bang stands at least
// 6 dB over what still sounds 300 ms later, and at least 3 dB over the
// loudest 10 ms of the word chime.
TEST_F(Mix, TheBombStartsWithABang)
{
    const int rate = headless::audio_rate();
    const Bang bomb = bang_of(effect_as_played("bomb.dat"), rate);
    const Bang whee = bang_of(effect_as_played("whee.dat"), rate);
    std::printf("bomb.dat: loudest 10 ms %.0f ms after its onset, %.1f dB over its level 300 ms on, %.1f dB over the "
                "chime's loudest 10 ms\n",
                bomb.after_ms, bomb.level - bomb.level_300ms_on, bomb.level - whee.level);
    EXPECT_LE(bomb.after_ms, 15.0);
    EXPECT_GE(bomb.level - bomb.level_300ms_on, 6.0);
    EXPECT_GE(bomb.level - whee.level, 3.0);
}

} // namespace
