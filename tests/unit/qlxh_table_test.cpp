// The high-score table: insertion order and ties, the file's byte layout,
// loading of short, long, missing and odd files, and saving that never
// loses the old table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/qlxh.h"
#include "platform/dos/files.h"
#include "tests/support/variables.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& p, const Bytes& b)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A high.dat image built field by field in the documented layout.
struct HighFile {
    Bytes bytes = Bytes(190, 0);
    void name(int i, const char* s) { std::memcpy(&bytes[11 * i], s, std::strlen(s) + 1); }
    void score(int i, uint32_t v)
    {
        for (int k = 0; k < 4; ++k) bytes[110 + 4 * i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    void words(int i, int16_t v)
    {
        bytes[150 + 2 * i] = static_cast<uint8_t>(v);
        bytes[151 + 2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
    }
    void level(int i, int16_t v)
    {
        bytes[170 + 2 * i] = static_cast<uint8_t>(v);
        bytes[171 + 2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
    }
};

class HighTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_ = fs::current_path();
        char tmpl[] = "/tmp/qlxh_testXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::current_path(dir_);
        qlxtest::reset_variables_of("game/qlxh.cpp");
    }
    void TearDown() override
    {
        dos::fail_next_writes(0);
        fs::current_path(old_);
        fs::remove_all(dir_);
        qlxtest::reset_variables_of("game/qlxh.cpp");
    }
    // Entry i as "name:score:words:level".
    static std::string entry(int i)
    {
        return std::string(qlx::names[i]) + ":" + std::to_string(qlx::scores[i]) + ":" +
               std::to_string(qlx::highwords[i]) + ":" + std::to_string(qlx::highlevels[i]);
    }
    static void set_table(const std::vector<std::pair<const char*, uint32_t>>& rows)
    {
        for (size_t i = 0; i < rows.size(); ++i) {
            std::strcpy(qlx::names[i], rows[i].first);
            qlx::scores[i] = rows[i].second;
            qlx::highwords[i] = static_cast<int16_t>(i);
            qlx::highlevels[i] = static_cast<int16_t>(100 + i);
        }
    }
    fs::path old_, dir_;
};

TEST_F(HighTable, InsertionKeepsTiesAsTheExchangeSortLeavesThem)
{
    set_table({{"A", 900},
               {"B", 800},
               {"C", 750},
               {"P", 700},
               {"Q", 700},
               {"R", 700},
               {"G", 600},
               {"H", 500},
               {"I", 400},
               {"J", 300}});
    qlx::changehighscorelist("NEW", 720, 33, 4);
    const char* expected[] = {"A:900:0:100", "B:800:1:101", "C:750:2:102", "NEW:720:33:4", "Q:700:4:104",
                              "R:700:5:105", "P:700:3:103", "G:600:6:106", "H:500:7:107",  "I:400:8:108"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(entry(i), expected[i]) << "entry " << i;
}

TEST_F(HighTable, InsertionEdgeCases)
{
    // A score equal to entry 8's stays below it.
    set_table(
        {{"A", 90}, {"B", 80}, {"C", 70}, {"D", 60}, {"E", 50}, {"F", 40}, {"G", 30}, {"H", 20}, {"I", 10}, {"J", 5}});
    qlx::changehighscorelist("TIE", 10, 1, 1);
    EXPECT_EQ(entry(8), "I:10:8:108");
    EXPECT_EQ(entry(9), "TIE:10:1:1");

    // On an empty table any score of at least 1 becomes entry 0.
    qlxtest::reset_variables_of("game/qlxh.cpp");
    qlx::changehighscorelist("ONE", 1, 2, 3);
    EXPECT_EQ(entry(0), "ONE:1:2:3");
    for (int i = 1; i < 10; ++i) EXPECT_EQ(entry(i), ":0:0:0");

    // A ten-character name fills its slot with the terminator; a longer text
    // is cut there rather than spilling into the next slot.
    qlx::changehighscorelist("ABCDEFGHIJ", 7, 0, 0);
    EXPECT_STREQ(qlx::names[0], "ABCDEFGHIJ");
    EXPECT_EQ(qlx::names[0][10], 0);
    std::strcpy(qlx::names[2], "KEEP");
    qlx::changehighscorelist("ABCDEFGHIJKLMNOP", 0, 0, 0);
    EXPECT_STREQ(qlx::names[2], "KEEP");
    EXPECT_STREQ(qlx::names[9], "ABCDEFGHIJ");
}

TEST_F(HighTable, UnsortedFileIsFullySortedByTheNextInsertion)
{
    HighFile f;
    const uint32_t s[10] = {5, 70, 3, 900, 0, 44, 44, 1000, 2, 8};
    for (int i = 0; i < 10; ++i) {
        f.score(i, s[i]);
        f.name(i, std::string(1, static_cast<char>('A' + i)).c_str());
    }
    write_bytes("high.dat", f.bytes);
    qlx::loadhighscorelist();
    qlx::changehighscorelist("Z", 1, 0, 0); // replaces the 8 of entry 9
    const uint32_t sorted[10] = {1000, 900, 70, 44, 44, 5, 3, 2, 1, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(qlx::scores[i], sorted[i]) << i;
    EXPECT_STREQ(qlx::names[0], "H");
    EXPECT_STREQ(qlx::names[8], "Z");
}

TEST_F(HighTable, SaveWritesTheLayoutAndLoadReadsItBack)
{
    qlx::changehighscorelist("BOB", 0x01020304, -2, 0x0506);
    qlx::changehighscorelist("AL", 0xFFFFFFFF, 300, 1);
    qlx::savehighscorelist();
    const Bytes b = read_bytes("high.dat");
    ASSERT_EQ(b.size(), 190u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[0])), "AL");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[11])), "BOB");
    EXPECT_EQ(Bytes(b.begin() + 110, b.begin() + 118), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1}));
    EXPECT_EQ(Bytes(b.begin() + 150, b.begin() + 154), (Bytes{0x2C, 0x01, 0xFE, 0xFF}));
    EXPECT_EQ(Bytes(b.begin() + 170, b.begin() + 174), (Bytes{1, 0, 6, 5}));
    EXPECT_FALSE(fs::exists("high.dat.new"));

    qlxtest::reset_variables_of("game/qlxh.cpp");
    qlx::loadhighscorelist();
    EXPECT_EQ(entry(0), "AL:4294967295:300:1");
    EXPECT_EQ(entry(1), "BOB:16909060:-2:1286");
    EXPECT_EQ(entry(2), ":0:0:0");
}

