// Word detection around a cell: which candidates are tried and in what
// order, how horizontal and vertical words are removed, what is redrawn, the
// word sound and rowdown.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/vatint.h"
#include "game/words.h"
#include "platform/sound/sound.h"
#include "tests/unit/words_fixture.h"

namespace {

using words_fixture::EMPTY_COLOUR;
using words_fixture::letter_colour;

class WordDetection : public words_fixture::WordsTest {
protected:
    // The chart's words, oldest first, blank-separated.
    static std::string chartwords()
    {
        std::string s;
        for (int i = 0; i <= qlx::wordcounter; ++i) {
            if (!s.empty()) s += ' ';
            s += qlx::wordchart[i].words;
        }
        return s;
    }

    static void land(int c, int r)
    {
        qlx::col = static_cast<int16_t>(c);
        qlx::row = static_cast<int16_t>(r);
    }

    // Paints the screen cell (c, r) in a colour no drawing of the game uses.
    static void mark_screen_cell(int c, int r, uint8_t colour)
    {
        drwfillbox(SET, colour, 40 * c, 40 * r, 40 * c + 39, 40 * r + 39);
    }

    static uint8_t screen_cell(int c, int r) { return pixel(40 * c + 20, 40 * r + 20); }
};

// Row 10 holds C A T S in columns 3 to 6 under an X above the A; the S has
// just landed.
TEST_F(WordDetection, CatsAndCatBothScoreAndColumnsDropOncePerWord)
{
    set_words({"cats", "cat"});
    put(3, 10, "CATS");
    put(4, 9, "X");
    put(9, 10, "QQ"); // untouched letters elsewhere in the row
    for (int c = 1; c <= 10; ++c) mark_screen_cell(c, 10, 9);
    mark_screen_cell(4, 9, 9);
    land(6, 10);

    EXPECT_EQ(qlx::check_horiz(), 0);

    EXPECT_EQ(chart(), "cats:42 cat:17");
    EXPECT_EQ(qlx::playerscore, 59u);
    EXPECT_EQ(qlx::playerwords, 2);
    EXPECT_EQ(rowtext(10), "........QQ");
    EXPECT_EQ(rowtext(9), "..........");
    EXPECT_EQ(qlx::rowdown, 10);
    // Changed cells are drawn with the empty tile, the others are left alone.
    for (int c = 3; c <= 6; ++c) EXPECT_EQ(screen_cell(c, 10), EMPTY_COLOUR) << "column " << c;
    EXPECT_EQ(screen_cell(4, 9), EMPTY_COLOUR);
    EXPECT_EQ(screen_cell(9, 10), 9);
    EXPECT_EQ(screen_cell(2, 10), 9);
}

TEST_F(WordDetection, NothingChangesWithoutAWord)
{
    set_words({"dog"});
    put(3, 10, "CAT");
    put(4, 9, "D");
    mark_screen_cell(3, 10, 9);
    qlx::rowdown = 7;
    land(4, 9);

    qlx::check_horiz();

    EXPECT_EQ(rowtext(10), "..CAT.....");
    EXPECT_EQ(cell(4, 9), 'D');
    EXPECT_EQ(qlx::rowdown, 7);
    EXPECT_EQ(qlx::wordcounter, -1);
    EXPECT_EQ(qlx::playerscore, 0u);
    EXPECT_EQ(screen_cell(3, 10), 9);
}

// Every three- and four-letter run of a full row is a word; the candidates
// tried are those through the landing column, start columns from the left,
// four letters before three. The chart keeps the last six.
TEST_F(WordDetection, HorizontalCandidatesAndTheirOrder)
{
    struct Case {
        int col;
        int16_t count;
        const char* chart;
    };
    const Case cases[] = {
        {1, 2, "abcd abc"},
        {5, 8, "cdef cde defg def efgh efg"}, // after bcde bcd
        {10, 3, "ghij ghi hij"},
    };
    const std::string letters = "abcdefghij";
    for (const Case& k : cases) {
        TearDown();
        SetUp();
        for (int s = 0; s + 3 <= 10; ++s) {
            const std::string three = letters.substr(s, 3);
            set_words({three.c_str()});
            if (s + 4 <= 10) {
                const std::string four = letters.substr(s, 4);
                set_words({four.c_str()});
            }
        }
        put(1, 10, "ABCDEFGHIJ");
        land(k.col, 10);
        qlx::check_horiz();
        EXPECT_EQ(chartwords(), k.chart) << "column " << k.col;
        EXPECT_EQ(qlx::playerwords, k.count) << "column " << k.col;
    }
}

// A column of letters from the landing row down; the row itself holds no
// other letter.
TEST_F(WordDetection, VerticalCandidatesByLandingRow)
{
    struct Case {
        int row;
        const char* words;
    };
    const Case cases[] = {
        {7, "dear dea"},
        {8, "ear"},
        {9, ""},
        {10, ""},
    };
    const std::string column = "DEAR";
    for (const Case& k : cases) {
        TearDown();
        SetUp();
        set_words({"dear", "dea", "ear"});
        put(2, k.row, column.substr(column.size() - (11 - k.row)).c_str(), true);
        land(2, k.row);
        qlx::check_horiz();
        EXPECT_EQ(chartwords(), k.words) << "row " << k.row;
        EXPECT_EQ(qlx::rowdown, 0) << "row " << k.row;
    }
}

// A vertical word is cleared where it is: letters above it stay put.
TEST_F(WordDetection, VerticalWordIsClearedWithoutDrop)
{
    set_words({"cats", "cat"});
    put(5, 5, "QQCATS", true);
    land(5, 7);

    qlx::check_horiz();

    EXPECT_EQ(chartwords(), "cats cat");
    EXPECT_EQ(cell(5, 5), 'Q');
    EXPECT_EQ(cell(5, 6), 'Q');
    for (int r = 7; r <= 10; ++r) EXPECT_EQ(cell(5, r), 0) << "row " << r;
    EXPECT_EQ(qlx::rowdown, 0);
}

// C landed at (3, 7) on O W Z; A T to its right, an E above the A.
TEST_F(WordDetection, HorizontalAndVerticalThroughTheLandedLetter)
{
    set_words({"cat", "cow"});
    put(3, 7, "COWZ", true);
    put(4, 6, "EAPPP", true);
    put(5, 7, "TPPP", true);
    land(3, 7);

    qlx::check_horiz();

    EXPECT_EQ(chartwords(), "cat cow");
    EXPECT_EQ(qlx::rowdown, 7);
    // Column 3: the landed letter and O W gone, Z stays at the bottom.
    for (int r = 1; r <= 9; ++r) EXPECT_EQ(cell(3, r), 0) << "row " << r;
    EXPECT_EQ(cell(3, 10), 'Z');
    // Column 4: the E dropped into the word's row; column 5: nothing above.
    EXPECT_EQ(cell(4, 6), 0);
    EXPECT_EQ(cell(4, 7), 'E');
    EXPECT_EQ(cell(5, 7), 0);
    EXPECT_EQ(cell(5, 8), 'P');
    EXPECT_EQ(screen_cell(4, 7), letter_colour('E'));
    EXPECT_EQ(screen_cell(4, 6), EMPTY_COLOUR);
}

// Removal moves rows 2 .. row-1 down by one; row 1 is never touched.
TEST_F(WordDetection, HorizontalRemovalLeavesRowOneAlone)
{
    set_words({"cat"});
    put(1, 1, "ZYXW", true); // column 1, rows 1 to 4
    put(1, 5, "CAT");
    land(1, 5);

    qlx::check_horiz();

    EXPECT_EQ(cell(1, 1), 'Z');
    EXPECT_EQ(cell(1, 2), 0);
    EXPECT_EQ(cell(1, 3), 'Y');
    EXPECT_EQ(cell(1, 4), 'X');
    EXPECT_EQ(cell(1, 5), 'W');
}

// Letter codes that are not letters (a blast cell, the bomb) never reach
// past the 26 records.
TEST_F(WordDetection, OddCellsAreNeverWords)
{
    set_words({"cat"});
    put(1, 10, " \\[CAT");
    land(4, 10);
    qlx::check_horiz();
    EXPECT_EQ(chartwords(), "cat");
}

class WordSound : public WordDetection {
protected:
    void SetUp() override
    {
        WordDetection::SetUp();
        // 8-bit mono, 200 samples of a steady level.
        std::string wav = "RIFF____WAVEfmt ";
        auto le = [&](uint32_t v, int n) {
            for (int i = 0; i < n; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        le(16, 4);
        le(1, 2);
        le(1, 2);
        le(11025, 4);
        le(11025, 4);
        le(1, 2);
        le(8, 2);
        wav += "data";
        le(200, 4);
        wav += std::string(200, static_cast<char>(160));
        words_fixture::write_text("whee.dat", wav);

        headless::set_audio_render(false);
        ASSERT_EQ(SBSetUp(), 1);
        GoVarmint();
        qlx::wheesound = LoadWave("whee.dat", &qlx::soundlength[4]);
        ASSERT_NE(qlx::wheesound, nullptr);
    }

    static int peak()
    {
        std::vector<int16_t> out(2 * 8000);
        sound::mix(out.data(), 8000);
        int p = 0;
        for (int16_t v : out) p = std::max(p, std::abs(static_cast<int>(v)));
        return p;
    }
};

TEST_F(WordSound, PlaysOncePerCallWhenSoundIsOn)
{
    PlaySound(qlx::wheesound, qlx::soundlength[4], v_plain);
    const int one = peak();
    ASSERT_GT(one, 0);

    set_words({"cats", "cat"});
    put(3, 10, "CATS");
    land(6, 10);
    qlx::nsound = 0;
    qlx::check_horiz();
    EXPECT_EQ(qlx::playerwords, 2);
    EXPECT_EQ(peak(), one);

    // Sound off, or no word: silence.
    put(3, 10, "CATS");
    qlx::nsound = 1;
    qlx::check_horiz();
    EXPECT_EQ(peak(), 0);
    qlx::nsound = 0;
    qlx::check_horiz(); // row 10 is empty now
    EXPECT_EQ(peak(), 0);
}

} // namespace
