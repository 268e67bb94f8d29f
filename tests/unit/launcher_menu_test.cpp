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
#include "platform/runtime.h"
#include "tests/support/program_runner.h"
#include "tests/unit/sound_fixtures.h"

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
        {"x9\x1b", 3}, // other keys are ignored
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

TEST_F(Launcher, KeysTypedAheadInTheOptionsMenuAreDiscarded)
{
    // "8" comes together with the "2" that opens the options: it is waiting
    // when the menu reads its first key, and thrown away.
    headless::type_text("28", 2500, 0);
    headless::type_text("\x1b\x1b", 3000, 200);
    qlxtest::RunResult r = run({"h"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(qlxtest::read_file(r.dir / "quillax2.cfg"), "0 0 1\r\n");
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

TEST_F(Launcher, UnwritableSavedSettingsEndWithTheWriteError)
{
    // "S" in the options menu with a saved settings file that cannot be
    // replaced (marked read-only, which stops root too).
    headless::type_text("2S", 2500, 200);
    qlxtest::RunOptions o;
    o.args = {"h"};
    o.files = {{"quillax.cfg", "0 0 1\r\n"}};
    o.prepare = [](const fs::path& dir) { fs::permissions(dir / "quillax.cfg", fs::perms::owner_read); };
    qlxtest::RunResult r = qlxtest::run_main(qlx::qlxintro_main, o);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("Error in write to quillax.cfg\n"), std::string::npos) << r.out;
    EXPECT_EQ(gfx::screen().mode, TEXT_MODE);
}

TEST_F(Launcher, FromTheDesktopItsErrorsStayInTheWindowItsEndsDoNot)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool saved_settings;
        int code;
        std::string first_line; // of the text screen at the end
        uint64_t end_ms;        // Esc at 3000 ms, Space at 6000 ms
    };
    const Case cases[] = {
        {"a wrong argument", {"x"}, true, 10, "Please type QUILLAX to start the game.", 3000},
        {"no saved settings", {"h"}, false, 1, "File quillax.cfg not found", 3000},
        {"Esc in the menu", {"h"}, true, 3, "", 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::reset();
        headless::set_text_output({.in_window = true, .terminal = false, .colour = false});
        headless::type_text("\x1b", 3000);
        headless::type_text(" ", 6000);
        qlxtest::RunOptions o;
        o.args = c.args;
        if (c.saved_settings) o.files = {{"quillax.cfg", "0 0 1\r\n"}};
        std::string first_line;
        static std::string* seen;
        seen = &first_line;
        qlxtest::RunResult r = qlxtest::run_main(
            [](int argc, char** argv) {
                plat::at_program_end([] { // before the window is held
                    for (const gfx::TextCell& cell : gfx::text_screen().cells[0]) *seen += static_cast<char>(cell.ch);
                    seen->erase(seen->find_last_not_of(' ') + 1);
                });
                return qlx::qlxintro_main(argc, argv);
            },
            o);
        EXPECT_EQ(r.exit_code, c.code);
        EXPECT_EQ(first_line, c.first_line);
        EXPECT_GE(headless::now_ms(), c.end_ms);
        EXPECT_LT(headless::now_ms(), c.end_ms + 100);
    }
}

TEST_F(Launcher, PlayChoiceStartsTheThirdPieceForTheFadeOut)
{
    // Started with "h": no music in the menu; "1" at 2500 ms starts
    // qlxmus3.mus, fades out (2700 ms), waits 2000 ms and ends.
    headless::type_text("1", 2500);
    qlxtest::RunOptions o;
    o.args = {"h"};
    o.files = {{"quillax.cfg", "0 0 1\r\n"},
               {"qlxmus.mus", soundtest::held_note_mod(428)},
               {"qlxmus2.mus", soundtest::held_note_mod(428)},
               {"qlxmus3.mus", soundtest::held_note_mod(214)}};
    qlxtest::RunResult r = qlxtest::run_main(qlx::qlxintro_main, o);
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_NEAR(static_cast<double>(headless::now_ms()), 2500 + 2700 + 2000, 60);
    const std::vector<int16_t> before = headless::audio_heard(0, 2450), piece = headless::audio_heard(2600, 3700);
    soundtest::Heard b{before}, p{piece};
    EXPECT_EQ(b.peak(0, b.frames()), 0) << "no music before the choice";
    EXPECT_GT(p.rms(0, p.frames()), 500);
    EXPECT_NEAR(p.crossings_per_second(0, p.frames(), headless::audio_rate()), 259, 16) << "the higher third piece";
}

// Every way out of the launcher: the sound output is down and the display
// in text mode by the time the program ends.
struct WayOut {
    bool audio_open = true;
    int mode = 0;
} way_out;
void (*before_launch)() = nullptr;

int observed_main(int argc, char** argv)
{
    if (before_launch) before_launch();
    try {
        return qlx::qlxintro_main(argc, argv);
    } catch (const plat::ProgramExit&) {
        way_out = WayOut{headless::audio_is_open(), gfx::screen().mode};
        throw;
    }
}

void make_saved_settings_read_only()
{
    fs::permissions("quillax.cfg", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}
void block_play_settings() { fs::create_directory("quillax2.cfg"); }
void no_display() { headless::set_display_available(false); }
void no_display_why() { headless::set_display_available(false, "SDL: x11 not available (DISPLAY=:9)"); }

TEST_F(Launcher, EveryWayOutTakesTheSoundDownAndGoesToTextMode)
{
    struct Case {
        const char* what;
        std::string keys;
        void (*before)();
        int code;
        const char* message;
    } const cases[] = {
        {"quit", "\x1b", nullptr, 3, ""},
        {"play", "1", nullptr, 5, ""},
        {"high scores", "3", nullptr, 15, ""},
        {"saved settings read-only", "28S", make_saved_settings_read_only, 1, "Error in write to quillax.cfg\n"},
        {"play settings not writable", "", block_play_settings, 1, "Error in write to quillax2.cfg\n"},
        {"no display", "", no_display, 1, "Fatal Error: Unable to initialize Super VGA card\n"},
        {"no display, and why", "", no_display_why, 1,
         "Fatal Error: Unable to initialize Super VGA card\nSDL: x11 not available (DISPLAY=:9)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::reset();
        way_out = WayOut{};
        before_launch = c.before;
        if (!c.keys.empty()) headless::type_text(c.keys, 2500, 200);
        qlxtest::RunOptions o;
        o.args = {"h"};
        o.files = {{"quillax.cfg", "0 0 1\r\n"}};
        qlxtest::RunResult r = qlxtest::run_main(observed_main, o);
        before_launch = nullptr;
        EXPECT_EQ(r.exit_code, c.code);
        EXPECT_EQ(r.out, c.message);
        EXPECT_FALSE(way_out.audio_open) << "the sound output is still running";
        EXPECT_EQ(way_out.mode, TEXT_MODE);
        if (c.code == 1 && c.keys == "28S") {
            fs::permissions(r.dir / "quillax.cfg", fs::perms::owner_write, fs::perm_options::add);
            EXPECT_EQ(qlxtest::read_file(r.dir / "quillax2.cfg"), "0 0 1\r\n") << "\"S\" wrote no play settings";
        }
    }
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
    EXPECT_TRUE(marker_drawn(313)); // sound on, from the file
    EXPECT_TRUE(marker_drawn(377)); // music off, from the key
    EXPECT_FALSE(marker_drawn(362));
    EXPECT_TRUE(marker_drawn(425)); // timed events 1, from the file
    EXPECT_FALSE(marker_drawn(410));
}

} // namespace