TEST_F(HighTable, OddFilesLoadWithoutReadingPastTheirEnd)
{
    // Missing: the arrays keep what they held.
    std::strcpy(qlx::names[0], "OLD");
    qlx::scores[0] = 77;
    qlx::loadhighscorelist();
    EXPECT_EQ(entry(0), "OLD:77:0:0");

    // Short: the names and the first two whole scores are taken; the third,
    // cut in the middle, and everything after keep their values.
    qlx::scores[2] = 55;
    qlx::highwords[0] = 9;
    HighFile f;
    f.name(0, "NEW");
    f.score(0, 10);
    f.score(1, 20);
    f.score(2, 0x30303030);
    f.bytes.resize(110 + 8 + 2);
    write_bytes("high.dat", f.bytes);
    qlx::loadhighscorelist();
    EXPECT_EQ(entry(0), "NEW:10:9:0");
    EXPECT_EQ(qlx::scores[1], 20u);
    EXPECT_EQ(qlx::scores[2], 55u);

    // A name with no terminator in its 11 bytes ends after 10 characters;
    // bytes past 190 are not read.
    HighFile g;
    std::memset(g.bytes.data(), 'X', 22);
    g.score(9, 5);
    g.bytes.resize(300, 0xAA);
    write_bytes("high.dat", g.bytes);
    qlx::loadhighscorelist();
    EXPECT_STREQ(qlx::names[0], "XXXXXXXXXX");
    EXPECT_STREQ(qlx::names[1], "XXXXXXXXXX");
    EXPECT_EQ(qlx::scores[9], 5u);
    EXPECT_EQ(qlx::highlevels[9], 0);
    qlx::changehighscorelist("Y", 6, 0, 0); // sorting such names stays in bounds
    EXPECT_STREQ(qlx::names[0], "Y");
}

TEST_F(HighTable, AFailedSaveLeavesTheOldFileWhole)
{
    HighFile f;
    f.name(0, "KEPT");
    f.score(0, 123);
    write_bytes("high.dat", f.bytes);
    // The disk fills up while the new table is written.
    dos::fail_next_writes(1);
    qlx::changehighscorelist("LOST", 999, 0, 0);
    EXPECT_EQ(qlx::savehighscorelist(), 0);
    EXPECT_EQ(read_bytes("high.dat"), f.bytes);
    EXPECT_STREQ(qlx::names[0], "LOST"); // the table in memory still has it
    int files = 0;
    for (const auto& e : fs::directory_iterator(".")) files += e.path() != "./high.dat";
    EXPECT_EQ(files, 0) << "nothing left beside it";
    EXPECT_EQ(qlx::savehighscorelist(), 1);
}

TEST_F(HighTable, AnEntryIsSavedOnlyWhenItStillHasAPlaceInTheTableAsSaved)
{
    // The table in memory is the one loaded when the game ended; the file
    // may hold better scores by now. Ties with the last entry have no place.
    struct Case {
        uint32_t last_in_file, score;
        int16_t result;
    };
    const Case cases[] = {{100, 101, 1}, {100, 100, qlx::NO_PLACE}, {100, 99, qlx::NO_PLACE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.score) + " against " + std::to_string(c.last_in_file));
        HighFile f;
        for (int i = 0; i < 10; ++i) {
            f.name(i, "OLD");
            f.score(i, c.last_in_file + static_cast<uint32_t>(9 - i));
        }
        write_bytes("high.dat", f.bytes);
        qlxtest::reset_variables_of("game/qlxh.cpp"); // loaded before the file filled up
        EXPECT_EQ(qlx::savehighscoreentry("NEW", c.score, 1, 1), c.result);
        if (c.result == 1) {
            EXPECT_EQ(entry(9), "NEW:" + std::to_string(c.score) + ":1:1");
        } else {
            EXPECT_EQ(read_bytes("high.dat"), f.bytes);
            EXPECT_EQ(entry(9), "OLD:" + std::to_string(c.last_in_file) + ":0:0") << "the table as saved";
        }
    }
}

TEST_F(HighTable, AReadOnlyFileIsNotReplaced)
{
    // Marked read-only: kept whoever runs the game, root included.
    HighFile f;
    f.score(0, 5);
    write_bytes("high.dat", f.bytes);
    fs::permissions("high.dat", fs::perms::owner_read);
    qlx::changehighscorelist("X", 50, 0, 0);
    EXPECT_EQ(qlx::savehighscorelist(), 0);
    EXPECT_EQ(read_bytes("high.dat"), f.bytes);
}

} // namespace
