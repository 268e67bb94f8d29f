// The player's files shared: games in one folder saving their scores at the
// same time, killed in the middle of it (and what they leave behind), a
// shared folder that only its files may be written in, and links that
// another user put in a shared folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backend/headless/headless.h"
#include "game/qlxh.h"
#include "platform/dos/files.h"
#include "settings/settings.h"
#include "tests/support/child_process.h"
#include "tests/support/program_runner.h"
#include "tests/support/variables.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string name;
    uint32_t score;
};

// The table in high.dat; empty when the file is not 190 bytes.
std::vector<Entry> table_in(const fs::path& file)
{
    const std::string b = qlxtest::read_file(file);
    if (b.size() != 190) return {};
    std::vector<Entry> t;
    for (int i = 0; i < 10; ++i) {
        uint32_t s = 0;
        for (int k = 3; k >= 0; --k) s = s << 8 | static_cast<uint8_t>(b[110 + 4 * i + k]);
        t.push_back({std::string(b.c_str() + 11 * i, strnlen(b.c_str() + 11 * i, 11)), s});
    }
    return t;
}

bool sorted(const std::vector<Entry>& t)
{
    return std::is_sorted(t.begin(), t.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
}

// A game's end, again and again: the table loaded once, as a game loads it
// when its high-score screen opens, then count entries saved, the scores
// first, first + 2, ... (count < 0: until killed).
pid_t start_saver(const fs::path& dir, const char* name, uint32_t first, int count)
{
    return qlxtest::start_child([=] {
        fs::current_path(dir);
        qlxtest::reset_variables_of("game/qlxh.cpp");
        qlx::loadhighscorelist();
        for (uint32_t k = 0; count < 0 || k < static_cast<uint32_t>(count); ++k)
            qlx::savehighscoreentry(name, first + 2 * k, 1, 1);
    });
}

int status_of(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// The files in dir beside name, by another name that begins with it (a
// replace's new files, "high.dat.new-Xy12Ab").
int temps_of(const fs::path& dir, const std::string& name)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string f = e.path().filename().string();
        n += f.size() > name.size() && f.compare(0, name.size() + 1, name + ".") == 0;
    }
    return n;
}

