// The launcher run headless: its argument check, the menus' keys and exit
// codes, and the settings files the options menu writes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "backend/headless/headless.h"
#include "launcher/launcher.h"
#include "launcher/qlxintro.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/pcx.h"
#include "tests/support/program_runner.h"

namespace fs = std::filesystem;

namespace {

class Launcher : public ::testing::Test {
protected:
    void SetUp() override { headless::reset(); }

    // Starts the launcher with arg; keys typed in the window from 100 ms on
    // (after the 2 s of sound set-up), each 200 ms apart.
    qlxtest::RunResult run(const std::vector<std::string>& args, const std::string& keys = "",
                           const std::string& saved = "0 0 1\r\n")
    {
        if (!keys.empty()) headless::type_text(keys, 2500, 200);
        qlxtest::RunOptions o;
        o.args = args;
        o.program_name = "QLXINTRO";
        o.reset = qlx::reset_launcher_state;
        o.files = {{"quillax.cfg", saved}};
        return qlxtest::run_main(qlx::qlxintro_main, o);
    }
};

TEST_F(Launcher, WrongArgumentsEndWithTheMessageAndTen)
{
    const std::vector<std::vector<std::string>> cases = {
        {}, {"h", "h"}, {"H"}, {"x"}, {""}, {"\xfe"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "no argument" : args[0]);
        headless::reset();
        qlxtest::RunResult r = run(args);
        EXPECT_EQ(r.exit_code, 10);
        EXPECT_EQ(r.out, "Please type QUILLAX to start the game.\n");
        EXPECT_FALSE(fs::exists(r.dir / "quillax2.cfg")) << "nothing else was done";
    }
}

TEST_F(Launcher, MainMenuKeysGiveTheirExitCodes)
{
    struct Case {
        std::string keys;
        int code;
    } const cases[] = {
        {"\x1b", 3},
        {"x9\x1b", 3},     // other keys are ignored
        {"1", 5},
        {"3", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        headless::reset();
        qlxtest::RunResult r = run({"hello"}, c.keys);
        EXPECT_EQ(r.exit_code, c.code);
        EXPECT_EQ(gfx::screen().mode, TEXT_MODE);
        // The menu copied the saved settings over the play settings.
        EXPECT_EQ(qlxtest::read_file(r.dir / "quillax2.cfg"), "0 0 1\r\n");
    }
}

TEST_F(Launcher, HighScoreChoiceSavesTheMenuScreenAsPcx)
{
    qlxtest::RunResult r = run({"h"}, "3");
    ASSERT_EQ(r.exit_code, 15);
    std::string file = qlxtest::read_file(r.dir / "temp2.swp");
    gfx::PcxImage img;
    ASSERT_TRUE(gfx::pcx_decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), img));
    EXPECT_EQ(img.width, 640);
    EXPECT_EQ(img.height, 420);
}

TEST_F(Launcher, OptionsMenuWritesThePlaySettingsOnly)
{
    // "2" opens the options, "6" then "7" move the timed-event marker, Esc
    // leaves them, Esc quits.
    qlxtest::RunResult r = run({"h"}, "267\x1b\x1b");
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(qlxtest::read_file(r.dir / "quillax2.cfg"), "0 0 2\r\n");
    EXPECT_EQ(qlxtest::read_file(r.dir / "quillax.cfg"), "0 0 1\r\n");
}

TEST_F(Launcher, SaveKeyWritesBothFiles)
{
    for (const char* key : {"S", "s"}) {
        SCOPED_TRACE(key);
        headless::reset();
        qlxtest::RunResult r = run({"h"}, std::string("2248") + key + "\x1b");
        EXPECT_EQ(r.exit_code, 3);
        EXPECT_EQ(qlxtest::read_file(r.dir / "quillax.cfg"), "1 1 3\r\n");
        EXPECT_EQ(qlxtest::read_file(r.dir / "quillax2.cfg"), "1 1 3\r\n");
    }
}

int main_with_cfg_folder(int argc, char** argv)
{
    fs::create_directory("quillax.cfg");
    return qlx::qlxintro_main(argc, argv);
}

TEST_F(Launcher, UnwritableSavedSettingsEndWithTheWriteError)
{
    // "S" in the options menu with a saved settings file that cannot be
    // replaced (a folder of that name is in its way, which stops root too).
    headless::type_text("2S", 2500, 200);
    qlxtest::RunOptions o;
    o.args = {"h"};
    o.reset = qlx::reset_launcher_state;
    qlxtest::RunResult r = qlxtest::run_main(main_with_cfg_folder, o);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("Error in write to quillax.cfg\n"), std::string::npos) << r.out;
    EXPECT_EQ(gfx::screen().mode, TEXT_MODE);
}

// Markers: the "o" cells at x 22 of the eight option rows, as the options
// menu left them when the keys ran out.
uint8_t shot[480][640];

int options_main(int, char**)
{
    res640();
    try {
        qlx::intro::optionsmenu();
    } catch (const headless::TimeLimitExceeded&) {
        std::memcpy(shot, gfx::screen().pixels, sizeof shot);
        throw;
    }
    return 0;
}

bool marker_drawn(int y)
{
    // The marker cell is drawn on colour 0; the strip around it is 255.
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 8; ++dx)
            if (shot[y + dy][22 + dx] != 255) return true;
    return false;
}

void run_options(const std::string& play_settings, const std::string& keys)
{
    std::memset(shot, 0, sizeof shot);
    headless::set_time_limit_ms(20000);
    if (!keys.empty()) headless::type_text(keys, 100, 200);
    qlxtest::RunOptions o;
    o.reset = qlx::reset_launcher_state;
    o.files = {{"quillax2.cfg", play_settings}};
    o.fail_on_time_limit = false;
    qlxtest::RunResult r = qlxtest::run_main(options_main, o);
    EXPECT_TRUE(r.time_limit_hit) << "the menu waits for a key";
}

TEST_F(Launcher, OutOfRangeSettingsShowNoMarkerUntilAKeySetsOne)
{
    const int rows[8] = {313, 329, 362, 377, 410, 425, 440, 455};
    run_options("7 -1 9\r\n", "");
    for (int y : rows) EXPECT_FALSE(marker_drawn(y)) << "row " << y;

    headless::reset();
    run_options("7 -1 9\r\n", "2");
    EXPECT_TRUE(marker_drawn(329)) << "sound off, set by the key";
    for (int y : {313, 362, 377, 410, 425, 440, 455}) EXPECT_FALSE(marker_drawn(y)) << "row " << y;
}

TEST_F(Launcher, MarkersFollowTheKeys)
{
    run_options("0 0 1\r\n", "4");
    EXPECT_TRUE(marker_drawn(313));   // sound on, from the file
    EXPECT_TRUE(marker_drawn(377));   // music off, from the key
    EXPECT_FALSE(marker_drawn(362));
    EXPECT_TRUE(marker_drawn(425));   // timed events 1, from the file
    EXPECT_FALSE(marker_drawn(410));
}

} // namespace
