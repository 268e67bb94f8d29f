// The high-score view of the game program ("h"): the table shown from the
// file, no entry offered, nothing written, exit code 1.
#include <gtest/gtest.h>

#include <string>

#include "backend/headless/headless.h"
#include "game/qlxplay.h"
#include "game_fixture.h"
#include "tests/support/program_runner.h"

namespace {

TEST(HighScoreView, ShowsTheTableAndChangesNothing)
{
    headless::reset();
    const auto seed = qlxtest::make_temp_dir("seed");
    game_fixture::write_game_data(seed, {});
    std::string high(190, '\0');
    high.replace(0, 3, "ANN");
    high[110] = 100; // ANN: 100 points, entry 0
    game_fixture::write_bytes(seed / "high.dat", {high.begin(), high.end()});

    qlxtest::RunOptions options;
    options.program_name = "QLXPLAY";
    options.args = {"h"};
    options.seed_dir = seed;
    headless::type_text("abc\r", 100); // would be a name if one were asked
    headless::type_text("x", 3000);
    const qlxtest::RunResult r = qlxtest::run_main(qlx::qlxplay_main, options);
    ASSERT_EQ(high.size(), 190u);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(qlxtest::read_file(r.dir / "high.dat"), high);
    EXPECT_FALSE(std::filesystem::exists(r.dir / "high.dat.new"));
    EXPECT_FALSE(headless::window_shown());
    std::filesystem::remove_all(seed);
    headless::reset();
}

} // namespace
