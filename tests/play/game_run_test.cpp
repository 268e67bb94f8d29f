// Whole runs of QLXPLAY on the headless backend: the argument check, the
// start-up failures, the high-score view, quitting with Esc, a word made in
// play, the timed-event cycle by setting, and the pause after a landing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "game/dictionary.h"
#include "game/keyb.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "game/status.h"
#include "game/vatint.h"
#include "game_fixture.h"
#include "platform/dos/dos.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "platform/pckeys.h"
#include "platform/sound/sound.h"
#include "tests/support/program_runner.h"
#include "tests/unit/sound_fixtures.h"

namespace fs = std::filesystem;

namespace {

using plat::pc::DOWN;
using plat::pc::ESC;
using plat::pc::SPACE;

// What the game held when it ended.
struct Snapshot {
    bool taken = false;
    std::vector<std::string> rows; // rows 1..10, '.' empty
    uint32_t score = 0;
    int16_t words = 0, level = 0, wildflag = 0, bombflag = 0, bonusrotation = 0, bonussetting = 0;
    int16_t nsound = 0, nmusic = 0;
    int tempo = 0, volume = 0;
    bool tune_is_mid1 = false;
    int tune_repeat = 0;
    int mode = -1;
    std::string first_word;
    uint64_t end_ms = 0;
    bool audio_open = false;     // the sound output still open at the exit
    bool keys_installed = false; // the game's keyboard driver still installed
    int16_t soundcard = -1;
    std::vector<std::string> text; // the text screen's first lines
};
Snapshot snap;
int fail_allocation = 0;

void take_snapshot()
{
    using namespace qlx;
    snap.taken = true;
    snap.end_ms = headless::now_ms();
    snap.audio_open = headless::audio_is_open();
    snap.keys_installed = dos::getvect(9) == KeyBdHandler;
    snap.rows.assign(11, "");
    if (pit != nullptr)
        for (int r = 1; r <= 10; ++r)
            for (int c = 1; c <= 10; ++c)
                snap.rows[r] += pit[c - 1][r - 1] ? static_cast<char>(pit[c - 1][r - 1]) : '.';
    snap.score = playerscore;
    snap.words = playerwords;
    snap.level = playerlevel;
    snap.wildflag = wildflag;
    snap.bombflag = bombflag;
    snap.bonusrotation = bonusrotation;
    snap.bonussetting = bonussetting;
    snap.nsound = nsound;
    snap.soundcard = soundcard;
    snap.nmusic = nmusic;
    snap.tempo = midi_usertempo;
    snap.volume = midi_volume;
    snap.tune_is_mid1 = midi_data == mid1;
    snap.tune_repeat = mid1 != nullptr ? mid1->repeat : 0;
    snap.mode = gfx::screen().mode;
    snap.first_word = wordcounter >= 0 ? wordchart[0].words : "";
    for (int row = 0; row < 4; ++row) {
        std::string line;
        for (const gfx::TextCell& c : gfx::text_screen().cells[row]) line += static_cast<char>(c.ch);
        snap.text.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
}

int play_main(int argc, char** argv)
{
    if (fail_allocation > 0) fortify::fail_allocation_number(fail_allocation);
    try {
        return qlx::qlxplay_main(argc, argv);
    } catch (...) {
        take_snapshot();
        throw;
    }
}

class GameRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        snap = Snapshot{};
        fail_allocation = 0;
        data = qlxtest::make_temp_dir("data");
    }

    qlxtest::RunResult run(std::vector<std::string> args)
    {
        qlxtest::RunOptions o;
        o.args = std::move(args);
        o.program_name = "QLXPLAY";
        o.seed_dir = data;
        return qlxtest::run_main(play_main, o);
    }

    fs::path data;
};

TEST_F(GameRun, NeedsExactlyOneArgument)
{
    game_fixture::write_game_data(data, {"cat"});
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"p", "q"}}) {
        SCOPED_TRACE(args.size());
        headless::reset();
        auto r = run(args);
        EXPECT_EQ(r.exit_code, 10);
        EXPECT_EQ(r.out, "Please type QUILLAX to start the game.");
        EXPECT_EQ(headless::presents(), 0u); // no graphics ...
        EXPECT_FALSE(snap.audio_open);
        EXPECT_EQ(fortify::live_blocks(), 0u); // ... and no memory
    }
}

