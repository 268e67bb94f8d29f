// The launcher's music against its screens, on the virtual clock with the
// shipped data: the introduction's piece carries its screens to the
// hand-over, its last chord fading out just before the screens start the
// menu piece; the menu piece then starts from its beginning, once, and
// lasts about three minutes; the fanfare before a game is over within the
// fade-out and the pause that follow "1".
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <cmath>
#include <cstdio>
#include <vector>

#include "backend/headless/headless.h"
#include "launcher/launcher.h"
#include "launcher/qlxintro.h"
#include "platform/gfx/gfx.h"
#include "tests/support/program_runner.h"
#include "tests/unit/assets_files.h"
#include "tests/unit/assets_loudness.h"

namespace {

qlxtest::RunOptions launcher_on_shipped_data(const char* arg)
{
    qlxtest::RunOptions o;
    o.args = {arg};
    o.seed_dir = QLX_DATA_DIR;
    o.link_seed = true;
    o.copy_anyway = {"quillax.cfg"};
    return o;
}

uint64_t captions_took_ms = 0;

int democredits_main(int, char**)
{
    res640();
    const uint64_t start = headless::now_ms();
    qlx::intro::democredits();
    captions_took_ms = headless::now_ms() - start;
    return 0;
}

constexpr int AUDIBLE = 33; // -60 dBFS

// Frames of interleaved stereo, from `from`, to the first one heard, or the
// end.
size_t first_heard(const std::vector<int16_t>& s, size_t from)
{
    size_t f = from;
    while (f < s.size() / 2 && std::abs(s[2 * f]) < AUDIBLE && std::abs(s[2 * f + 1]) < AUDIBLE) ++f;
    return f;
}

// The last frame heard before `to`, or from - 1 when none is.
size_t last_heard(const std::vector<int16_t>& s, size_t from, size_t to)
{
    size_t last = from - 1;
    for (size_t f = from; f < to && f < s.size() / 2; ++f)
        if (std::abs(s[2 * f]) >= AUDIBLE || std::abs(s[2 * f + 1]) >= AUDIBLE) last = f;
    return last;
}

// A piece rendered by libopenmpt alone from its beginning, as the kit plays
// it at the launcher's volume 7: interleaved 16-bit stereo.
std::vector<int16_t> piece_from_its_start(const char* name, int rate, double seconds)
{
    openmpt::module mod(assets::bytes_of(name));
    std::vector<float> buf(static_cast<size_t>(2 * rate * seconds));
    const size_t n = mod.read_interleaved_stereo(rate, buf.size() / 2, buf.data());
    std::vector<int16_t> out(2 * n);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(buf[i] * (7.0f / 16.0f) * 32768.0f, -32768.0f, 32767.0f));
    return out;
}

double duration_of(const char* name) { return openmpt::module(assets::bytes_of(name)).get_duration_seconds(); }

