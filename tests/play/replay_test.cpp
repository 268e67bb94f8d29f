// Whole games recorded on the headless backend and played back through the
// game program: picture for picture, from the recording alone, writing
// nothing; sealed with what they came to; refused when they cannot be
// played here; and parted from where a game that plays otherwise changes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "backend/headless/headless.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pckeys.h"
#include "platform/replay/replay.h"
#include "platform/runtime.h"
#include "tests/play/random_player.h"
#include "tests/support/program_runner.h"
#include "verify/qlxcheck.h"

namespace fs = std::filesystem;
using namespace plat::replay;

namespace {

// Thirty minutes of virtual time (1,800,000 ms). It serves twice in record(): as the limit on the
// run and as the span handed to the key script.
constexpr uint64_t GAME_BOUND_MS = 30 * 60 * 1000;
// A relative path, so it names a game's recording only while the current folder is that game's
// folder. Code that loads it holds an InDir first.
constexpr const char* LAST = "replays/last.qlr";

// Changes the current folder for the whole process and puts the old one back when the scope ends,
// including when a failed ASSERT returns early from a test.
class InDir {
public:
    explicit InDir(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
    ~InDir() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

// What the game's globals held when the program ended. There is one shared copy, overwritten by
// each run of game_main, so record() takes its own copy straight after the run.
struct Ended {
    uint32_t score = 0;
    int16_t words = 0, level = 0;
} ended;

// The hook is registered before the game starts, so the score, words and level are copied at the
// program's end and not at some point the game would have to report. The lambda captures nothing
// and therefore writes to the namespace-level variable.
int game_main(int argc, char** argv)
{
    plat::at_program_end([] { ended = {qlx::playerscore, qlx::playerwords, qlx::playerlevel}; });
    return qlx::qlxplay_main(argc, argv);
}

struct Game {
    // Feeds both the random keys and the date the game sees, so one number fixes the whole game.
    uint32_t seed;
    const char* settings;
    bool with_esc;
    bool sound_card = true;
    bool text_in_window = false; // a desktop launch: the text screens (and their blink) in the window
};

// One finished recording run. The folder is left on disk, and the test that asked for the game has
// to remove it.
struct Recorded {
    fs::path dir;
    int exit_code = -1;
    Ended end;
    uint64_t presents = 0;
    Recording rec;
};

// A whole game of random keys on the shipped data, recorded.
Recorded record(const Game& g, const std::string& table = "")
{
    // The backend is reset first, because the settings that follow have to apply to this game
    // alone.
    headless::reset();
    headless::set_audio_render(false);
    headless::set_time_limit_ms(GAME_BOUND_MS);
    // Every seed gets its own day, at 12,345 seconds (3 h 25 min 45 s) past the default time: seed
    // 200 plays 200 days later. The product is taken in 64 bits, since 200 * 86,400,000 is
    // 17,280,000,000 and would overflow 32.
    headless::set_epoch_ms(headless::DEFAULT_EPOCH_MS + int64_t{g.seed} * 86'400'000 + 12'345'000);
    headless::set_sound_card(g.sound_card);
    if (g.text_in_window) headless::set_text_output({true, false, false});
    // The typed answer is queued only when the question comes on the terminal. With text in the
    // window no console input is given, and the scripted keys have to answer.
    if (!g.sound_card && !g.text_in_window) headless::console_input_at("n", 300);
    std::mt19937 rng(g.seed);
    random_player::script_keys(rng, g.with_esc, GAME_BOUND_MS);
    // Has to come before run_main, since it applies to the next run started.
    record_next_run(LAST);

    qlxtest::RunOptions o;
    o.program_name = "QLXPLAY";
    o.args = {"p"};
    o.seed_dir = QLX_DATA_DIR;
    o.link_seed = true;
    // These two are real copies while the rest of the data is linked. A write through a link would
    // change the shipped file, and files_of() passes over links, so it would not notice.
    o.copy_anyway = {"high.dat", "quillax2.cfg"};
    o.files = {{"quillax2.cfg", g.settings}};
    // Without a table the game starts from the shipped high.dat.
    if (!table.empty()) o.files.push_back({"high.dat", table});
    // Cleared so that a run which never reaches the end hook cannot report the previous game's
    // result.
    ended = {};
    const qlxtest::RunResult r = qlxtest::run_main(game_main, o);
    Recorded out;
    out.dir = r.dir;
    out.exit_code = r.exit_code;
    out.end = ended;
    out.presents = headless::presents();
    InDir in(r.dir);
    std::string why;
    // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions returning
    // void. After a failed load the caller still receives the Recorded.
    EXPECT_TRUE(load(LAST, out.rec, why)) << why;
    return out;
}

// The platform is reset on both sides, so the playing starts without leftovers from the recorded
// run and leaves none for the next one.
qlxcheck::Outcome play_back(const Recording& rec)
{
    qlxtest::reset_platform();
    qlxcheck::Outcome o = qlxcheck::play(rec);
    qlxtest::reset_platform();
    return o;
}

// The folder's own files (the data is linked), by name.
std::map<std::string, std::string> files_of(const fs::path& dir)
{
    // Maps each path to the file's whole content, so comparing two of these maps shows a file
    // added, removed or changed.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (!e.is_symlink() && e.is_regular_file()) files[e.path().string()] = qlxtest::read_file(e.path());
    return files;
}

// The recording with its items passed through change, which may alter one
// before it is written again.
Recording rewritten(const Recording& rec, const std::function<void(Item&, size_t index)>& change)
{
    // Starts as a full copy and has just its stream replaced. The end record with its frame count
    // and digest remains that of the original game, even when an item was altered.
    Recording out = rec;
    // Writer and reader are given the same start time, so that times passed through unchanged mean
    // the same in the new stream.
    ItemWriter w(rec.start_ms);
    ItemReader r(rec.stream, rec.start_ms);
    Item item;
    for (size_t i = 0; !r.at_end(); ++i) {
        EXPECT_TRUE(r.next(item));
        std::string content(rec.stream.begin() + static_cast<std::ptrdiff_t>(item.content_at),
                            rec.stream.begin() + static_cast<std::ptrdiff_t>(item.content_at + item.content_len));
        // A read item's bytes lie in the stream at content_at. They are copied into text so that
        // change can edit them as a string, and are written back from there with the string's own
        // length. Other kinds keep the text they came with.
        item.text = item.kind == ItemKind::read ? content : item.text;
        change(item, i);
        // There is no default case: a kind of item without a case here would vanish from the
        // rewritten stream, and the playing would no longer follow it.
        switch (item.kind) {
        case ItemKind::clock: w.clock(item.value); break;
        case ItemKind::present: w.present(item.step, item.check); break;
        case ItemKind::key: w.key(item.step, item.key); break;
        case ItemKind::key_byte: w.key_byte(item.step, static_cast<uint8_t>(item.value)); break;
        case ItemKind::terminal_key: w.terminal_key(static_cast<int>(item.value)); break;
        case ItemKind::console_clock: w.console_clock(static_cast<uint64_t>(item.value)); break;
        case ItemKind::fact: w.fact(item.fact, item.value != 0); break;
        case ItemKind::display_error: w.display_error(item.text); break;
        case ItemKind::read:
            w.read(item.name, item.status, item.err, reinterpret_cast<const uint8_t*>(item.text.data()),
                   item.text.size());
            break;
        case ItemKind::write: w.write(item.name, item.status != 0, item.err); break;
        case ItemKind::lock: w.lock(item.name, item.status != 0, item.err); break;
        }
    }
    out.stream = w.bytes();
    return out;
}

// The manifest stands for the generated data as a whole. Each test asks this first and is skipped
// without it.
bool has_data() { return fs::exists(fs::path(QLX_DATA_DIR) / "MANIFEST"); }

TEST(Replay, RecordedGamesPlayBackPictureForPictureWritingNothing)
{
    if (!has_data()) GTEST_SKIP() << "no generated data";
    // Every timed event, sound and music, a player who quits, and two on a
    // machine without a sound card who answer the question on the terminal
    // and, from the desktop, in the window.
    const Game games[] = {{200, "0 0 3\r\n", false},
                          {373, "1 0 1\r\n", true},
                          {31, "0 1 2\r\n", false, false},
                          {32, "0 1 2\r\n", true, false, true}};
    for (const Game& g : games) {
        SCOPED_TRACE("seed " + std::to_string(g.seed));
        const Recorded r = record(g);
        // Rules out a match between two nearly empty games. It also stops the test here if the
        // recording could not be loaded.
        ASSERT_GT(r.rec.end.frames, 100u);
        EXPECT_EQ(r.rec.end.frames, r.presents) << "every picture the window would have shown is recorded";
        EXPECT_EQ(r.rec.end.exit_code, r.exit_code);

        // The player's files may change since: the recording has them as
        // the game read them.
        {
            // None of the four games was recorded with "1 1 0", so a playing that took its
            // settings from the folder would run under different ones.
            std::FILE* f = std::fopen((r.dir / "quillax2.cfg").c_str(), "wb");
            std::fputs("1 1 0\r\n", f);
            std::fclose(f);
        }
        // Taken after the settings file was overwritten, so that the test's own change is not
        // mistaken for a write by the playing.
        const auto before = files_of(r.dir);
        qlxcheck::Outcome o;
        {
            InDir in(r.dir);
            o = play_back(r.rec);
        }
        EXPECT_TRUE(o.play.matched) << o.play.parted;
        EXPECT_EQ(o.play.frames, r.rec.end.frames);
        EXPECT_EQ(o.play.digest, r.rec.end.digest);
        EXPECT_EQ(o.play.exit_code, r.exit_code);
        EXPECT_EQ(o.score, r.end.score);
        EXPECT_EQ(o.words, r.end.words);
        EXPECT_EQ(o.level, r.end.level);
        EXPECT_EQ(files_of(r.dir), before) << "playing back wrote to the folder";
        // Of the four games this holds for seed 31 alone. Seed 32 has no sound card either, but is
        // asked in the window.
        if (!g.sound_card && !g.text_in_window) {
            size_t terminal_reads = 0;
            ItemReader items(r.rec.stream, r.rec.start_ms);
            Item item;
            while (!items.at_end() && items.next(item)) terminal_reads += item.kind == ItemKind::terminal_key;
            EXPECT_GE(terminal_reads, 1u) << "the answer on the terminal is in the recording";
        }
        fs::remove_all(r.dir);
    }
}

std::string low_table()
{
    // Same size as a real high.dat. All bytes are zero, which gives ten empty names and ten scores
    // of 0.
    std::string t(190, '\0');
    return t; // every score above 0 earns a place
}

TEST(Replay, ASealAddsWhatTheGameCameToAndACopyStaysWhileItsEntryDoes)
{
    if (!has_data()) GTEST_SKIP() << "no generated data";
    Recorded r = record({200, "0 0 3\r\n", false}, low_table());
    ASSERT_EQ(r.exit_code, 3) << "a game played to its end";
    InDir in(r.dir);
    // Writable arrays, because argv is made of char* and string literals are const.
    char prog[] = "QLXCHECK", seal[] = "--seal", file[] = "replays/last.qlr";
    char* seal_argv[] = {prog, seal, file, nullptr};
    qlxtest::reset_platform();
    testing::internal::CaptureStdout();
    const int code = qlxcheck::main(3, seal_argv);
    const std::string said = testing::internal::GetCapturedStdout();
    qlxtest::reset_platform();
    ASSERT_EQ(code, 0) << said;

    Recording sealed;
    std::string why;
    ASSERT_TRUE(load(LAST, sealed, why)) << why;
    ASSERT_TRUE(sealed.sealed);
    EXPECT_EQ(sealed.seal.score, r.end.score);
    EXPECT_EQ(sealed.seal.words, r.end.words);
    EXPECT_EQ(sealed.seal.level, r.end.level);
    // Sealing adds to the recording but must leave the recorded input byte for byte as it was.
    EXPECT_EQ(sealed.stream, r.rec.stream);
    const std::string high = qlxtest::read_file("high.dat");
    const std::vector<qlxcheck::Entry> table = qlxcheck::table_of(std::vector<uint8_t>(high.begin(), high.end()));
    ASSERT_TRUE(sealed.seal.entered);
    // The other entries are zero, so this game's score has to be at the top. The name comes from
    // the seal, the numbers from the game's own globals.
    EXPECT_EQ(table[0], (qlxcheck::Entry{sealed.seal.name, r.end.score, r.end.words, r.end.level}));
    const std::string copy = qlxcheck::entry_path(table[0]);
    ASSERT_TRUE(fs::exists(copy));
    // Equal to the sealed file, not to the recording as the game left it: the copy must carry the
    // seal too.
    EXPECT_EQ(qlxtest::read_file(copy), qlxtest::read_file(LAST));

    // --entry 1 names it; entry 2 has none.
    char entry[] = "--entry", one[] = "1", two[] = "2";
    // Entries are counted from 1 on the command line, so 1 is table[0]. The same array is used
    // again below with its number exchanged.
    char* entry_argv[] = {prog, entry, one, nullptr};
    testing::internal::CaptureStdout();
    EXPECT_EQ(qlxcheck::main(3, entry_argv), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), copy + "\n");
    entry_argv[2] = two;
    testing::internal::CaptureStderr();
    EXPECT_EQ(qlxcheck::main(3, entry_argv), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("entry 2"), std::string::npos);

    // Pushed out of the table (another game's table saved meanwhile), its
    // copy goes at the next seal; the game's own last recording stays.
    std::FILE* f = std::fopen("high.dat", "wb");
    std::fwrite(low_table().data(), 1, 190, f);
    std::fclose(f);
    qlxtest::reset_platform();
    testing::internal::CaptureStdout();
    EXPECT_EQ(qlxcheck::main(3, seal_argv), 0);
    // The text is not needed, but the capture has to be ended before another can begin.
    testing::internal::GetCapturedStdout();
    qlxtest::reset_platform();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(LAST));
    // The InDir is still alive and the current folder is the one about to be deleted, so the test
    // steps out of it first. The destructor then returns to the starting folder.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(r.dir);
}

TEST(Replay, AGameThatPlaysOtherwisePartsWhereItChanges)
{
    if (!has_data()) GTEST_SKIP() << "no generated data";
    const Recorded r = record({373, "0 0 1\r\n", true});
    InDir in(r.dir);
    struct Case {
        const char* what;
        std::function<void(Item&, size_t)> change;
        const char* said;
    };
    // An index among items of every kind, not among pictures, because that is what rewritten()
    // passes to change. In a stream of clock, present, clock, present, the second picture would
    // have index 3.
    size_t tenth_picture = 0;
    {
        ItemReader items(r.rec.stream, r.rec.start_ms);
        Item item;
        for (size_t i = 0, pictures = 0; !items.at_end() && items.next(item); ++i)
            if (item.kind == ItemKind::present && ++pictures == 10) tenth_picture = i;
    }
    const Case cases[] = {
        {"the tenth picture drawn otherwise",
         [&](Item& item, size_t i) {
             // Flips one bit of the recorded check and leaves the input alone. The game plays as
             // before, and the difference must be found at exactly this picture, counted from 1.
             if (i == tenth_picture) item.check ^= 1;
         },
         "(frame 10, "},
        // No timed events: the game goes as recorded until the first one.
        {"played with other settings",
         [](Item& item, size_t) {
             // The playing hands the game its files from the recording, so changing the recorded
             // content is enough to change the settings.
             if (item.kind == ItemKind::read && item.name == "quillax2.cfg") item.text = "0 0 0\r\n";
         },
         "at step "},
        {"a key left out",
         [](Item& item, size_t) {
             // Presses and releases are both exchanged, as down is not looked at. Each item keeps
             // its step and its place in the stream, so nothing but the key differs.
             if (item.kind == ItemKind::key && item.key.pckey == plat::pc::DOWN) item.key.pckey = plat::pc::F10;
         },
         "at step "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qlxcheck::Outcome o = play_back(rewritten(r.rec, c.change));
        EXPECT_FALSE(o.play.matched);
        EXPECT_NE(o.play.parted.find(c.said), std::string::npos) << o.play.parted;
        EXPECT_NE(o.play.parted.find(" into the game): "), std::string::npos) << o.play.parted;
    }
    // The control: rewriting without a change must still match, which shows that the partings
    // above come from the changes and not from the rewriting.
    const qlxcheck::Outcome same = play_back(rewritten(r.rec, [](Item&, size_t) {}));
    EXPECT_TRUE(same.play.matched) << same.play.parted;
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(r.dir);
}

TEST(Replay, ARecordingThatStopsShortEndsThePlayingInsteadOfWaiting)
{
    if (!has_data()) GTEST_SKIP() << "no generated data";
    // The game ends on its table, which waits for a key: without the keys
    // that closed it, and saying it goes on for ever, the recording leaves
    // the game waiting for nothing.
    Recorded r = record({200, "0 0 3\r\n", false}, low_table());
    ASSERT_EQ(r.exit_code, 3);
    InDir in(r.dir);
    Recording cut = r.rec;
    ItemReader items(cut.stream, cut.start_ms);
    Item item;
    size_t last_key = 0;
    // offset() is read after each item, so in the loop body at is where the current item begins.
    // With items at bytes 0, 5 and 9 and the last press in the second, last_key is 5.
    for (size_t at = 0; !items.at_end() && items.next(item); at = items.offset())
        if (item.kind == ItemKind::key && item.key.down) last_key = at;
    // Removes the last key press and everything after it, including its release. What is left ends
    // cleanly between two items.
    cut.stream.resize(last_key);
    // About 1.1 million million steps, far beyond the real game, so the playing cannot simply stop
    // at the recorded end and has to notice that the input has run out.
    cut.end.steps = uint64_t{1} << 40;
    const qlxcheck::Outcome o = play_back(cut);
    EXPECT_FALSE(o.play.matched);
    EXPECT_NE(o.play.parted.find("without the input the recording has for it"), std::string::npos) << o.play.parted;
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(r.dir);
}

TEST(Replay, ATerminationSignalEndsAPlayingAtItsNextStep)
{
    if (!has_data()) GTEST_SKIP() << "no generated data";
    const Recorded r = record({373, "0 0 1\r\n", true});
    InDir in(r.dir);
    // As in the window (the headless one): at the hundredth picture shown,
    // SIGTERM, which a player ends on as a game does.
    qlxtest::reset_platform();
    headless::reset();
    headless::set_audio_render(false);
    int shown = 0;
    // raise() returns after the handler has run, so the signal has been taken before the hundredth
    // picture's callback is over.
    headless::on_present([&](const gfx::Screen&) {
        if (++shown == 100) ::raise(SIGTERM);
    });
    play_next_run(r.rec, {true, 1});
    char prog[] = "QLXPLAY";
    char* argv[] = {prog, nullptr};
    const int code = plat::run_program(qlx::qlxplay_main, 1, argv);
    // The callback refers to the local counter and must be gone before this function returns.
    headless::on_present({});
    qlxtest::reset_platform();
    // 128 plus the signal number, the shell's convention: 143 for SIGTERM.
    EXPECT_EQ(code, 128 + SIGTERM);
    EXPECT_TRUE(last_play().stopped);
    EXPECT_TRUE(last_play().parted.empty()) << last_play().parted;
    // No further picture was played after the signal. Being stopped is kept apart from parting, so
    // the reason above stays empty.
    EXPECT_EQ(last_play().frames, 100u);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(r.dir);
}

int mains_started = 0;
int counting_main(int argc, char** argv)
{
    // Counted before the game is entered, so even a game that ended at once would show.
    ++mains_started;
    return qlx::qlxplay_main(argc, argv);
}

TEST(Replay, WhatCannotBePlayedHereIsRefusedClearlyAndNothingPlays)
{
    if (!has_data()) GTEST_SKIP() << "no generated data";
    const Recorded r = record({373, "0 0 1\r\n", true});
    InDir in(r.dir);
    // The intact bytes are kept, so a case can build its file from a good recording whatever the
    // case before it left behind.
    const std::string good = qlxtest::read_file(LAST);
    struct Case {
        const char* what;
        std::function<void()> prepare;
        // How the message has to begin. The comparison is made at position 0, and more text may
        // follow.
        const char* said;
    };
    auto put = [](const char* name, const std::string& bytes) {
        // The game data in this folder is linked. Opening a link for writing would overwrite the
        // shipped file, so the name is removed first and a separate file takes its place.
        fs::remove(name);
        std::FILE* f = std::fopen(name, "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    // The order matters, as nothing is restored between cases. The two that spoil the game data
    // come last, and the check in the window after the loop relies on the manifest being gone.
    // Byte 4 holds the format version, and a changed one is reported as such and not as damage.
    const Case cases[] = {
        {"a file that is none", [&] { put("x.qlr", "QLXPLAY 1 2 3"); }, "x.qlr: it is not a Quillax recording"},
        {"a later format", [&] { put("x.qlr", good.substr(0, 4) + '\x07' + good.substr(5)); },
         "x.qlr: it was made in version 7 of the recording format"},
        {"cut short", [&] { put("x.qlr", good.substr(0, good.size() / 2)); }, "x.qlr: it is damaged"},
        {"a byte changed", [&] { put("x.qlr", good.substr(0, 100) + '\x5A' + good.substr(101)); },
         "x.qlr: it is damaged"},
        {"no such file", [] { fs::remove("x.qlr"); }, "x.qlr: cannot be read"},
        {"other game data",
         [&] {
             // A good recording again, so that the data is the one thing that does not fit.
             put("x.qlr", good);
             std::string pic = qlxtest::read_file("t1.pic");
             pic[200] ^= 1;
             put("t1.pic", pic);
         },
         "x.qlr: it was recorded with other game data than this game has"},
        {"no game data",
         [&] {
             put("x.qlr", good);
             fs::remove("MANIFEST");
         },
         "x.qlr: there is no game data here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        Recording rec;
        std::string why;
        EXPECT_FALSE(load("x.qlr", rec, why));
        EXPECT_EQ(why.rfind(c.said, 0), 0u) << why;
        // The shipped game, asked by the driving script: the message, exit
        // code 1, and no game.
        ::setenv("QLX_REPLAY", "x.qlr", 1);
        mains_started = 0;
        qlxtest::reset_platform();
        testing::internal::CaptureStderr();
        char prog[] = "QLXPLAY", arg[] = "replay";
        char* argv[] = {prog, arg, nullptr};
        const int code = plat::run_program(counting_main, 2, argv);
        const std::string err = testing::internal::GetCapturedStderr();
        ::unsetenv("QLX_REPLAY");
        EXPECT_EQ(code, 1);
        EXPECT_EQ(mains_started, 0);
        // The program must give the very reason load() gave for the same file, with nothing else
        // on stderr.
        EXPECT_EQ(err, "quillax: cannot play " + why + "\n");
    }
    // From the desktop, the reason shows in the window as the programs'
    // messages do, until a key.
    headless::reset();
    headless::set_text_output({true, false, false});
    // Five virtual seconds in. The clock reading checked below is at least that only if the
    // message really waited for the key.
    headless::key_press(plat::pc::SPACE, 5000);
    ::setenv("QLX_REPLAY", "x.qlr", 1);
    qlxtest::reset_platform();
    testing::internal::CaptureStderr();
    char prog[] = "QLXPLAY", arg[] = "replay";
    char* argv[] = {prog, arg, nullptr};
    EXPECT_EQ(plat::run_program(counting_main, 2, argv), 1);
    testing::internal::GetCapturedStderr();
    ::unsetenv("QLX_REPLAY");
    EXPECT_TRUE(headless::window_shown());
    std::string shown;
    // Gathers the top row of the text screen. The message is compared with the start of that row,
    // since the cells after it belong to the row as well.
    for (const gfx::TextCell& c : gfx::text_screen().cells[0]) shown += static_cast<char>(c.ch);
    EXPECT_EQ(shown.rfind("quillax: cannot play x.qlr: there is no game data here", 0), 0u) << shown;
    EXPECT_GE(headless::now_ms(), 5000u) << "the message stays until a key";
    // Not set back since the last case, so it covers that case and this run together.
    EXPECT_EQ(mains_started, 0);
    qlxtest::reset_platform();
    headless::reset();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(r.dir);
}

} // namespace