TEST_F(GameRun, EscQuitsWithItsMessageAndNoHighScores)
{
    game_fixture::write_game_data(data, {"cat"});
    headless::key_down(ESC, 1500);
    auto r = run({"p"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Thanks for playing Quillax.\n");
    EXPECT_EQ(snap.mode, TEXT_MODE);
    EXPECT_FALSE(snap.audio_open);
    EXPECT_FALSE(snap.keys_installed);
    EXPECT_EQ(qlxtest::read_file(r.dir / "high.dat"), qlxtest::read_file(data / "high.dat")); // nothing saved
    EXPECT_FALSE(headless::window_shown());
}

TEST_F(GameRun, WithoutACardTheQuestionIsAskedInTextMode)
{
    const std::string question = "Sound Blaster not found at 0220h\n"
                                 "Do you wish to force Sound Blaster sound effects?\n"
                                 "( Hit 'Y' for yes; any other key for no )\n";
    struct Case {
        const char* key;
        const char* arg;
        int16_t soundcard;
    } const cases[] = {{"Y", "p", 1}, {"y", "p", 0}, {"n", "p", 0}, {"n", "h", 0}, {"Y", "h", 1}};
    game_fixture::write_game_data(data, {"cat"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.arg);
        headless::reset();
        headless::set_sound_card(false);
        headless::console_input_at(c.key, 200); // typed after the question
        headless::key_down(ESC, 1000);
        for (int i = 1; i <= 6; ++i) headless::key_press(SPACE, 1000 * i);
        auto r = run({c.arg});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out.substr(0, question.size()), question);
        if (c.arg[0] == 'p') {
            EXPECT_EQ(r.out.substr(question.size()), "Thanks for playing Quillax.\n");
        }
        EXPECT_EQ(snap.soundcard, c.soundcard);
        EXPECT_FALSE(snap.audio_open);
    }
    // With a card there is no question.
    headless::reset();
    headless::key_down(ESC, 1000);
    auto r = run({"p"});
    EXPECT_EQ(r.out, "Thanks for playing Quillax.\n");
    EXPECT_EQ(snap.soundcard, 1);
}

TEST_F(GameRun, FromTheDesktopTheQuestionAndTheErrorsShowInTheWindow)
{
    const std::vector<std::string> question = {"Sound Blaster not found at 0220h",
                                               "Do you wish to force Sound Blaster sound effects?",
                                               "( Hit 'Y' for yes; any other key for no )"};
    struct Case {
        const char* what;
        const char* removed; // a data file taken away
        std::vector<std::string> text;
        uint64_t end_ms; // when the run ends: Esc in play at 1500 ms, a key at 4000 ms
    };
    const Case cases[] = {
        // The goodbye of a game quit with Esc does not hold the window.
        {"the question, then Esc in play", nullptr, {"Thanks for playing Quillax.", "", "", ""}, 1500},
        // A fatal error's message stays in the window until a key.
        {"a fatal error in text mode",
         "d26.dat",
         {question[0], question[1], question[2], "Something happened during the dictionary read, file d26.dat"},
         4000},
        // The letter file's is written on the graphics screen, which stays.
        {"a fatal error in graphics mode", "LET3D.DAT", {question[0], question[1], question[2], ""}, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::reset();
        snap = Snapshot{};
        headless::set_text_output({.in_window = true, .terminal = false, .colour = false});
        headless::set_sound_card(false);
        game_fixture::write_game_data(data, {"cat"});
        if (c.removed) fs::remove(data / c.removed);
        headless::type_text("Y", 300); // in the window, after the question
        if (!c.removed) headless::key_down(ESC, 1500);
        headless::key_press(SPACE, 4000);
        auto r = run({"p"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(snap.soundcard, 1) << "the window's Y answered the question";
        EXPECT_EQ(r.out.rfind(question[0] + "\n", 0), 0u) << r.out;
        EXPECT_EQ(snap.text, c.text);
        EXPECT_GE(headless::now_ms(), c.end_ms);
        EXPECT_LT(headless::now_ms(), c.end_ms + 100);
    }
}

TEST_F(GameRun, LowerCaseHShowsTheHighScoresUpperCaseHPlays)
{
    // Without a play settings file: the view never reads it, a game does.
    game_fixture::write_game_data(data, {"cat"});
    fs::remove(data / "quillax2.cfg");
    for (int i = 1; i <= 6; ++i) headless::key_press(SPACE, 1000 * i);
    auto r = run({"high"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.find("not found"), std::string::npos) << r.out;
    EXPECT_EQ(snap.mode, TEXT_MODE);

    headless::reset();
    r = run({"H"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "File quillax2.cfg not found\n");
    EXPECT_EQ(snap.mode, TEXT_MODE);
    EXPECT_FALSE(snap.audio_open);
    EXPECT_FALSE(snap.keys_installed);
}

TEST_F(GameRun, MissingFilesOfTheStartUpEndWithTheirMessages)
{
    struct Case {
        const char* removed;
        const char* out;
    } const cases[] = {
        {"LET3D.DAT", "Error in loading file LET3D.DAT\n\n"},
        {"d26.dat", "Something happened during the dictionary read, file d26.dat\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        headless::reset();
        game_fixture::write_game_data(data, {"cat"});
        fs::remove(data / c.removed);
        auto r = run({"p"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_FALSE(snap.audio_open);
    }
}

TEST_F(GameRun, NoDisplayEndsBeforeAnyGraphics)
{
    // The display system's reason, when it gives one, follows the message
    // on a line of its own.
    game_fixture::write_game_data(data, {"cat"});
    for (const std::string why : {"", "SDL: x11 not available (DISPLAY=:9)"}) {
        SCOPED_TRACE(why);
        headless::reset();
        headless::set_display_available(false, why);
        auto r = run({"p"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "Fatal Error: Unable to initialize Super VGA card\n" + (why.empty() ? why : why + "\n"));
        EXPECT_EQ(headless::presents(), 0u);
        EXPECT_FALSE(snap.audio_open);
    }
}

TEST_F(GameRun, EveryFailedAllocationOfTheStartUpEndsWithItsMessage)
{
    game_fixture::write_game_data(data, {"cat"});
    const std::set<std::string> expected = {
        "crappy malloc error 1\n\nPress a key to end.",
        "Crappy error for crusherbackground initialization\n(insufficient memory)\n",
        "Crappy error for crusherbackground2 initialization\n(insufficient memory)\n",
        "Crappy error for movebackground1 initialization\n(insufficient memory)\n",
        "Crappy error for movebackground2 initialization",
        "Oh shit, an error already??? boxbackground malloc error!!!",
    };
    std::set<std::string> seen;
    for (fail_allocation = 1; fail_allocation <= 200; ++fail_allocation) {
        headless::reset();
        headless::key_down(ESC, 3000);
        auto r = run({"p"});
        EXPECT_EQ(r.exit_code, 1) << "allocation " << fail_allocation;
        if (r.out == "Thanks for playing Quillax.\n") break; // past the start-up
        seen.insert(r.out);
        EXPECT_FALSE(snap.audio_open) << r.out;
    }
    for (const std::string& m : expected) EXPECT_EQ(seen.count(m), 1u) << m;
    EXPECT_EQ(snap.mode, TEXT_MODE);
}

TEST_F(GameRun, ThreeFallingLettersMakeAWordThatIsScoredAndRemoved)
{
    // Every word is vowel, a, vowel: the first letter is a word's initial,
    // the second that word's 'a', the third a vowel; dropped into column 5
    // they read downwards as a word.
    std::vector<std::string> words;
    for (char a : std::string("aeiou"))
        for (char b : std::string("aeiou")) words.push_back(std::string() + a + 'a' + b);
    std::vector<const char*> list;
    for (auto& w : words) list.push_back(w.c_str());
    game_fixture::write_game_data(data, {});
    for (char a : std::string("aeiou")) {
        std::string text;
        for (char b : std::string("aeiou")) text += std::string() + a + 'a' + b + "\n";
        game_fixture::write_text(data / ("d" + std::to_string(a - 'a' + 1) + ".dat"), text);
    }
    headless::key_down(DOWN, 0);
    headless::key_down(ESC, 3300);
    auto r = run({"p"});
    EXPECT_EQ(r.exit_code, 1);
    ASSERT_TRUE(snap.taken);
    EXPECT_EQ(snap.words, 1);
    ASSERT_EQ(snap.first_word.size(), 3u);
    EXPECT_EQ(snap.first_word[1], 'a');
    for (int rr = 1; rr <= 10; ++rr) EXPECT_EQ(snap.rows[rr], "..........") << rr;
    // The word's value plus a point per 16 fast steps (three pieces: 120 at most).
    EXPECT_GE(snap.score, 3u + 4u);
    EXPECT_LE(snap.score, 7u + 1u + 7u + 7u);
}

TEST_F(GameRun, TimedEventsFollowTheSetting)
{
    struct Case {
        const char* settings;
        int16_t rotation, wildflag, bonussetting;
    } const cases[] = {
        {"1 1 3\r\n", 1, 1, 3}, // 30 s: the third piece is the first wild letter
        {"1 1 0\r\n", 0, 0, 0},
        {"1 1 7\r\n", 0, 0, 0}, // no such table: no timed events
        {"1 1 -1\r\n", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        headless::reset();
        game_fixture::write_game_data(data, {"zzz"}, c.settings);
        // Each piece falls 50 ms and a frame a pixel: the first lands at
        // 24 s, the second at 46 s, and the third, from 46 s on, is the wild
        // letter.
        headless::key_down(ESC, 50000);
        auto r = run({"p"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(snap.bonusrotation, c.rotation);
        EXPECT_EQ(snap.wildflag, c.wildflag);
        EXPECT_EQ(snap.bonussetting, c.bonussetting);
        EXPECT_EQ(snap.rows[10], "....Z.....");
        EXPECT_EQ(snap.rows[9], "....Z.....");
    }
}

TEST_F(GameRun, SettingsSwitchSoundAndMusic)
{
    struct Case {
        const char* settings;
        int16_t nsound, nmusic;
    } const cases[] = {{"0 0 0\r\n", 0, 0}, {"2 0 0\r\n", 1, 0}, {"0 1 0\r\n", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        headless::reset();
        game_fixture::write_game_data(data, {"zzz"}, c.settings);
        headless::key_down(ESC, 500);
        auto r = run({"p"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(snap.nsound, c.nsound);
        EXPECT_EQ(snap.nmusic, c.nmusic);
        EXPECT_EQ(snap.tempo, 120);
        EXPECT_EQ(snap.volume, 20);
        EXPECT_TRUE(snap.tune_is_mid1);
    }
}

TEST_F(GameRun, TheTunePlaysWhenACardIsUsedAndMusicIsOn)
{
    bool soundfont = false;
    for (const auto& p : sound::standard_soundfont_paths()) soundfont = soundfont || fs::exists(p);
    if (!soundfont) GTEST_SKIP() << "no General MIDI soundfont installed";
    struct Case {
        const char* settings;
        bool card;
        bool heard;
        int tempo, volume; // the kit's own 100 and 22 when no card is used
    } const cases[] = {
        {"1 0 0\r\n", true, true, 120, 20},
        {"1 1 0\r\n", true, false, 120, 20},
        {"1 0 0\r\n", false, false, 100, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + (c.card ? " card" : " no card"));
        headless::reset();
        headless::set_sound_card(c.card);
        if (!c.card) headless::console_input_at("n", 200);
        game_fixture::write_game_data(data, {"zzz"}, c.settings);
        soundtest::write_file(data / "m1.mus", soundtest::click_tune());
        headless::key_down(ESC, 1500);
        auto r = run({"p"});
        EXPECT_EQ(r.exit_code, 1);
        soundtest::Heard heard{headless::audio_capture()};
        EXPECT_EQ(heard.peak(0, heard.frames()) > 0, c.heard);
        EXPECT_EQ(snap.tempo, c.tempo);
        EXPECT_EQ(snap.volume, c.volume);
        EXPECT_EQ(snap.tune_is_mid1, c.card);
        EXPECT_EQ(snap.tune_repeat, -1); // loaded and set to repeat either way
    }
}

TEST_F(GameRun, PlaysWithTheShippedData)
{
    if (!fs::exists(fs::path(QLX_DATA_DIR) / "LET3D.DAT")) GTEST_SKIP() << "no generated data";
    qlxtest::RunOptions o;
    o.args = {"p"};
    o.seed_dir = QLX_DATA_DIR;
    o.link_seed = true;
    o.copy_anyway = {"high.dat", "quillax.cfg"};
    o.files = {{"quillax2.cfg", "0 0 3\r\n"}};
    headless::key_down(DOWN, 0);
    headless::key_down(ESC, 5000); // four pieces down, in column 5
    auto r = qlxtest::run_main(play_main, o);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Thanks for playing Quillax.\n");
    EXPECT_EQ(snap.nsound, 0);
    EXPECT_EQ(snap.nmusic, 0);
    int letters = 0;
    for (int rr = 3; rr <= 10; ++rr)
        for (char c : snap.rows[rr]) letters += c != '.';
    EXPECT_GE(letters + 3 * snap.words, 3);
    EXPECT_GT(snap.score, 0u);
}

TEST_F(GameRun, NextPieceComes400msAfterALanding)
{
    game_fixture::write_game_data(data, {"zzz"});
    auto landed_by = [&](uint64_t esc_ms) {
        headless::reset();
        headless::key_down(DOWN, 0);
        headless::key_down(ESC, esc_ms);
        run({"p"});
        return snap.rows[10][4] != '.';
    };
    uint64_t lo = 0, hi = 5000; // not landed by lo, landed by hi
    ASSERT_TRUE(landed_by(hi));
    while (hi - lo > 1) {
        uint64_t mid = (lo + hi) / 2;
        (landed_by(mid) ? hi : lo) = mid;
    }
    // Esc pressed just after the landing is seen when the next piece starts.
    landed_by(hi + 1);
    // (hi is the first whole millisecond after the landing poll.)
    EXPECT_GE(snap.end_ms, hi + 398);
    EXPECT_LE(snap.end_ms, hi + 420);
    EXPECT_EQ(snap.rows[9][4], '.');
}

} // namespace
