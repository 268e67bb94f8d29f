// A whole game played headless to a full pit: pieces dropped fast into the
// start column until one stays in row 2, then the game-over message, the
// name entry on the console and the saved table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "backend/headless/headless.h"
#include "game/qlxplay.h"
#include "game_fixture.h"
#include "platform/pckeys.h"
#include "tests/support/program_runner.h"

namespace {

// Late enough for the game to be over: the console keys wait for it.
constexpr uint64_t AFTER_GAME_MS = 120'000;

class FullPit : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        seed = qlxtest::make_temp_dir("seed");
        game_fixture::write_game_data(seed, {}, "1 1 0\r\n"); // no words, no events
        std::filesystem::remove(seed / "high.dat");           // no table yet: this game heads it
        options.program_name = "QLXPLAY";
        options.args = {"p"};
        options.seed_dir = seed;
        // Down held for the whole game (pressed once the driver is in).
        headless::key_down(plat::pc::DOWN, 1000);
        // Typed during the last falls: they go to the game, not the name.
        headless::type_text("zz", 2000);
    }
    void TearDown() override
    {
        headless::reset();
        std::filesystem::remove_all(seed);
    }
    qlxtest::RunResult play(const std::string& name_keys)
    {
        headless::type_text("q", AFTER_GAME_MS); // past the picture
        headless::type_text(name_keys, AFTER_GAME_MS + 1000);
        headless::type_text("x", AFTER_GAME_MS + 5000); // closes the table
        return qlxtest::run_main(qlx::qlxplay_main, options);
    }
    std::filesystem::path seed;
    qlxtest::RunOptions options;
};

TEST_F(FullPit, TheTypedNameIsSavedUpperCased)
{
    // Backspace removes the C; the tenth letter and the rest are refused.
    const qlxtest::RunResult r = play("abc\bdefg1hijkl\r");
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.out.find("You lost, sucker!!!!!!!!"), std::string::npos);
    const std::string high = qlxtest::read_file(r.dir / "high.dat");
    ASSERT_EQ(high.size(), 190u);
    EXPECT_STREQ(high.c_str(), "ABDEFGHIJ");
    uint32_t score = 0;
    std::memcpy(&score, &high[110], 4);
    EXPECT_GT(score, 0u);    // the fast drops earned points
    EXPECT_EQ(high[150], 0); // no words
    EXPECT_EQ(high[170], 0); // level 0
    EXPECT_FALSE(headless::window_shown());
}

TEST_F(FullPit, EscInTheNameEntryEntersAnEmptyName)
{
    const qlxtest::RunResult r = play("abc\x1b");
    EXPECT_EQ(r.exit_code, 3);
    const std::string high = qlxtest::read_file(r.dir / "high.dat");
    ASSERT_EQ(high.size(), 190u);
    EXPECT_EQ(high[0], 0);
    uint32_t score = 0;
    std::memcpy(&score, &high[110], 4);
    EXPECT_GT(score, 0u);
}

} // namespace
