// The one-line settings files: what the reader makes of a line, the bytes
// the writer leaves, and the failures that end the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "backend/headless/headless.h"
#include "settings/settings.h"
#include "tests/support/program_runner.h"

namespace fs = std::filesystem;

namespace {

int16_t got[3];
int16_t to_write[3];
int cleanups = 0;

void count_cleanup() { ++cleanups; }

// A program's own clean-up, as the game and the launcher set theirs.
int read_main(int, char**)
{
    settings_cleanup = count_cleanup;
    got[0] = got[1] = got[2] = -99;
    loadsettings("quillax2.cfg", got[0], got[1], got[2]);
    return 0;
}

int write_main(int, char**)
{
    settings_cleanup = count_cleanup;
    savesettings("quillax.cfg", to_write[0], to_write[1], to_write[2]);
    return 0;
}

class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        cleanups = 0;
    }

    qlxtest::RunResult read_line(const std::string& contents)
    {
        qlxtest::RunOptions o;
        o.files = {{"quillax2.cfg", contents}};
        return qlxtest::run_main(read_main, o);
    }
};

TEST_F(SettingsFiles, ReaderTakesTheFirstThreeNumbersOfTheFirstLine)
{
    struct Case {
        const char* contents;
        int16_t sound, music, timeset;
    } const cases[] = {
        {"0 1 2\r\n", 0, 1, 2},
        {"1 1 0\r\n", 1, 1, 0},
        {"2 0 1\r\n", 2, 0, 1},
        {"0 0 3 and more text\r\n9 9 9\r\n", 0, 0, 3},
        {"   0\t1\t\t2\n", 0, 1, 2},              // leading spaces, tabs, LF alone
        {"-1 +1 3", -1, 1, 3},                    // signs, no line end
        {"5\r\n", 5, 0, 1},                       // missing values: 0, 0, 1
        {"4 x 2\r\n", 4, 0, 1},                   // parsing stops at the first non-number
        {"", 0, 0, 1},                            // empty file
        {"\r\n1 1 1\r\n", 0, 0, 1},               // only the first line counts
        {"99999 -99999 7\r\n", 32767, -32768, 7}, // beyond 16 bits: kept at the limits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents);
        auto r = read_line(c.contents);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(got[0], c.sound);
        EXPECT_EQ(got[1], c.music);
        EXPECT_EQ(got[2], c.timeset);
    }
}

TEST_F(SettingsFiles, ReaderUsesAtMost79CharactersOfTheLine)
{
    // The third number starts at character 79: only its first digit is read.
    std::string line = "1 1" + std::string(75, ' ') + "23\r\n";
    ASSERT_EQ(line.find('2'), 78u);
    auto r = read_line(line);
    EXPECT_EQ(got[2], 2);
    EXPECT_EQ(r.exit_code, 0);
}

TEST_F(SettingsFiles, MissingFileEndsWithItsMessage)
{
    auto r = qlxtest::run_main(read_main);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "File quillax2.cfg not found\n");
    EXPECT_EQ(got[0], -99);
    EXPECT_EQ(cleanups, 1);
}

TEST_F(SettingsFiles, WriterLeavesTheExampleBytesAndNothingBeside)
{
    to_write[0] = 0;
    to_write[1] = 1;
    to_write[2] = 2;
    qlxtest::RunOptions o;
    o.files = {{"quillax.cfg", "1 1 3 old contents that are longer\r\n"}};
    auto r = qlxtest::run_main(write_main, o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(qlxtest::read_file(r.dir / "quillax.cfg"), "0 1 2\r\n");
    int files = 0;
    for (const auto& e : fs::directory_iterator(r.dir)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);

    to_write[0] = -3;
    to_write[1] = 10;
    to_write[2] = 0;
    r = qlxtest::run_main(write_main); // no file yet: created
    EXPECT_EQ(qlxtest::read_file(r.dir / "quillax.cfg"), "-3 10 0\r\n");
    EXPECT_EQ(cleanups, 0);
}

TEST_F(SettingsFiles, AReadOnlyFileIsAnErrorAndAReadOnlyFolderIsWrittenInPlace)
{
    // Marked read-only (which stops root too): a file is not written; in a
    // folder that may not be written, a file that may is rewritten in place.
    struct Case {
        const char* what;
        bool file_ro, folder_ro;
        int code;
        const char* out;
        const char* after;
    } const cases[] = {
        {"read-only file", true, false, 1, "Error in write to quillax.cfg\n", "1 1 3 and more\r\n"},
        {"read-only file in a read-only folder", true, true, 1, "Error in write to quillax.cfg\n",
         "1 1 3 and more\r\n"},
        {"writable file in a read-only folder", false, true, 0, "", "0 0 0\r\n"},
    };
    to_write[0] = to_write[1] = to_write[2] = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cleanups = 0;
        fs::path dir = qlxtest::make_temp_dir("ro");
        fs::path file = dir / "quillax.cfg";
        {
            std::FILE* f = std::fopen(file.c_str(), "wb");
            std::fputs("1 1 3 and more\r\n", f);
            std::fclose(f);
        }
        const auto no_write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        if (c.file_ro) fs::permissions(file, no_write, fs::perm_options::remove);
        if (c.folder_ro) fs::permissions(dir, no_write, fs::perm_options::remove);
        // The writer runs in this folder, which holds the protection.
        qlxtest::reset_platform();
        fs::path saved = fs::current_path();
        fs::current_path(dir);
        headless::clear_stdout();
        int code = plat::run_program(write_main, 1, nullptr);
        std::string out = headless::stdout_text();
        fs::current_path(saved);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(cleanups, c.code);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(qlxtest::read_file(file), c.after);
        int files = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            (void)e;
            ++files;
        }
        EXPECT_EQ(files, 1);
    }
}

} // namespace
