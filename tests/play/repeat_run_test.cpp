// One test process runs many programs, one after another, so a run must
// leave nothing behind for the next: every program variable is set back
// (QLX_VAR; the test support resets them all before and after each run),
// and so is the platform. What is not shows here: a run, another, then the
// first again, which must be the same run as the first time in everything
// it shows and leaves (exit code, output, files, every presented frame)
// and in the course of every registered variable from present to present.
// When the replay parts from the first run, the first variable that
// differs, and the moment, are named.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "backend/headless/headless.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "launcher/qlxintro.h"
#include "platform/runtime.h"
#include "tests/play/random_player.h"
#include "tests/support/child_process.h"
#include "tests/support/program_runner.h"
#include "tests/support/variables.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t GAME_BOUND_MS = 30 * 60 * 1000;

// A program run as a test sets it up: its keys and clock, then its folder.
struct Scenario {
    std::function<void()> script; // after headless::reset()
    plat::ProgramMain main = nullptr;
    qlxtest::RunOptions options;
};

struct Played {
    int exit_code = -1;
    std::string out;
    std::map<std::string, std::string> files; // what the run wrote or changed
    uint64_t presents = 0, frames = 0;        // count and digest of the frames shown
    uint64_t last_screen = 0;                 // the screen as the run left it
    int16_t level = 0, events = 0;            // how far a game got
    std::vector<uint64_t> shown_at;           // when each frame was shown (virtual ms)
    std::vector<uint64_t> digests;            // the digest of the frames up to each
};

// "frame 12 (at 3456 ms)", the first in which two runs differ.
std::string first_frame_apart(const Played& a, const Played& b)
{
    size_t i = 0;
    while (i < a.digests.size() && i < b.digests.size() && a.digests[i] == b.digests[i]) ++i;
    if (i >= a.digests.size()) return "the replay shows more frames after the first run's " + std::to_string(i);
    return "the first frame that differs is frame " + std::to_string(i) + " of the first run, at " +
           std::to_string(a.shown_at[i]) + " ms";
}

// What the running program's wrappers do at its presents and at its end.
std::function<void()> at_moment;
Played ended;

void program_ended()
{
    ended.last_screen = headless::screen_hash();
    ended.level = qlx::playerlevel;
    ended.events = qlx::bonusrotation;
    if (at_moment) at_moment();
}

int game_main(int argc, char** argv)
{
    plat::at_program_end(program_ended);
    return qlx::qlxplay_main(argc, argv);
}

int launcher_main(int argc, char** argv)
{
    plat::at_program_end(program_ended);
    return qlx::qlxintro_main(argc, argv);
}

// What a run is watched for: nothing (a quick look at how far it gets),
// its frames, or its frames and variables, recorded or compared.
enum class Watch { nothing, frames, record, compare };

Played play(const Scenario& s, Watch watch = Watch::nothing, qlxtest::VariableTrace* trace = nullptr)
{
    ended = Played{};
    headless::reset();
    headless::set_audio_render(false);
    headless::set_frame_digests(watch != Watch::nothing);
    s.script();
    at_moment = nullptr;
    if (watch == Watch::record || watch == Watch::compare) {
        at_moment = [trace, watch] { watch == Watch::record ? trace->record() : trace->compare(); };
        headless::on_present([](const gfx::Screen&) {
            ended.shown_at.push_back(headless::now_ms());
            ended.digests.push_back(headless::frame_digest());
            at_moment();
        });
    }
    const qlxtest::RunResult r = qlxtest::run_main(s.main, s.options);
    headless::on_present(nullptr);
    at_moment = nullptr;

    Played run = ended;
    run.exit_code = r.exit_code;
    run.out = r.out;
    run.presents = headless::presents();
    run.frames = headless::frame_digest();
    for (const auto& entry : fs::directory_iterator(r.dir))
        if (!entry.is_symlink()) run.files[entry.path().filename().string()] = qlxtest::read_file(entry.path());
    std::error_code ec;
    fs::remove_all(r.dir, ec);
    return run;
}

// first, other, first again: the replay is the first run once more. The
// two runs, for what the caller expects of them.
std::pair<Played, Played> expect_the_same_run_after_another(const Scenario& first, const Scenario& other)
{
    qlxtest::VariableTrace trace;
    const Played a = play(first, Watch::record, &trace);
    const Played b = play(other, Watch::frames);
    EXPECT_NE(b.frames, a.frames) << "the other run is the same run: it leaves nothing to find";
    const Played again = play(first, Watch::compare, &trace);

    EXPECT_EQ(trace.difference(), "") << "a variable parts from the first run";
    EXPECT_EQ(again.exit_code, a.exit_code);
    EXPECT_EQ(again.out, a.out);
    EXPECT_EQ(again.presents, a.presents);
    EXPECT_EQ(again.frames, a.frames) << first_frame_apart(a, again);
    EXPECT_EQ(again.last_screen, a.last_screen);
    EXPECT_EQ(again.files.size(), a.files.size());
    for (const auto& [name, bytes] : a.files)
        EXPECT_TRUE(again.files.count(name) && again.files.at(name) == bytes) << name << " differs";
    return {a, b};
}