// The longest run of silence from..to, in seconds.
double longest_silence(const std::vector<int16_t>& s, size_t from, size_t to, int rate)
{
    size_t longest = 0, run = 0;
    for (size_t f = from; f < to && f < s.size() / 2; ++f) {
        run = (std::abs(s[2 * f]) < AUDIBLE && std::abs(s[2 * f + 1]) < AUDIBLE) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return double(longest) / rate;
}

TEST(AssetsMusic, IntroductionCarriesItsScreensToTheMenuPieceWhichStartsOnce)
{
    // How long the screens take between starting the introduction's piece
    // and starting the menu piece: the star field, the captions, the title.
    headless::reset();
    headless::set_audio_render(false);
    ASSERT_EQ(qlxtest::run_main(democredits_main, launcher_on_shipped_data("\xff")).exit_code, 0);
    const double screens = captions_took_ms / 1000.0;

    // The whole introduction with its music: a key for the closing picture,
    // Esc in the menu.
    headless::reset();
    headless::key_press(0x39, 53000);
    headless::key_press(0x01, 56000);
    const qlxtest::RunResult r = qlxtest::run_main(qlx::qlxintro_main, launcher_on_shipped_data("\xff"));
    ASSERT_EQ(r.exit_code, 3) << r.error;
    const std::vector<int16_t> heard = headless::audio_capture();
    const int rate = headless::audio_rate();
    const auto at = [&](double s) { return static_cast<size_t>(s * rate); };

    const size_t start = first_heard(heard, 0);
    ASSERT_LT(start, heard.size() / 2) << "the introduction's piece is heard";
    const size_t menu_due = start + at(screens);
    const size_t end = last_heard(heard, start, menu_due - at(0.02));
    const size_t menu = first_heard(heard, end + 1);
    const double ends = double(end - start) / rate, length = duration_of("qlxmus.mus");
    std::printf("screens %.2f s; the introduction's piece heard until %.2f s, %.2f s long in all; the menu piece "
                "heard from %.3f s\n",
                screens, ends, length, double(menu - start) / rate);

    // Its last sound just before the screens' hand-over: the music never
    // stops for more than 0.2 s from its first note to the menu piece's,
    // and it has faded out by itself rather than being cut by the restart.
    // The piece itself (silent at its end) runs on past the hand-over by
    // 10 %, so that an output clock running fast does not reach its chain
    // first.
    const double gap = double(menu - end) / rate, silence = longest_silence(heard, start, menu, rate);
    std::printf("the gap before the menu piece %.2f s, the longest silence of the introduction %.2f s\n", gap, silence);
    EXPECT_LE(gap, 0.2);
    EXPECT_LE(silence, 0.2);
    EXPECT_LE(ends, screens - 0.05);
    EXPECT_GE(length, screens * 1.10);
    // It ends by dying away, not by being cut: over its last 2.5 s, in
    // steps of 100 ms, the level falls by at least 20 dB, and never by more
    // than 10 dB from one step to the next.
    const loudness::Meter m(heard, rate);
    std::vector<double> steps;
    for (int k = 25; k > 0; --k) steps.push_back(m.lufs(end - at(0.1 * k), end - at(0.1 * (k - 1))));
    std::printf("its last 2.5 s in steps of 100 ms (LUFS):");
    for (double l : steps) std::printf(" %.0f", l);
    std::printf("\n");
    EXPECT_LE(steps.back(), steps.front() - 20.0);
    for (size_t k = 1; k < steps.size(); ++k) EXPECT_GE(steps[k], steps[k - 1] - 10.0) << "a cut " << k << " steps in";

    // The menu piece starts at the hand-over and from its beginning: what is
    // heard is the piece as libopenmpt plays it from its start.
    EXPECT_NEAR(double(menu), double(menu_due), double(at(0.05))) << "nothing between the two pieces";
    const auto expect = piece_from_its_start("qlxmus2.mus", rate, 3.0);
    const size_t first = first_heard(expect, 0);
    double err = 0, sig = 0;
    for (size_t f = 0; f < at(2.5) && 2 * (first + f) + 1 < expect.size(); ++f)
        for (int c = 0; c < 2; ++c) {
            const double a = heard[2 * (menu + f) + c], b = expect[2 * (first + f) + c];
            err += (a - b) * (a - b);
            sig += b * b;
        }
    EXPECT_LT(std::sqrt(err / sig), 0.05) << "the menu piece from its first note";
    // Long enough for a player setting the options: about three minutes.
    const double menu_length = duration_of("qlxmus2.mus");
    std::printf("the menu piece is %.1f s long\n", menu_length);
    EXPECT_GE(menu_length, 170.0);
    headless::reset();
}

TEST(AssetsMusic, FanfareHasEndedBeforeTheLauncherDoes)
{
    // "1" in the menu: the fanfare, the fade-out (2.7 s), the pause (2 s),
    // and the sound shut down.
    headless::reset();
    headless::key_press(0x02, 3000);
    const qlxtest::RunResult r = qlxtest::run_main(qlx::qlxintro_main, launcher_on_shipped_data("h"));
    ASSERT_EQ(r.exit_code, 5) << r.error;
    const std::vector<int16_t> heard = headless::audio_capture();
    const int rate = headless::audio_rate();
    const size_t start = first_heard(heard, 0);
    ASSERT_LT(start, heard.size() / 2) << "the fanfare is heard";
    const double ends = double(last_heard(heard, start, heard.size() / 2) - start) / rate;
    std::printf("the fanfare is heard for %.2f s (%.2f s long)\n", ends, duration_of("qlxmus3.mus"));
    EXPECT_LE(ends, 4.5);
    EXPECT_GE(ends, 3.0) << "a fanfare, not a blip";
    headless::reset();
}

} // namespace