void write_bytes(const fs::path& p, const std::string& bytes)
{
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST(SharedFiles, TwoGamesSavingAtOnceBothKeepTheirScores)
{
    // Each game's table in memory is out of date as soon as the other one
    // saves: each entry goes into the table as the file holds it then.
    const fs::path dir = qlxtest::make_temp_dir("both");
    const int n = 60;
    const pid_t a = start_saver(dir, "ANN", 1001, n);
    const pid_t b = start_saver(dir, "BOB", 1002, n);
    EXPECT_EQ(status_of(a), 0);
    EXPECT_EQ(status_of(b), 0);
    const std::vector<Entry> t = table_in(dir / "high.dat");
    ASSERT_EQ(t.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        const uint32_t best = 1002 + 2 * (n - 1) - static_cast<uint32_t>(i); // the ten best of both
        EXPECT_EQ(t[i].score, best) << i;
        EXPECT_EQ(t[i].name, best % 2 ? "ANN" : "BOB") << i;
    }
}

TEST(SharedFiles, EightGamesSavingAtOnceKeepExactlyTheTenBest)
{
    // Each game saves 40 scores, the eighth game's the best; a game whose
    // next score was good enough for the table it loaded finds that table
    // full of better ones by the time it saves, and must push none out.
    const fs::path dir = qlxtest::make_temp_dir("eight");
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> games;
    for (uint32_t g = 1; g <= 8; ++g) {
        games.push_back(qlxtest::start_child([&, g] {
            ::close(gate[1]);
            char c;
            (void)!::read(gate[0], &c, 1); // all at once
            fs::current_path(dir);
            qlxtest::reset_variables_of("game/qlxh.cpp");
            qlx::loadhighscorelist();
            for (uint32_t k = 0; k < 40; ++k) qlx::savehighscoreentry("G", g * 1000000 + 8 * k, 1, 1);
        }));
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t g : games) EXPECT_EQ(status_of(g), 0);
    const std::vector<Entry> t = table_in(dir / "high.dat");
    ASSERT_EQ(t.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(t[i].score, 8000000u + 8 * (39 - i)) << i;
}

TEST(SharedFiles, SavesKilledAtAnyMomentLeaveAWholeTableAndTheNextSaveNoStrayFile)
{
    // Two games saving without pause, killed at random moments; meanwhile
    // and after each kill the table is read as a third game would.
    const fs::path dir = qlxtest::make_temp_dir("killed");
    std::mt19937 rng(12);
    int reads = 0, bad = 0;
    std::string first_bad;
    auto look = [&](const char* when) {
        if (!fs::exists(dir / "high.dat")) return;
        ++reads;
        const std::vector<Entry> t = table_in(dir / "high.dat");
        if (t.size() == 10 && sorted(t)) return;
        if (bad++ == 0)
            first_bad = std::string(when) + ": " + std::to_string(fs::file_size(dir / "high.dat")) + " bytes";
    };
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(2);
    uint32_t first = 1;
    while (Clock::now() < end) {
        const pid_t a = start_saver(dir, "ANN", first, -1);
        const pid_t b = start_saver(dir, "BOB", first + 1, -1);
        first += 100000;
        const Clock::time_point kill_at = Clock::now() + std::chrono::microseconds(rng() % 30000);
        while (Clock::now() < kill_at) look("while saving");
        ::kill(a, SIGKILL);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        ::kill(b, SIGKILL);
        status_of(a);
        status_of(b);
        look("after the kills");
    }
    EXPECT_EQ(bad, 0) << "of " << reads << " reads; the first " << first_bad;
    EXPECT_GT(reads, 0);
    // What the killed savers left beside the table goes with the next save;
    // the player's own copies stay.
    const int left = temps_of(dir, "high.dat");
    for (const char* own : {"high.dat.backup", "high.dat.Q7xk2P"}) write_bytes(dir / own, "mine");
    EXPECT_EQ(status_of(start_saver(dir, "NEXT", 4000000000u, 1)), 0);
    EXPECT_EQ(temps_of(dir, "high.dat"), 2) << left << " were left by the killed savers";
    EXPECT_EQ(qlxtest::read_file(dir / "high.dat.backup"), "mine");
    EXPECT_EQ(table_in(dir / "high.dat").size(), 10u);
}

TEST(SharedFiles, ReplacesOfOneFileAtOnceNeverTakeEachOthersNewFile)
{
    // Programs that replace one file without its lock (window.state, the
    // settings), at the same time: each one's new file is its own until it
    // is renamed, though each replace clears away what dead writers left.
    const fs::path dir = qlxtest::make_temp_dir("replaces");
    std::vector<pid_t> writers;
    int failed_pipe[2];
    ASSERT_EQ(::pipe(failed_pipe), 0);
    for (int w = 0; w < 4; ++w) {
        writers.push_back(qlxtest::start_child([&, w] {
            const std::string text = "fullscreen=" + std::to_string(w % 2) + "\n";
            const std::string path = (dir / "window.state").string();
            for (int k = 0; k < 150; ++k) {
                if (!dos::replace_file(path.c_str(), text.data(), text.size())) {
                    (void)!::write(failed_pipe[1], "x", 1);
                    ::_exit(1);
                }
            }
        }));
    }
    ::close(failed_pipe[1]);
    for (pid_t w : writers) EXPECT_EQ(status_of(w), 0);
    char c;
    EXPECT_EQ(::read(failed_pipe[0], &c, 1), 0) << "a replace failed";
    ::close(failed_pipe[0]);
    EXPECT_EQ(temps_of(dir, "window.state"), 0);
}

int16_t written[3] = {0, 1, 2};
const char* settings_file = "quillax2.cfg";
int write_settings(int, char**)
{
    savesettings(settings_file, written[0], written[1], written[2]);
    return 0;
}

TEST(SharedFiles, AFolderThatMayNotBeWrittenKeepsItsFilesWritable)
{
    // The usual shared layout: a folder of another user's, with a score
    // table and settings that everyone may write. A game of a user who may
    // not write the folder (nobody, when the tests run as root, whom
    // permissions do not stop) saves its score and the launcher its
    // settings in those files, in place.
    const fs::path dir = qlxtest::make_temp_dir("shared");
    std::string old_table(190, '\0');
    std::memcpy(&old_table[0], "OLD", 3);
    old_table[110] = 100;
    for (const auto& [name, bytes] :
         {std::pair<std::string, std::string>{"high.dat", old_table}, {"quillax2.cfg", "1 1 3\r\n"}}) {
        std::FILE* f = std::fopen((dir / name).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        fs::permissions(dir / name, static_cast<fs::perms>(0666));
    }
    const bool as_root = ::geteuid() == 0;
    fs::permissions(dir, static_cast<fs::perms>(as_root ? 0755 : 0555));
    const std::optional<std::string> said = qlxtest::run_in_child(
        [&] {
            if (as_root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return std::string("cannot become nobody");
            fs::current_path(dir);
            qlxtest::reset_variables_of("game/qlxh.cpp");
            qlx::loadhighscorelist();
            std::string s = qlx::savehighscoreentry("NEW", 500, 1, 1) ? "score saved" : "score not saved";
            qlxtest::reset_platform();
            headless::clear_stdout();
            const int code = plat::run_program(write_settings, 1, nullptr);
            return s + ", settings: " + std::to_string(code) + " " + headless::stdout_text();
        },
        5000);
    fs::permissions(dir, fs::perms::owner_all);
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(*said, "score saved, settings: 0 ");
    const std::vector<Entry> t = table_in(dir / "high.dat");
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t[0].name, "NEW");
    EXPECT_EQ(t[1].name, "OLD");
    EXPECT_EQ(qlxtest::read_file(dir / "quillax2.cfg"), "0 1 2\r\n");
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 2);
}

TEST(SharedFiles, LinksAnotherUserPutInASharedFolderAreNeitherWrittenNorRead)
{
    // Under each of the files a game run writes, in a folder anyone may
    // write, sticky or not, a link of nobody's to a file of root's: root's
    // game does not read it as the table and does not write it, and says so
    // as it says any failed save; the window's state is kept as it was.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: links of other users cannot be made otherwise";
    for (const mode_t mode : {01777, 0777}) {
        SCOPED_TRACE(mode == 01777 ? "sticky" : "not sticky");
        const fs::path base = qlxtest::make_temp_dir("planted");
        const std::string secret = "VICTIMROOT" + std::string(300, 'v');
        write_bytes(base / "victim", secret);
        fs::permissions(base / "victim", static_cast<fs::perms>(0644));
        const fs::path shared = base / "shared";
        fs::create_directory(shared);
        ASSERT_EQ(::chmod(shared.c_str(), mode), 0);
        for (const char* name : {"high.dat", "quillax.cfg", "window.state"}) {
            fs::create_symlink(base / "victim", shared / name);
            ASSERT_EQ(::lchown((shared / name).c_str(), 65534, 65534), 0);
        }
        const std::optional<std::string> said = qlxtest::run_in_child(
            [&] {
                fs::current_path(shared);
                qlxtest::reset_variables_of("game/qlxh.cpp");
                qlx::loadhighscorelist();
                std::string s = qlx::names[0][0] == 0 ? "empty table" : std::string("table of ") + qlx::names[0];
                s += qlx::savehighscoreentry("ROOT", 500, 1, 1) == 0 ? ", score not saved: " : ", score saved";
                s += std::strerror(errno);
                qlxtest::reset_platform();
                headless::clear_stdout();
                settings_file = "quillax.cfg";
                const int code = plat::run_program(write_settings, 1, nullptr);
                s += ", settings: " + std::to_string(code) + " " + headless::stdout_text();
                s += dos::replace_file("window.state", "fullscreen=1\n", 13) ? "window state written"
                                                                             : "window state kept";
                return s;
            },
            5000);
        ASSERT_TRUE(said.has_value());
        EXPECT_EQ(*said, "empty table, score not saved: Permission denied, settings: 1 Error in write to "
                         "quillax.cfg\nwindow state kept");
        EXPECT_EQ(qlxtest::read_file(base / "victim"), secret);
        for (const char* name : {"high.dat", "quillax.cfg", "window.state"}) EXPECT_TRUE(fs::is_symlink(shared / name));
        fs::remove_all(base);
    }
}

TEST(SharedFiles, APlayersOwnLinkToATableInAGroupFolderIsSavedThere)
{
    // The documented way to share a table: a folder of the group's (root's,
    // writable by the group) and, in each player's folder, the player's own
    // link to the table there. Run as nobody, in the group nogroup, when the
    // tests run as root; as the user running them otherwise.
    const fs::path base = qlxtest::make_temp_dir("group");
    const bool as_root = ::geteuid() == 0;
    const uid_t player = as_root ? 65534 : ::geteuid();
    const gid_t group = as_root ? 65534 : ::getegid();
    fs::permissions(base, static_cast<fs::perms>(0755));
    const fs::path shared = base / "shared", own = base / "player";
    fs::create_directory(shared);
    fs::create_directory(own);
    ASSERT_EQ(::chown(shared.c_str(), ::geteuid(), group), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
    std::string table(190, '\0');
    std::memcpy(&table[0], "OLD", 3);
    table[110] = 100;
    write_bytes(shared / "high.dat", table);
    ASSERT_EQ(::chown((shared / "high.dat").c_str(), ::geteuid(), group), 0);
    ASSERT_EQ(::chmod((shared / "high.dat").c_str(), 0664), 0);
    ASSERT_EQ(::chown(own.c_str(), player, group), 0);
    const std::optional<std::string> said = qlxtest::run_in_child(
        [&] {
            if (as_root && (::setgid(group) != 0 || ::setuid(player) != 0)) return std::string("cannot become nobody");
            fs::current_path(own);
            fs::create_symlink(shared / "high.dat", "high.dat"); // the player's own
            qlxtest::reset_variables_of("game/qlxh.cpp");
            qlx::loadhighscorelist();
            std::string s = std::string("read ") + qlx::names[0];
            s += qlx::savehighscoreentry("NEW", 500, 1, 1) == 1 ? ", saved" : ", not saved";
            return s;
        },
        5000);
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(*said, "read OLD, saved");
    const std::vector<Entry> t = table_in(shared / "high.dat");
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t[0].name, "NEW");
    EXPECT_EQ(t[1].name, "OLD");
    EXPECT_TRUE(fs::is_symlink(own / "high.dat"));
    EXPECT_EQ(fs::status(shared / "high.dat").permissions(), static_cast<fs::perms>(0664)) << "still the group's";
}

} // namespace
