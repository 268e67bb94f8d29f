// The high-score screen and the name entry, run headless with console keys:
// who deserves a place, what is saved (into the table as the file holds it,
// which another game may have changed; or, when it cannot be, said on the
// screen), the two row layouts on screen, the line editor's keys, and the
// last key read only after the waiting ones.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "game/keyb.h"
#include "game/qlxh.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "platform/dos/dos.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/pcx.h"
#include "platform/pckeys.h"
#include "tests/support/child_process.h"
#include "tests/support/program_runner.h"
#include "tests/support/variables.h"
#include "tests/support/watcher.h"

#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

using namespace qlx;

// What the test program does between setting the display up and ending.
std::function<void()> body;
uint64_t returned_at_ms = 0;
gfx::Screen shown; // the screen as the program left it
std::vector<std::vector<uint8_t>> letter_blocks;

// Letter image k is a solid square of colour 100 + k.
void load_test_letters()
{
    letter_blocks.assign(28, {});
    static RasterBlock* table[28];
    for (int k = 0; k < 28; ++k) {
        std::vector<uint8_t> px(40 * 40, static_cast<uint8_t>(100 + k));
        letter_blocks[k] = gfx::make_block(px.data(), 40, 40);
        table[k] = letter_blocks[k].data();
    }
    boxdata = table;
}

int test_main(int, char**)
{
    res640();
    load_test_letters();
    vmode = TEXT_MODE;
    body();
    returned_at_ms = headless::now_ms();
    shown = gfx::screen();
    return 0;
}

std::string pcx(uint8_t fill, const RGB& entry5)
{
    std::vector<uint8_t> px(640 * 480, fill);
    RGB pal[256] = {};
    pal[5] = entry5;
    const std::vector<uint8_t> bytes = gfx::pcx_encode(px.data(), 640, 480, pal);
    return std::string(bytes.begin(), bytes.end());
}

// A high.dat image with entry i = {name, score, words, level}.
struct Entry {
    const char* name;
    uint32_t score;
    int16_t words, level;
};

std::string high_file(const std::vector<Entry>& entries)
{
    std::string b(190, '\0');
    for (size_t i = 0; i < entries.size(); ++i) {
        std::memcpy(&b[11 * i], entries[i].name, std::strlen(entries[i].name));
        for (int k = 0; k < 4; ++k) b[110 + 4 * i + k] = static_cast<char>(entries[i].score >> (8 * k));
        for (int k = 0; k < 2; ++k) {
            b[150 + 2 * i + k] = static_cast<char>(static_cast<uint16_t>(entries[i].words) >> (8 * k));
            b[170 + 2 * i + k] = static_cast<char>(static_cast<uint16_t>(entries[i].level) >> (8 * k));
        }
    }
    return b;
}

const std::vector<Entry> ten_entries = {
    {"ANN", 9000, 40, 4}, {"BO", 8000, 30, 3}, {"CY", 7000, 20, 2}, {"DEE", 600, 9, 1}, {"EVE", 500, 8, 1},
    {"FAY", 400, 7, 0},   {"GUS", 300, 6, 0},  {"HAL", 200, 5, 0},  {"IDA", 100, 4, 0}, {"JO", 50, 3, 0}};

class HighScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        options.program_name = "QLXPLAY";
        options.files = {{"qlxblunk.pic", pcx(0, {40, 80, 120})}, {"qlxscore.pic", pcx(7, {})}};
    }
    void TearDown() override { headless::reset(); }

    qlxtest::RunResult run(std::function<void()> fn)
    {
        body = std::move(fn);
        returned_at_ms = 0;
        result = qlxtest::run_main(test_main, options);
        return result;
    }
    std::string saved() { return qlxtest::read_file(result.dir / "high.dat"); }

    // While this player types the name "joe" for score, another game in the
    // folder ends and saves other's other_score (once the screen has been up
    // 50 ms). True when the other had saved by the time the screen ended.
    bool another_saves_meanwhile(const char* other, uint32_t other_score, uint32_t score)
    {
        headless::type_text("joe\r", 100);
        headless::type_text("x", 3000);
        bool other_saved = false;
        run([&] {
            qlxtest::Watcher::start(
                [&] {
                    const pid_t pid = qlxtest::start_child([&] {
                        qlxtest::reset_variables_of("game/qlxh.cpp");
                        loadhighscorelist();
                        savehighscoreentry(other, other_score, 1, 1);
                    });
                    int status = 0;
                    waitpid(pid, &status, 0);
                    return true;
                },
                50, 60);
            processhighscorelist(score, 12, 3);
            other_saved = qlxtest::Watcher::done_flag();
            qlxtest::Watcher::stop();
        });
        return other_saved;
    }

    // Counts the pixels of colour c in the rectangle x0..x1-1, y0..y1-1.
    static int count(int c, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += shown.pixels[y][x] == c;
        return n;
    }

    qlxtest::RunOptions options;
    qlxtest::RunResult result;
};

