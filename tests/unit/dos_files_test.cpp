// The DOS runtime's files: only regular files are opened, never waiting on
// the way; reads are bounded; a replace follows links (only this user's and
// root's), keeps the file's permissions, rewrites a file in place in a
// folder that may not be written (never one with other names), and leaves
// the old contents whole when the disk is full.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/files.h"
#include "tests/support/child_process.h"
#include "tests/support/program_runner.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

bool replace(const fs::path& p, const std::string& text)
{
    return dos::replace_file(p.c_str(), text.data(), text.size());
}

ino_t inode(const fs::path& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::vector<std::string> entries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

nlink_t links_to(const fs::path& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? st.st_nlink : 0;
}

constexpr uid_t ROOT = 0, DAEMON = 1, NOBODY = 65534;

// fs.protected_symlinks: the values it can be set to here (none but the
// one it has where /proc/sys may not be written), and setting it.
const char* const PROTECTED_SYMLINKS = "/proc/sys/fs/protected_symlinks";

int protected_symlinks()
{
    std::ifstream in(PROTECTED_SYMLINKS);
    int v = -1;
    in >> v;
    return v;
}

bool set_protected_symlinks(int v)
{
    {
        std::ofstream out(PROTECTED_SYMLINKS);
        out << v;
    }
    return protected_symlinks() == v;
}

std::vector<int> settable_protected_symlinks()
{
    const int was = protected_symlinks();
    std::vector<int> values;
    for (int v : {0, 1})
        if (set_protected_symlinks(v)) values.push_back(v);
    set_protected_symlinks(was);
    if (values.empty()) values.push_back(was);
    return values;
}

class DosFiles : public ::testing::Test {
protected:
    void SetUp() override { dir = qlxtest::make_temp_dir("files"); }
    void TearDown() override
    {
        dos::fail_next_writes(0);
        dos::unlock_file();
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The file name in dir holding text; dir then marked read-only, or not.
    void start_with(const char* name, const std::string& text, bool read_only_folder)
    {
        fs::permissions(dir, fs::perms::owner_all);
        write(dir / name, text);
        if (read_only_folder) fs::permissions(dir, static_cast<fs::perms>(0555));
    }
    fs::path dir;
};

TEST_F(DosFiles, OnlyRegularFilesAreOpenedAndNothingWaits)
{
    // Each kind under a data file's name, each routine on it, in a child
    // that must be done at once: a FIFO without a writer would block an
    // ordinary open, /dev/zero an ordinary read, for ever.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_directory(dir / "folder");
    write(dir / "file", "abc");
    const std::optional<std::string> said = qlxtest::run_in_child(
        [&] {
            std::string s;
            for (const char* name : {"fifo", "zero", "folder", "file"}) {
                const std::string path = (dir / name).string();
                std::FILE* f = dos::open_read(path.c_str());
                std::vector<uint8_t> bytes;
                const bool read = dos::read_file(path.c_str(), 1 << 20, bytes);
                s += std::string(name) + ": " + (f ? "opened" : "missing") + ", " + (read ? "read" : "not read") + " " +
                     std::to_string(bytes.size()) + ", " + (replace(path, "new") ? "replaced" : "kept") + "\n";
                if (f) std::fclose(f);
            }
            return s;
        },
        5000);
    ASSERT_TRUE(said.has_value()) << "a routine waited on a special file";
    EXPECT_EQ(*said, "fifo: missing, not read 0, kept\n"
                     "zero: missing, not read 0, kept\n"
                     "folder: missing, not read 0, kept\n"
                     "file: opened, read 3, replaced\n");
    struct stat st;
    ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(fs::is_symlink(dir / "zero"));
    EXPECT_EQ(qlxtest::read_file(dir / "file"), "new");
}

TEST_F(DosFiles, ReadFileTakesAtMostItsLimit)
{
    write(dir / "f", std::string(1000, 'x'));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(dos::read_file((dir / "f").c_str(), 1000, bytes));
    EXPECT_EQ(bytes.size(), 1000u);
    EXPECT_FALSE(dos::read_file((dir / "f").c_str(), 999, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(errno, EFBIG);
}

TEST_F(DosFiles, ALinkIsFollowedAndStays)
{
    // high.dat -> ../shared/link -> table: relative links, from the folder
    // of each link; the file at the end is replaced in its own folder.
    fs::create_directories(dir / "player");
    fs::create_directories(dir / "shared");
    write(dir / "shared" / "table", "old");
    fs::create_symlink("table", dir / "shared" / "link");
    fs::create_symlink("../shared/link", dir / "player" / "high.dat");
    ASSERT_TRUE(replace(dir / "player" / "high.dat", "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "player" / "high.dat"));
    EXPECT_TRUE(fs::is_symlink(dir / "shared" / "link"));
    EXPECT_EQ(qlxtest::read_file(dir / "shared" / "table"), "new");
    EXPECT_EQ(entries(dir / "player"), std::vector<std::string>{"high.dat"});
    EXPECT_EQ(entries(dir / "shared"), (std::vector<std::string>{"link", "table"}));

    // A link to nothing yet: the file is made where it points.
    fs::create_symlink(dir / "shared" / "fresh", dir / "player" / "quillax.cfg");
    ASSERT_TRUE(replace(dir / "player" / "quillax.cfg", "0 0 1\r\n"));
    EXPECT_EQ(qlxtest::read_file(dir / "shared" / "fresh"), "0 0 1\r\n");
    EXPECT_TRUE(fs::is_symlink(dir / "player" / "quillax.cfg"));

    // A loop of links is an error, not a hang.
    fs::create_symlink("b", dir / "a");
    fs::create_symlink("a", dir / "b");
    EXPECT_FALSE(replace(dir / "a", "x"));
    EXPECT_EQ(errno, ELOOP);
}

TEST_F(DosFiles, OnlyTheLinksOfThisUserAndOfRootAreFollowed)
{
    // A link under a file's name in a shared folder, to a file writable by
    // all (so that only the rule can stop a write): who made the link and
    // who runs the program decide, in a sticky folder or not, whatever the
    // kernel's fs.protected_symlinks says.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: links of other users cannot be made otherwise";
    struct Case {
        const char* what;
        uid_t runner, link_owner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link, run by root", ROOT, NOBODY, false},
        {"root's own link, run by root", ROOT, ROOT, true},
        {"another user's link, run by nobody", NOBODY, DAEMON, false},
        {"root's link, run by nobody", NOBODY, ROOT, true},
        {"nobody's own link, run by nobody", NOBODY, NOBODY, true},
    };
    const int was = protected_symlinks();
    for (const int ps : settable_protected_symlinks()) {
        for (const mode_t folder_mode : {01777, 0777}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (folder_mode == 01777 ? ", sticky" : ", not sticky") +
                             ", protected_symlinks " + std::to_string(ps));
                const fs::path base = qlxtest::make_temp_dir("links");
                fs::permissions(base, static_cast<fs::perms>(0755));
                fs::create_directory(base / "victims");
                write(base / "victims" / "victim", "victim's");
                fs::permissions(base / "victims" / "victim", static_cast<fs::perms>(0666));
                const fs::path shared = base / "shared";
                fs::create_directory(shared);
                ASSERT_EQ(::chmod(shared.c_str(), folder_mode), 0);
                // Under a file's name, and under a folder's on the way.
                fs::create_symlink(base / "victims" / "victim", shared / "high.dat");
                fs::create_symlink(base / "victims", shared / "sub");
                for (const char* l : {"high.dat", "sub"})
                    ASSERT_EQ(::lchown((shared / l).c_str(), c.link_owner, c.link_owner), 0);

                ASSERT_TRUE(set_protected_symlinks(ps) || ps == was);
                const std::optional<std::string> said = qlxtest::run_in_child(
                    [&] {
                        if (c.runner != ROOT && (::setgid(c.runner) != 0 || ::setuid(c.runner) != 0))
                            return std::string("cannot become ") + std::to_string(c.runner);
                        const std::string high = (shared / "high.dat").string();
                        std::vector<uint8_t> bytes;
                        std::string s = dos::read_file(high.c_str(), 100, bytes) ? "read" : "not read";
                        std::FILE* f = dos::open_read(high.c_str());
                        s += f ? ", opened" : ", not opened";
                        if (f) std::fclose(f);
                        s += dos::lock_file(high.c_str()) ? ", locked" : ", not locked";
                        dos::unlock_file();
                        s += replace(high, "new") ? ", written" : ", refused: " + std::string(std::strerror(errno));
                        s += replace(shared / "sub" / "victim", "new") ? ", through the folder" : ", nor there";
                        return s;
                    },
                    5000);
                set_protected_symlinks(was);
                ASSERT_TRUE(said.has_value());
                EXPECT_EQ(*said, c.followed
                                     ? "read, opened, locked, written, through the folder"
                                     : "not read, not opened, not locked, refused: Permission denied, nor there");
                EXPECT_EQ(qlxtest::read_file(base / "victims" / "victim"), c.followed ? "new" : "victim's");
                EXPECT_TRUE(fs::is_symlink(shared / "high.dat")) << "the link stays";
                EXPECT_EQ(entries(shared), (std::vector<std::string>{"high.dat", "sub"}));
                fs::remove_all(base);
            }
        }
    }
}

TEST_F(DosFiles, AHardLinkIsNeverWrittenThrough)
{
    // Another name of a file elsewhere put under high.dat. Replaced by a
    // new file, the name is simply given to that; in a folder that may not
    // be written, where the file would be rewritten in place, it is refused.
    fs::create_directory(dir / "elsewhere");
    for (bool in_place : {false, true}) {
        SCOPED_TRACE(in_place ? "in a folder that may not be written" : "replaced by a new file");
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove(dir / "high.dat");
        write(dir / "elsewhere" / "victim", "victim's");
        fs::create_hard_link(dir / "elsewhere" / "victim", dir / "high.dat");
        if (in_place) fs::permissions(dir, static_cast<fs::perms>(0555));
        errno = 0;
        EXPECT_EQ(replace(dir / "high.dat", "new"), !in_place);
        EXPECT_EQ(qlxtest::read_file(dir / "elsewhere" / "victim"), "victim's");
        EXPECT_EQ(qlxtest::read_file(dir / "high.dat"), in_place ? "victim's" : "new");
        EXPECT_EQ(links_to(dir / "elsewhere" / "victim"), in_place ? 2u : 1u);
        if (in_place) {
            EXPECT_EQ(errno, EMLINK);
        }
    }
}

TEST_F(DosFiles, AReplacedFileKeepsItsPermissions)
{
    // A table shared by a group stays writable for the group.
    write(dir / "shared", "old");
    fs::permissions(dir / "shared", static_cast<fs::perms>(0664));
    ASSERT_TRUE(replace(dir / "shared", "new"));
    EXPECT_EQ(fs::status(dir / "shared").permissions(), static_cast<fs::perms>(0664));
    // A new file gets what the umask gives any new file.
    const mode_t mask = ::umask(027);
    ASSERT_TRUE(replace(dir / "made", "x"));
    ::umask(mask);
    EXPECT_EQ(fs::status(dir / "made").permissions(), static_cast<fs::perms>(0640));
}

TEST_F(DosFiles, InAFolderThatMayNotBeWrittenAWritableFileIsRewrittenInPlace)
{
    // As a user the folder's permissions stop (nobody, when the tests run
    // as root, which they would not stop): the folder is another user's,
    // the files in it writable for all, the usual way to share a score file.
    write(dir / "longer", "1 1 3 and more than the new line\r\n");
    write(dir / "kept", "old");
    fs::permissions(dir / "longer", static_cast<fs::perms>(0666));
    fs::permissions(dir / "kept", static_cast<fs::perms>(0644));
    const ino_t before = inode(dir / "longer");
    const bool as_root = ::geteuid() == 0;
    fs::permissions(dir, static_cast<fs::perms>(as_root ? 0755 : 0555));
    const std::optional<std::string> said = qlxtest::run_in_child(
        [&] {
            if (as_root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return std::string("cannot become nobody");
            std::string s = replace(dir / "longer", "0 1 2\r\n") ? "longer: replaced" : "longer: failed";
            s += replace(dir / "kept", "new") ? ", kept: replaced" : ", kept: failed " + std::to_string(errno);
            s += replace(dir / "missing", "new") ? ", missing: made" : ", missing: failed " + std::to_string(errno);
            return s;
        },
        5000);
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(*said, "longer: replaced, kept: failed " + std::to_string(EACCES) + ", missing: failed " +
                         std::to_string(EACCES));
    EXPECT_EQ(qlxtest::read_file(dir / "longer"), "0 1 2\r\n") << "cut to the new length";
    EXPECT_EQ(inode(dir / "longer"), before) << "the same file, rewritten";
    EXPECT_EQ(qlxtest::read_file(dir / "kept"), "old");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"kept", "longer"}));

    // The same for the owner of a folder marked read-only: root included.
    fs::permissions(dir, static_cast<fs::perms>(0555));
    EXPECT_TRUE(replace(dir / "longer", "1 1 1\r\n"));
    EXPECT_EQ(qlxtest::read_file(dir / "longer"), "1 1 1\r\n");
    EXPECT_EQ(inode(dir / "longer"), before);
}

TEST_F(DosFiles, AFullDiskLeavesTheOldContentsWhole)
{
    for (bool in_place : {false, true}) {
        SCOPED_TRACE(in_place ? "rewritten in place" : "replaced by a new file");
        start_with("table", "the old contents", in_place);
        dos::fail_next_writes(1);
        errno = 0;
        EXPECT_FALSE(replace(dir / "table", std::string(5000, 'n')));
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(qlxtest::read_file(dir / "table"), "the old contents");
        EXPECT_EQ(entries(dir), std::vector<std::string>{"table"}) << "nothing left beside it";
        EXPECT_TRUE(replace(dir / "table", "new")) << "only the next write failed";
        EXPECT_EQ(qlxtest::read_file(dir / "table"), "new");
    }
}

TEST_F(DosFiles, ALockedFileIsReplacedUnderItsLock)
{
    // In place under the lock this program holds (not waiting for itself),
    // and by a new file: the lock holds until it is given up.
    for (bool in_place : {false, true}) {
        SCOPED_TRACE(in_place ? "in place" : "by a new file");
        start_with("high.dat", "old", in_place);
        ASSERT_TRUE(dos::lock_file((dir / "high.dat").c_str()));
        const std::optional<std::string> other = qlxtest::run_in_child(
            [&] {
                dos::set_lock_wait_ms(100);
                const bool got = dos::lock_file((dir / "high.dat").c_str());
                return got ? std::string("locked") : "waited in vain: " + std::to_string(errno);
            },
            3000);
        EXPECT_EQ(other, "waited in vain: " + std::to_string(EBUSY));
        EXPECT_TRUE(replace(dir / "high.dat", "new"));
        dos::unlock_file();
        EXPECT_EQ(qlxtest::read_file(dir / "high.dat"), "new");
        EXPECT_TRUE(dos::lock_file((dir / "high.dat").c_str()));
        dos::unlock_file();
    }
    // A missing file: its folder is locked until the file is made, and
    // nothing is made by the lock itself.
    fs::permissions(dir, fs::perms::owner_all);
    ASSERT_TRUE(dos::lock_file((dir / "none").c_str()));
    EXPECT_FALSE(fs::exists(dir / "none"));
    const std::optional<std::string> other = qlxtest::run_in_child(
        [&] {
            dos::set_lock_wait_ms(100);
            return std::string(dos::lock_file((dir / "none").c_str()) ? "locked" : "busy");
        },
        3000);
    EXPECT_EQ(other, "busy");
    EXPECT_TRUE(replace(dir / "none", "made"));
    dos::unlock_file();
    EXPECT_EQ(qlxtest::read_file(dir / "none"), "made");
}

} // namespace
