// Complete games of QLXPLAY one after another, on the shipped data with
// every timed event on (quillax2.cfg "0 0 3"), played by random keys. After
// every game: it ended by itself within the time bound, with exit code 3
// (the pit filled) or 1 (Esc); the heap guards are intact and it holds the
// same blocks as every other game; high.dat, carried from game to game, is
// 190 bytes and sorted.
//
//   build/tests/soak_test                         100 games
//   QLX_SOAK_GAMES=1000 build/tests/soak_test     1000 games
//   QLX_SOAK_SEED=n                               another series of games
//
// A failing game names its number and seed; its folder is left in the test
// temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "platform/fortify/fortify.h"
#include "platform/runtime.h"
#include "tests/play/random_player.h"
#include "tests/support/program_runner.h"

namespace fs = std::filesystem;

namespace {

// No game may take longer than this in virtual time. Random keys fill the
// pit within a few virtual minutes (the longest of 200 games: 13 minutes);
// a game still running at the bound is stuck.
constexpr uint64_t GAME_BOUND_MS = 30 * 60 * 1000;
constexpr size_t HIGH_SIZE = 190;

uint64_t env_number(const char* name, uint64_t fallback)
{
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return fallback;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(v, &end, 10);
    return (end != nullptr && *end == '\0') ? n : fallback;
}

// The heap as the game leaves it, checked when the program ends and before
// the platform releases its blocks.
int damaged_at_end = -1;
size_t live_at_end = 0;
// How far the game got, for the summary.
struct Reached {
    int16_t words = 0, level = 0, events = 0;
} reached;

int soak_main(int argc, char** argv)
{
    plat::at_program_end([] {
        damaged_at_end = Fortify_CheckAllMemory();
        live_at_end = fortify::live_blocks();
        reached = {qlx::playerwords, qlx::playerlevel, qlx::bonusrotation};
    });
    return qlx::qlxplay_main(argc, argv);
}

struct Entry {
    std::string name;
    uint32_t score;
};

std::vector<Entry> read_table(const std::string& bytes)
{
    std::vector<Entry> table;
    for (int i = 0; i < 10; ++i) {
        Entry e;
        e.name.assign(bytes.data() + 11 * i, strnlen(bytes.data() + 11 * i, 11));
        std::memcpy(&e.score, bytes.data() + 110 + 4 * i, 4);
        table.push_back(e);
    }
    return table;
}

TEST(Soak, RandomGamesEndCleanly)
{
    const uint64_t games = env_number("QLX_SOAK_GAMES", 100);
    const uint64_t seed = env_number("QLX_SOAK_SEED", 20260101);
    std::string high = qlxtest::read_file(fs::path(QLX_DATA_DIR) / "high.dat");
    ASSERT_EQ(high.size(), HIGH_SIZE) << "the shipped high.dat";

    uint64_t longest_ms = 0, full = 0, quit = 0, words = 0, offers = 0;
    int16_t top_level = 0;
    size_t first_live = 0;
    for (uint64_t g = 0; g < games; ++g) {
        const uint64_t game_seed = seed + g;
        SCOPED_TRACE("game " + std::to_string(g) + " of seed " + std::to_string(game_seed) +
                     " (QLX_SOAK_SEED=" + std::to_string(game_seed) + " QLX_SOAK_GAMES=1)");
        std::mt19937 rng(static_cast<uint32_t>(game_seed));
        const bool with_esc = rng() % 4 == 0;

        headless::reset();
        // Another day and time for every game: the game seeds its letters
        // from the clock.
        headless::set_epoch_ms(headless::DEFAULT_EPOCH_MS + static_cast<int64_t>(game_seed % 1000) * 86'400'000 +
                               static_cast<int64_t>(rng() % 86'400) * 1000);
        headless::set_time_limit_ms(GAME_BOUND_MS);
        random_player::script_keys(rng, with_esc, GAME_BOUND_MS);
        // Mixing the music and the effects costs most of a game's run time:
        // every fifth game has its sound rendered, the others only queue it.
        headless::set_audio_render(g % 5 == 0);
        damaged_at_end = -1;

        qlxtest::RunOptions o;
        o.program_name = "QLXPLAY";
        o.args = {"p"};
        o.seed_dir = QLX_DATA_DIR;
        o.link_seed = true;
        o.files = {{"high.dat", high}, {"quillax2.cfg", "0 0 3\r\n"}};
        o.fail_on_time_limit = false; // reported below
        const qlxtest::RunResult r = qlxtest::run_main(soak_main, o);
        const uint64_t took_ms = headless::now_ms();
        longest_ms = std::max(longest_ms, took_ms);
        words += static_cast<uint64_t>(std::max<int16_t>(reached.words, 0));
        top_level = std::max(top_level, reached.level);
        offers += reached.events >= 7;

        ASSERT_FALSE(r.time_limit_hit) << "stuck: still running after " << GAME_BOUND_MS << " virtual ms";
        ASSERT_TRUE(r.error.empty()) << r.error;
        if (with_esc) {
            ASSERT_TRUE(r.exit_code == 3 || r.exit_code == 1) << "exit code " << r.exit_code;
        } else {
            ASSERT_EQ(r.exit_code, 3) << "without Esc only a full pit ends the game";
        }
        if (r.exit_code == 1) {
            ++quit;
            const std::string bye = "Thanks for playing Quillax.\n";
            EXPECT_TRUE(r.out.size() >= bye.size() && r.out.compare(r.out.size() - bye.size(), bye.size(), bye) == 0)
                << "output: " << r.out;
        } else {
            ++full;
        }
        ASSERT_EQ(damaged_at_end, 0) << "heap blocks damaged at the end of the game";
        // The game allocates at start-up only: short games and long ones end
        // holding the same blocks.
        if (g == 0) first_live = live_at_end;
        ASSERT_EQ(live_at_end, first_live) << "heap blocks at the end of the game, against the first game's";

        const std::string now = qlxtest::read_file(r.dir / "high.dat");
        ASSERT_EQ(now.size(), HIGH_SIZE) << "high.dat after the game";
        const std::vector<Entry> table = read_table(now);
        for (size_t i = 1; i < table.size(); ++i)
            ASSERT_GE(table[i - 1].score, table[i].score) << "high.dat out of order at entry " << i;
        for (const Entry& e : table)
            ASSERT_TRUE(std::all_of(e.name.begin(), e.name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
                << "name '" << e.name << "' in high.dat";
        if (r.exit_code == 1) {
            ASSERT_EQ(now, high) << "a game quit with Esc changed high.dat";
        }
        high = now;

        std::error_code ec;
        fs::remove_all(r.dir, ec);
    }
    std::printf("%llu games: %llu to a full pit, %llu quit; longest %.1f virtual s; "
                "%llu words, highest level %d, %llu reached the bomb or crusher offer\n",
                static_cast<unsigned long long>(games), static_cast<unsigned long long>(full),
                static_cast<unsigned long long>(quit), static_cast<double>(longest_ms) / 1000.0,
                static_cast<unsigned long long>(words), top_level, static_cast<unsigned long long>(offers));
}

} // namespace