TEST_F(HighScreen, AGoodScoreIsEnteredUnderTheTypedNameAndSaved)
{
    options.files.push_back({"high.dat", high_file(ten_entries)});
    headless::type_text("joe\r", 100);
    headless::type_text("x", 3000);
    run([] {
        SetGameKeys();
        processhighscorelist(450, 12, 3);
        EXPECT_EQ(KeyBdFlags & 1, 0) << "the driver is removed for the console";
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_GE(returned_at_ms, 3000u);
    const std::string b = saved();
    ASSERT_EQ(b.size(), 190u);
    EXPECT_STREQ(&b[55], "JOE"); // entry 5, above FAY's 400
    EXPECT_STREQ(&b[66], "FAY");
    EXPECT_STREQ(&b[99], "IDA"); // JO's 50 fell off
    EXPECT_EQ(static_cast<uint8_t>(b[110 + 20]), 450 % 256);
    EXPECT_EQ(b[150 + 10], 12);
    EXPECT_EQ(b[170 + 10], 3);
    // The table is shown in the picture's palette, 8-bit components / 4.
    EXPECT_EQ(shown.palette[5].r, 10);
    EXPECT_EQ(shown.palette[5].g, 20);
    EXPECT_EQ(shown.palette[5].b, 30);
    // Small row of entry 5 at y = 380: the name in colour 20 at x = 173.
    EXPECT_GT(count(20, 173, 380, 197, 388), 0);
    EXPECT_EQ(count(20, 197, 380, 253, 388), 0);
}

TEST_F(HighScreen, AnotherGameThatEndedMeanwhileKeepsItsScore)
{
    // While this player types a name, another game in the folder ends and
    // saves its score: the table saved, and shown, holds both.
    options.files.push_back({"high.dat", high_file(ten_entries)});
    ASSERT_TRUE(another_saves_meanwhile("ZED", 8500, 450));
    const std::string b = saved();
    ASSERT_EQ(b.size(), 190u);
    EXPECT_STREQ(&b[11], "ZED");
    EXPECT_STREQ(&b[66], "JOE"); // below FAY's 400 was a place lower
    EXPECT_STREQ(&b[99], "HAL"); // IDA's 100 fell off too
    // Shown: ZED in large row 1 (y = 210), its Z letter image, and JOE in
    // small row 6 (y = 400).
    EXPECT_EQ(count(100 + 'Z' - 'A', 20, 210, 60, 250), 1600);
    EXPECT_GT(count(20, 173, 400, 197, 408), 0);
}

TEST_F(HighScreen, AScoreThatNoLongerMakesTheTableIsNotSavedAndTheTableSaysSo)
{
    // Both qualify when their screens open: this game's 500 and another's
    // 700, over the table's last 100. The other saves first, pushing the
    // 100 out; this one's 500 then ranks below the ten best and must not
    // push out the 600 in its turn.
    const std::vector<Entry> table = {
        {"ANN", 9000, 1, 1}, {"BO", 8000, 1, 1},  {"CY", 7000, 1, 1},  {"DEE", 6000, 1, 1}, {"EVE", 5000, 1, 1},
        {"FAY", 4000, 1, 1}, {"GUS", 3000, 1, 1}, {"HAL", 2000, 1, 1}, {"IDA", 600, 1, 1},  {"JO", 100, 1, 1}};
    options.files.push_back({"high.dat", high_file(table)});
    ASSERT_TRUE(another_saves_meanwhile("BEA", 700, 500));
    const std::string b = saved();
    ASSERT_EQ(b.size(), 190u);
    EXPECT_STREQ(&b[88], "BEA");
    EXPECT_STREQ(&b[99], "IDA");
    EXPECT_EQ(b.find("JOE"), std::string::npos);
    // Shown: the table as saved (BEA in small row 8, y = 440), and the
    // notice between the title and the table, centred: 36 characters of 8
    // pixels from x = 176.
    EXPECT_GT(count(20, 173, 440, 197, 448), 0);
    EXPECT_EQ(count(20, 0, 116, 176, 124), 0);
    EXPECT_EQ(count(20, 464, 116, 640, 124), 0);
    EXPECT_GT(count(20, 176, 116, 184, 124), 0);
    EXPECT_GT(count(20, 448, 116, 464, 124), 0);
}

TEST_F(HighScreen, ASharedTableIsSavedAndOneThatCannotBeSaysSo)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
        bool saved;
    };
    static fs::path shared; // a table in another folder
    const Case cases[] = {
        {"in a folder that may not be written", [](const fs::path& d) { fs::permissions(d, fs::perms(0555)); }, true},
        {"a link to a shared table",
         [](const fs::path& d) {
             fs::rename(d / "high.dat", shared);
             fs::create_symlink(shared, d / "high.dat");
         },
         true},
        {"marked read-only", [](const fs::path& d) { fs::permissions(d / "high.dat", fs::perms::owner_read); }, false},
        {"a link another user put there",
         [](const fs::path& d) {
             fs::rename(d / "high.dat", shared);
             fs::create_symlink(shared, d / "high.dat");
             ASSERT_EQ(lchown((d / "high.dat").c_str(), 65534, 65534), 0);
         },
         false},
        {"a FIFO",
         [](const fs::path& d) {
             fs::remove(d / "high.dat");
             ASSERT_EQ(mkfifo((d / "high.dat").c_str(), 0666), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool planted = std::string(c.what) == "a link another user put there";
        if (planted && geteuid() != 0) continue; // only root can make a link of another user's
        headless::reset();
        shared = qlxtest::make_temp_dir("shared") / "high.dat";
        options.files.resize(2);
        options.files.push_back({"high.dat", high_file(ten_entries)});
        options.prepare = c.prepare;
        headless::type_text("joe\r", 100);
        headless::type_text("x", 3000);
        run([] { processhighscorelist(450, 12, 3); });
        fs::permissions(result.dir, fs::perms::owner_all, fs::perm_options::add);
        const bool link = fs::is_symlink(result.dir / "high.dat");
        const fs::path table = link ? shared : result.dir / "high.dat";
        const std::string b = fs::is_regular_file(table) ? qlxtest::read_file(table) : "";
        if (c.saved) {
            ASSERT_EQ(b.size(), 190u);
            EXPECT_STREQ(&b[55], "JOE");
        } else {
            EXPECT_EQ(b.find("JOE"), std::string::npos);
        }
        EXPECT_EQ(link, std::string(c.what) == "a link to a shared table" || planted) << "the link stays";
        // The table is shown with the entry either way (a FIFO or another
        // user's link is no table: JOE heads an empty one); a score not
        // saved is said between the title and the table.
        if (std::string(c.what) == "a FIFO" || planted)
            EXPECT_EQ(count(100 + 'J' - 'A', 20, 160, 60, 200), 1600);
        else
            EXPECT_GT(count(20, 173, 380, 197, 388), 0);
        EXPECT_EQ(count(20, 0, 116, 640, 124) > 0, !c.saved);
    }
}

TEST_F(HighScreen, ScoresThatEarnNoPlace)
{
    struct Case {
        const char* what;
        bool with_file;
        uint32_t score;
    };
    const Case cases[] = {
        {"equal to entry 9", true, 50},
        {"zero on an empty table", false, 0},
        {"the view-only score", true, VIEW_ONLY_SCORE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::reset();
        options.files.resize(2);
        if (c.with_file) options.files.push_back({"high.dat", high_file(ten_entries)});
        // Keys already waiting are discarded, never a name; the table
        // closes only with the key that comes after it is drawn.
        headless::type_text("ab\r", 100);
        headless::type_text("x", 2000);
        const uint32_t score = c.score;
        run([score] {
            dos::delay(500);
            if (score != VIEW_ONLY_SCORE) SetGameKeys();
            processhighscorelist(score, 1, 1);
            EXPECT_EQ(KeyBdFlags & 1, 0);
        });
        EXPECT_GE(returned_at_ms, 2000u);
        EXPECT_EQ(saved(), c.with_file ? high_file(ten_entries) : "");
        EXPECT_EQ(count(7, 0, 0, 640, 480), 0) << "the entry picture was not drawn";
    }
}

TEST_F(HighScreen, RowLayouts)
{
    options.files.push_back(
        {"high.dat", high_file({{"AxC", 123456789, 7, 1000}, {"", 5, 0, 0}, {"Z", 1, 1, 1}, {"KIM", 42, 3, 2}})});
    headless::type_text("x", 1000);
    run([] { processhighscorelist(VIEW_ONLY_SCORE, 0, 0); });

    // Large row 0 (y = 160): letter images at 20 + 40k; the 'x' has none.
    EXPECT_EQ(count(100, 20, 160, 60, 200), 1600);
    EXPECT_EQ(count(0, 60, 160, 100, 200), 1600);
    EXPECT_EQ(count(102, 100, 160, 140, 200), 1600);
    // An empty name draws nothing (row 1 at y = 210).
    EXPECT_EQ(count(0, 20, 210, 440, 250), 40 * 420);

    // Numbers at y + 5: placeholders of unlit segments, the value OR-ed in
    // and right-aligned; nine digits start one cell left of the placeholder.
    const int y = 165;
    EXPECT_GT(count(20, 492, y, 500, y + 16), 0); // outside: 0 | 20
    EXPECT_EQ(count(20, 440, y, 492, y + 16), 0);
    EXPECT_GT(count(52, 556, y, 564, y + 16), 0); // the last digit, 9
    EXPECT_GT(count(52, 500, y, 564, y + 16), 0); // over the placeholder
    EXPECT_GT(count(32, 500, y, 564, y + 16), 0);
    EXPECT_GT(count(22, 442, y, 450, y + 16), 0); // level 1000 runs past it too
    EXPECT_GT(count(54, 594, y, 618, y + 16), 0); // words in 594..617
    EXPECT_EQ(count(54, 594, y, 610, y + 16), 0); // "7" only in the last cell

    // Small row 3 (y = 340): name text at 173, placeholders at 283/333/427.
    EXPECT_GT(count(20, 173, 340, 197, 348), 0);
    EXPECT_GT(count(32, 283, 340, 307, 356), 0);
    EXPECT_EQ(count(54, 283, 340, 299, 356), 0); // level 2 in the last cell
    EXPECT_GT(count(54, 299, 340, 307, 356), 0);
    EXPECT_EQ(count(52, 333, 340, 381, 356), 0); // score 42 in the last two
    EXPECT_GT(count(52, 381, 340, 397, 356), 0);
    EXPECT_GT(count(54, 443, 340, 451, 356), 0); // words 3
    // Entry 9 is empty: placeholders with a 0 in each last cell.
    EXPECT_EQ(count(54, 283, 460, 299, 476), 0);
    EXPECT_GT(count(54, 299, 460, 307, 476), 0);
    EXPECT_EQ(count(52, 333, 460, 389, 476), 0);
    EXPECT_GT(count(52, 389, 460, 397, 476), 0);
    EXPECT_EQ(count(20, 173, 460, 640, 468), 0);
}

TEST_F(HighScreen, NameEntryKeys)
{
    struct Case {
        std::vector<std::function<void(uint64_t)>> keys;
        const char* name;
        bool cursor_blanked = true; // Esc blanks only the first cell
    };
    auto text = [](const char* s) { return [s](uint64_t at) { headless::type_text(s, at); }; };
    auto left_arrow = [](uint64_t at) { headless::key_press(plat::pc::LEFT, at); };
    const Case cases[] = {
        {{text("abc\r")}, "ABC"},         {{text("a1 ,b-c;\r")}, "ABC"}, {{text("abcdefghijk\r")}, "ABCDEFGHI"},
        {{text("\b\bab\bc\r")}, "AC"},    {{text("ab\x1b")}, "", false}, {{text("\r")}, ""},
        {{left_arrow, text("a\r")}, "A"}, // 0 and scan code 'K': not a letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::reset();
        uint64_t at = 100;
        for (const auto& k : c.keys) {
            k(at);
            at += 1000;
        }
        static std::string got;
        static int16_t len, x, y;
        run([] {
            char buf[11] = " ";
            x = 250;
            y = 339;
            len = getinput(&x, &y, 10, buf);
            got = buf;
        });
        EXPECT_EQ(got, c.name);
        EXPECT_EQ(len, static_cast<int16_t>(std::strlen(c.name)));
        EXPECT_EQ(x, 258);
        EXPECT_EQ(y, 339);
        if (!c.cursor_blanked) continue;
        // The cursor is blanked: nothing lit after the name.
        const int end = 258 + 8 * len;
        EXPECT_EQ(count(20, end, 339, 640, 347), 0);
        EXPECT_EQ(count(20, 258, 339, end, 347) > 0, len > 0);
    }
}

} // namespace
