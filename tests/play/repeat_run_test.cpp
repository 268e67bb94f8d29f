// Many programs run in one test process, one after another, so every
// program-wide variable a run leaves changed must be set back before the
// next (each module's reset_*() routine, run by reset_game_state). A
// variable left out of its reset shows here: a seeded game, another game,
// then the first game again, which must be the same run as the first time
// in everything it shows and leaves: exit code, output, files written,
// every presented frame, score.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "backend/headless/headless.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "platform/runtime.h"
#include "tests/play/random_player.h"
#include "tests/support/program_runner.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t GAME_BOUND_MS = 30 * 60 * 1000;

struct Played {
    int exit_code = -1;
    std::string out;
    std::map<std::string, std::string> files; // what the game wrote or changed
    uint64_t presents = 0, frames = 0;        // count and digest of the frames shown
    uint64_t last_screen = 0;                 // the screen as the game left it
    uint32_t score = 0;
    int16_t words = 0, level = 0, events = 0;
};

Played ended; // filled in at the end of the running game

int recording_main(int argc, char** argv)
{
    plat::at_program_end([] {
        ended.last_screen = headless::screen_hash();
        ended.score = qlx::playerscore;
        ended.words = qlx::playerwords;
        ended.level = qlx::playerlevel;
        ended.events = qlx::bonusrotation;
    });
    return qlx::qlxplay_main(argc, argv);
}

// One whole game on the shipped data with every timed event on, played by
// random keys from seed, on a day and time of its own.
Played play(uint32_t seed)
{
    ended = Played{};
    headless::reset();
    headless::set_frame_digests(true);
    headless::set_audio_render(false);
    headless::set_time_limit_ms(GAME_BOUND_MS);
    headless::set_epoch_ms(headless::DEFAULT_EPOCH_MS + int64_t{seed} * 86'400'000 + 12'345'000);
    std::mt19937 rng(seed);
    random_player::script_keys(rng, false, GAME_BOUND_MS);

    qlxtest::RunOptions o;
    o.program_name = "QLXPLAY";
    o.args = {"p"};
    o.seed_dir = QLX_DATA_DIR;
    o.link_seed = true;
    o.copy_anyway = {"high.dat"};
    o.files = {{"quillax2.cfg", "0 0 3\r\n"}};
    const qlxtest::RunResult r = qlxtest::run_main(recording_main, o);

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

TEST(RepeatRun, AGameReplayedAfterAnotherIsTheSameRun)
{
    if (!fs::exists(fs::path(QLX_DATA_DIR) / "LET3D.DAT")) GTEST_SKIP() << "no generated data";
    // Both games get far enough to leave much behind them: words, a new
    // level and its pattern, wild letters, the help screen, a new high score.
    const Played first = play(202);
    ASSERT_EQ(first.exit_code, 3) << first.out;
    EXPECT_GE(first.level, 1);
    EXPECT_GE(first.events, 1);
    EXPECT_TRUE(first.files.count("temp.swp")) << "the help screen was never opened";

    const Played other = play(204);
    EXPECT_GE(other.level, 1);
    EXPECT_NE(other.frames, first.frames);

    const Played again = play(202);
    EXPECT_EQ(again.exit_code, first.exit_code);
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(again.score, first.score);
    EXPECT_EQ(again.words, first.words);
    EXPECT_EQ(again.level, first.level);
    EXPECT_EQ(again.presents, first.presents);
    EXPECT_EQ(again.frames, first.frames) << "a frame differs";
    EXPECT_EQ(again.last_screen, first.last_screen);
    ASSERT_EQ(again.files.size(), first.files.size());
    for (const auto& [name, bytes] : first.files) {
        ASSERT_TRUE(again.files.count(name)) << name;
        EXPECT_TRUE(again.files.at(name) == bytes) << name << " differs";
    }
}

} // namespace