// A shipped dictionary file with forty more words of three letters, the
// initial's and any two ("baa", "bab", ...): random keys then make words
// often enough for most games to pass level 0 before the pit fills.
std::string dictionary_with_more_words(int n)
{
    std::string text = qlxtest::read_file(fs::path(QLX_DATA_DIR) / ("d" + std::to_string(n) + ".dat"));
    const std::string letters = "aeioutnsrlhdcmpbgfywkvxzjq";
    for (int k = 0; k < 40; ++k)
        text += std::string{static_cast<char>('a' + n - 1), letters[k / 26], letters[k % 26]} + "\n";
    return text;
}

// One whole game on the shipped data (with more words) and every timed
// event on, played by random keys from seed, on a day and time of its own.
Scenario game(uint32_t seed)
{
    Scenario s;
    s.script = [seed] {
        headless::set_time_limit_ms(GAME_BOUND_MS);
        headless::set_epoch_ms(headless::DEFAULT_EPOCH_MS + int64_t{seed} * 86'400'000 + 12'345'000);
        std::mt19937 rng(seed);
        random_player::script_keys(rng, false, GAME_BOUND_MS);
    };
    s.main = game_main;
    s.options.program_name = "QLXPLAY";
    s.options.args = {"p"};
    s.options.seed_dir = QLX_DATA_DIR;
    s.options.link_seed = true;
    s.options.copy_anyway = {"high.dat"};
    s.options.files = {{"quillax2.cfg", "0 0 3\r\n"}};
    for (int n = 1; n <= 26; ++n)
        s.options.files.emplace_back("d" + std::to_string(n) + ".dat", dictionary_with_more_words(n));
    return s;
}

bool went_far(const Played& p)
{
    return p.exit_code == 3 && p.level >= 1 && p.events >= 1 && p.files.count("temp.swp");
}

// The first two seeds from 1 whose games get far enough to leave much
// behind them: played to the end, past level 0 (a new pattern, other
// intervals), a timed event, the help screen. Most random games do; which
// ones depends on every detail of the timing, so they are looked for, not
// named. The search runs in a process of its own, so that
// the games compared start from a process that has run nothing.
std::vector<uint32_t> games_that_go_far()
{
    const std::optional<std::string> found = qlxtest::run_in_child(
        [] {
            std::string seeds;
            for (uint32_t seed = 1, n = 0; seed <= 300 && n < 2; ++seed)
                if (went_far(play(game(seed)))) seeds += std::to_string(seed) + (++n < 2 ? " " : "");
            return seeds;
        },
        300'000);
    std::vector<uint32_t> seeds;
    std::istringstream in(found.value_or(""));
    for (uint32_t seed = 0; in >> seed;) seeds.push_back(seed);
    return seeds;
}

TEST(RepeatRun, AGameReplayedAfterAnotherIsTheSameRun)
{
    if (!fs::exists(fs::path(QLX_DATA_DIR) / "LET3D.DAT")) GTEST_SKIP() << "no generated data";
    const std::vector<uint32_t> seeds = games_that_go_far();
    ASSERT_EQ(seeds.size(), 2u) << "no two of the first 300 random games reach level 1";
    SCOPED_TRACE("the games of seeds " + std::to_string(seeds[0]) + " and " + std::to_string(seeds[1]));
    const auto [first, other] = expect_the_same_run_after_another(game(seeds[0]), game(seeds[1]));
    EXPECT_TRUE(went_far(first) && went_far(other)) << "the games went elsewhere than in the search";
}

// The launcher on the shipped data: the introduction (interrupted after a
// caption, or watched to its end), the options menu and a way out.
Scenario launcher(bool skip_captions, const std::string& menu_keys)
{
    Scenario s;
    s.script = [skip_captions, menu_keys] {
        // A caption shows from about 7 s on, the closing picture waits for
        // a key from about 60 s on; the menu is up two seconds after it.
        if (skip_captions) headless::type_text("x", 9'000);
        headless::type_text(" ", 70'000);
        headless::type_text(menu_keys, 80'000, 500);
    };
    s.main = launcher_main;
    s.options.program_name = "QLXINTRO";
    s.options.args = {"\xff"};
    s.options.seed_dir = QLX_DATA_DIR;
    s.options.link_seed = true;
    s.options.copy_anyway = {"quillax.cfg"};
    return s;
}

TEST(RepeatRun, TheLauncherReplayedAfterAnotherRunIsTheSameRun)
{
    if (!fs::exists(fs::path(QLX_DATA_DIR) / "main.pic")) GTEST_SKIP() << "no generated data";
    // The first run watches the whole introduction, saves new settings and
    // asks for the high scores; the other skips the captions, changes the
    // play settings and starts a game.
    const Scenario watched = launcher(false, "2247S3");
    const Scenario skipped = launcher(true, "2138\x1b"
                                            "1");
    auto [first, other] = expect_the_same_run_after_another(watched, skipped);
    EXPECT_EQ(first.exit_code, 15) << first.out;
    EXPECT_EQ(first.files["quillax.cfg"], "1 1 2\r\n");
    EXPECT_TRUE(first.files.count("temp2.swp"));
    EXPECT_EQ(other.exit_code, 5) << other.out;
    EXPECT_EQ(other.files["quillax2.cfg"], "0 0 3\r\n");
}

} // namespace
