// Loading the 26 word files (line ends, odd lines, full records, missing
// files, line-buffer failures) and looking words up.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/runtime.h"
#include "tests/unit/words_fixture.h"

namespace {

using words_fixture::write_text;

class Dictionary : public words_fixture::WordsTest {
protected:
    // Every file empty except those given: (letter number, contents).
    static void write_files(std::initializer_list<std::pair<int, std::string>> files, int missing = 0)
    {
        for (int n = 1; n <= 26; ++n)
            if (n != missing) write_text(filename(n), "");
        for (const auto& [n, text] : files) write_text(filename(n), text);
    }

    static std::string filename(int n)
    {
        std::string s = "d";
        s += std::to_string(n);
        s += ".dat";
        return s;
    }

    static std::string record(int n)
    {
        std::string s;
        const qlx::dictionary& d = qlx::worddata[n - 1];
        for (int i = 0; i < d.numwords; ++i) {
            if (i) s += ' ';
            s += d.word[i];
        }
        return s;
    }

    // Runs the loader; the exit code when it ended the program, else -1.
    static int load()
    {
        headless::clear_stdout();
        try {
            qlx::load_dictionary();
        } catch (const plat::ProgramExit& e) {
            return e.code;
        }
        return -1;
    }
};

TEST_F(Dictionary, LineEndsAndLastLines)
{
    write_files({
        {1, "ant\nants\r\napes\r\n"},
        {2, "bee\r\nbees"}, // four letters, no line end
        {26, "zany\nzoo"},  // three letters, no line end
        {25, "yes\r"},      // a lone CR before the end of the file
    });
    ASSERT_EQ(load(), -1);
    EXPECT_EQ(record(1), "ant ants apes");
    EXPECT_EQ(record(2), "bee bees");
    EXPECT_EQ(record(26), "zany zoo");
    EXPECT_EQ(record(25), "yes");
    EXPECT_EQ(qlx::worddata[2].numwords, 0);
    // A three-letter slot is zero after its word, like every unused slot.
    EXPECT_EQ(std::memcmp(qlx::worddata[0].word[0], "ant\0\0", 5), 0);
    for (int i = 3; i < qlx::MAXWORDS; ++i)
        ASSERT_EQ(std::memcmp(qlx::worddata[0].word[i], "\0\0\0\0\0", 5), 0) << "slot " << i;
}

TEST_F(Dictionary, LinesThatAreNotWordsAreSkipped)
{
    const std::string longline(10000, 'd');
    write_files({{4, "do\n\ndogs1\ndoggy\nDOG\nd g\ndot\r\nd\rg\n" + longline + "\n" + std::string("d\0g\n", 4) +
                         "dame\n\n\ndome"}});
    ASSERT_EQ(load(), -1);
    EXPECT_EQ(record(4), "dot dame dome");
}

TEST_F(Dictionary, AFileIsReadNoFurtherThanItsFirstMegabyte)
{
    // "gem" ends exactly at the megabyte; "gnu" lies beyond it.
    const std::string head = "gap\n";
    const std::string junk((1 << 20) - head.size() - 4, 'x');
    write_files({{7, head + junk.substr(0, junk.size() - 1) + "\ngem\ngnu\n"}, {8, "hat\n"}});
    ASSERT_EQ(load(), -1);
    EXPECT_EQ(record(7), "gap gem");
    EXPECT_EQ(record(8), "hat");
}

TEST_F(Dictionary, RecordHoldsAtMost350Words)
{
    std::string many;
    for (int i = 0; i < 400; ++i) {
        char w[5] = {'e', static_cast<char>('a' + i / 26 % 26), static_cast<char>('a' + i % 26), 'x', 0};
        many += std::string(w) + "\n";
    }
    write_files({{5, many}, {6, "fig\n"}});
    ASSERT_EQ(load(), -1);
    EXPECT_EQ(qlx::worddata[4].numwords, 350);
    EXPECT_STREQ(qlx::worddata[4].word[349], "enlx"); // word 350 of the file
    EXPECT_EQ(record(6), "fig");
}

// Files of random bytes, biased towards letters and line ends: whatever is
// stored is a word of three or four lower-case letters in a zeroed slot.
TEST_F(Dictionary, GarbageFilesGiveOnlyWords)
{
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnop\n\n\n\n\r\r A\t\xff";
    for (int n = 1; n <= 26; ++n) {
        std::string text;
        for (int i = 0; i < 6000; ++i)
            text += next() % 7 ? alphabet[next() % alphabet.size()] : static_cast<char>(next());
        write_text(filename(n), text);
    }
    ASSERT_EQ(load(), -1);
    int total = 0;
    for (int n = 0; n < 26; ++n) {
        const qlx::dictionary& d = qlx::worddata[n];
        ASSERT_GE(d.numwords, 0);
        ASSERT_LE(d.numwords, qlx::MAXWORDS);
        total += d.numwords;
        for (int i = 0; i < qlx::MAXWORDS; ++i) {
            const char* w = d.word[i];
            const size_t len = strnlen(w, 5);
            if (i >= d.numwords) {
                ASSERT_EQ(len, 0u) << "record " << n << " slot " << i;
                continue;
            }
            ASSERT_TRUE(len == 3 || len == 4) << "record " << n << " slot " << i;
            for (size_t k = 0; k < 5; ++k)
                ASSERT_TRUE(k < len ? (w[k] >= 'a' && w[k] <= 'z') : w[k] == 0) << "record " << n << " slot " << i;
        }
    }
    EXPECT_GT(total, 0);
}

// The shipped word lists: every line is stored, and every word sits in the
// record of its initial.
TEST_F(Dictionary, ShippedWordListsLoadWhole)
{
    const std::filesystem::path data = QLX_DATA_DIR;
    if (!std::filesystem::exists(data / "d26.dat")) GTEST_SKIP() << "no generated data in " << data;
    for (int n = 1; n <= 26; ++n) std::filesystem::copy_file(data / filename(n), filename(n));
    ASSERT_EQ(load(), -1);
    for (int n = 1; n <= 26; ++n) {
        const std::string text = qlxtest::read_file(filename(n));
        const auto lines = std::count(text.begin(), text.end(), '\n') + (!text.empty() && text.back() != '\n');
        const qlx::dictionary& d = qlx::worddata[n - 1];
        EXPECT_EQ(d.numwords, lines) << filename(n);
        for (int i = 0; i < d.numwords; ++i)
            ASSERT_EQ(d.word[i][0], 'a' + n - 1) << filename(n) << " word " << d.word[i];
    }
}

TEST_F(Dictionary, MissingFileEndsTheProgramAfterTheFilesBefore)
{
    write_files({{25, "yak\n"}}, 26);
    EXPECT_EQ(load(), 1);
    EXPECT_EQ(headless::stdout_text(), "Something happened during the dictionary read, file d26.dat\n");
    EXPECT_EQ(record(25), "yak");
}

TEST_F(Dictionary, LineBufferFailures)
{
    struct Case {
        int failing_allocation;
        const char* message;
    };
    const Case cases[] = {
        {1, "Wordtemp initialization failed"},
        {2, "This sucks-wordtemp reinitialization failed"}, // after the first word
    };
    for (const Case& k : cases) {
        write_files({{1, "ant\nape\n"}});
        fortify::fail_allocation_number(k.failing_allocation);
        EXPECT_EQ(load(), 1) << k.message;
        EXPECT_EQ(headless::stdout_text(), k.message);
        fortify::fail_next_allocations(0);
    }
}

TEST_F(Dictionary, CheckWord)
{
    write_files({{3, "cat\ncow\ncat\n"}, {1, "ant\n"}});
    ASSERT_EQ(load(), -1);

    struct Case {
        const char* candidate;
        int16_t result;
    };
    const Case cases[] = {
        {"CAT", 0}, // only the choice of record ignores case
        {"Cat", 0},
        {"ca t", 0},
        {" cat", 0},
        {"dog", 0},
        {"{at", 0}, // codes just past z, the bomb and a blast cell in lower case
        {"|at", 0},
        {"@at", 0},
        {"\xff"
         "at",
         0},
        {"\x7f"
         "at",
         0},
        {"cats", 0},
        {"ca", 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(qlx::check_word(k.candidate), k.result) << '"' << k.candidate << '"';
        EXPECT_EQ(qlx::playerwords, 0) << '"' << k.candidate << '"';
        EXPECT_EQ(qlx::playerscore, 0u);
        EXPECT_EQ(qlx::wordcounter, -1);
    }

    // A word listed twice is credited once.
    EXPECT_EQ(qlx::check_word("cat"), 1);
    EXPECT_EQ(chart(), "cat:17");
    EXPECT_EQ(qlx::playerwords, 1);
    EXPECT_EQ(qlx::playerscore, 17u);
    EXPECT_EQ(qlx::check_word("cow"), 1);
    EXPECT_EQ(qlx::check_word("ant"), 1);
    EXPECT_EQ(qlx::playerwords, 3);
}

} // namespace
