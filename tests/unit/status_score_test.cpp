// Word scores, crediting (chart, word count, level), the number fields, the
// word chart's lines, the countdown and the next-letter box.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/digfont.h"
#include "game/words.h"
#include "platform/dos/dos.h"
#include "tests/unit/words_fixture.h"

namespace {

using words_fixture::letter_colour;

// The tests compare the screen as it was really drawn, read back by grab, with an expected picture
// that field builds from the font bytes alone. Both list pixels row by row from the top left, so
// the vectors can be compared directly as long as the same x, width and height are used.
class Status : public words_fixture::WordsTest {
protected:
    // The screen from x to x + w - 1 on the 16 rows from y.
    static std::vector<uint8_t> grab(int x, int y, int w, int h = 16)
    {
        std::vector<uint8_t> px;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) px.push_back(pixel(x + i, y + j));
        return px;
    }

    static bool lit(char c, int row, int bit)
    {
        // Two bytes come before the glyphs, then each character has 16 bytes, one per row, with
        // the leftmost pixel in the top bit. Row 0 of '8' (code 56) is therefore byte 2 + 16 * 56
        // = 898. The cast keeps codes above 127 from giving a negative index.
        return (qlx::digfont[2 + 16 * static_cast<unsigned char>(c) + row] >> (7 - bit)) & 1;
    }

    // What a field shows on a black screen from x to x + w - 1: the unlit
    // eights of the placeholder at px, the value OR-ed in at vx.
    static std::vector<uint8_t> field(int x, int w, int px, const std::string& placeholder, int vx,
                                      const std::string& value, uint8_t colour)
    {
        std::vector<uint8_t> out;
        for (int j = 0; j < 16; ++j) {
            for (int i = x; i < x + w; ++i) {
                uint8_t p = 0;
                // Division truncates towards zero, so a pixel up to seven columns left of the text
                // also gets index 0. The i >= px and i >= vx tests below are what keep it out of
                // the first character.
                const int pc = (i - px) / 8, vc = (i - vx) / 8;
                if (i >= px && pc < static_cast<int>(placeholder.size()) && lit(placeholder[pc], j, (i - px) % 8))
                    p = 32;
                // A pixel lit in both texts holds both colours: 32 | 20 = 52 for the score, 32 |
                // 22 = 54 for words and level. One lit only in the placeholder stays 32.
                if (i >= vx && vc < static_cast<int>(value.size()) && lit(value[vc], j, (i - vx) % 8)) p |= colour;
                out.push_back(p);
            }
        }
        return out;
    }

    static void clear_screen() { drwfillbox(SET, 0, 0, 0, 639, 479); }

    // Settings 1 to 3 copy row setting - 1 of the table. Any other value leaves the previous times
    // in place.
    static void use_setting(int16_t setting)
    {
        qlx::bonussetting = setting;
        if (setting >= 1 && setting <= 3)
            std::memcpy(qlx::timebonus, qlx::bonustable[setting - 1], sizeof qlx::timebonus);
    }

    static int32_t now() { return static_cast<int32_t>(dos::time(nullptr)); }
};

TEST_F(Status, WordScores)
{
    struct Case {
        const char* word;
        int16_t level;
        int32_t score;
    };
    // The expected scores scale each letter by (level + 3) / 3, round it down, then add up, and
    // four-letter words count double. "cats" at level 1 is 16 + 1 + 5 + 5 = 27, doubled to 54;
    // rounding only the total would give 56.
    const Case cases[] = {
        {"cat", 0, 17},  {"cat", 1, 22},    {"cat", 3, 34},      {"cats", 0, 42},
        {"cats", 1, 54}, {"quiz", 0, 3018}, {"quiz", 10, 13074}, {"jinx", 2, 2 * (833 + 3 + 8 + 833)},
        {"c?t", 0, 16}, // a character that is no letter adds nothing
    };
    for (const Case& k : cases) {
        qlx::playerlevel = k.level;
        EXPECT_EQ(qlx::calcscore(k.word), k.score) << k.word << " at level " << k.level;
    }

    const int values[26] = {1, 12, 12, 9,    1, 15, 15, 15, 2,   500, 20,  3,  9,
                            5, 2,  9,  1000, 4, 4,  4,  7,  200, 50,  500, 20, 500};
    qlx::playerlevel = 0;
    for (int i = 0; i < 26; ++i) {
        const char w[2] = {static_cast<char>('a' + i), 0};
        EXPECT_EQ(qlx::calcscore(w), values[i]) << w;
    }
}

// The seventh word pushes the first out; the chart is drawn as
// "%4s    %05d " lines from (475, 238), 12 pixels apart, oldest at the top.
TEST_F(Status, ChartKeepsTheLastSixWords)
{
    const char* words[] = {"ant", "bee", "cat", "dog", "eel", "fox", "gnu"};
    for (const char* w : words) qlx::creditword(w);
    EXPECT_EQ(chart(), "bee:14 cat:17 dog:26 eel:5 fox:517 gnu:27");
    EXPECT_EQ(qlx::playerwords, 7);
    // The total still includes the 10 points of "ant", which has left the chart.
    EXPECT_EQ(qlx::playerscore, 10u + 14 + 17 + 26 + 5 + 517 + 27);

    // Each line is 14 characters of 8 pixels: four for the word, four blanks, five digits and a
    // final blank. The copy must be taken before the screen is cleared for the reference drawing.
    const std::vector<uint8_t> shown = grab(475, 238, 14 * 8, 6 * 12);
    clear_screen();
    fontsystem();
    const char* lines[] = {" bee    00014 ", " cat    00017 ", " dog    00026 ",
                           " eel    00005 ", " fox    00517 ", " gnu    00027 "};
    for (int i = 0; i < 6; ++i) drwstring(SET, 15, 0, lines[i], 475, 238 + 12 * i);
    EXPECT_EQ(shown, grab(475, 238, 14 * 8, 6 * 12));
}

// The tenth word raises the level and changes the pattern; a word credited
// after it in the same search is scored at the new level.
TEST_F(Status, TenthWordRaisesTheLevel)
{
    set_words({"cats", "cat"});
    put(3, 10, "CATS");
    qlx::col = 6;
    qlx::row = 10;
    // With nine words already counted, "cats" becomes the tenth and still scores 42 at level 0.
    // "cat", found next from the same start column, gets the level 1 score of 22 instead of 17.
    qlx::playerwords = 9;
    const int16_t pattern = qlx::patternrotation;

    qlx::check_horiz();

    EXPECT_EQ(chart(), "cats:42 cat:22");
    EXPECT_EQ(qlx::playerwords, 11);
    EXPECT_EQ(qlx::playerlevel, 1);
    // The pattern number runs from 1 to 7 and wraps: 3 becomes 4, 7 becomes 1.
    EXPECT_EQ(qlx::patternrotation, pattern % 7 + 1);
}

TEST_F(Status, NumberFields)
{
    struct Case {
        uint32_t score;
        int16_t words, level;
        const char *score_text, *words_text, *level_text;
    };
    const Case cases[] = {
        {0, 0, 0, "0", "0", "0"},
        {123, 45, 6, "123", "45", "6"},
        {12345678, 32767, 10, "12345678", "32767", "10"},
        {123456789, 1, 1, "123456789", "1", "1"}, // nine digits start at 492
    };
    for (const Case& k : cases) {
        clear_screen();
        qlx::playerscore = k.score;
        qlx::playerwords = k.words;
        qlx::playerlevel = k.level;
        qlx::displayscore();
        qlx::displaywords();
        auto expect = [&](int y, const char* value, uint8_t colour) {
            // Values are right-aligned to end at x = 563, the last column of the eight placeholder
            // digits that start at 500. "123" starts at 540; a ninth digit lies left of the
            // placeholder, with no unlit eight beneath it.
            const int vx = 564 - 8 * static_cast<int>(std::strlen(value));
            EXPECT_EQ(grab(480, y, 84), field(480, 84, 500, "88888888", vx, value, colour)) << value << " at y " << y;
        };
        expect(200, k.score_text, 20);
        expect(350, k.words_text, 22);
        expect(450, k.level_text, 22);
        // The system font is current again.
        EXPECT_NE(std::memcmp(fontcurrent, qlx::digfont, 2), 0);
    }
}

TEST_F(Status, CountdownByLevelAndSetting)
{
    struct Case {
        int16_t setting, level;
        const char* text;
    };
    // From level 10 on the time is 9 seconds under each setting tried; below that it depends on
    // both setting and level.
    const Case cases[] = {
        {1, 0, "050"}, {1, 9, "016"}, {2, 9, "013"}, {3, 9, "010"}, {1, 10, "009"}, {2, 12, "009"}, {3, 10, "009"},
    };
    for (const Case& k : cases) {
        clear_screen();
        use_setting(k.setting);
        qlx::playerlevel = k.level;
        qlx::totdowns = 5;
        // Starting the countdown at the current second means no time has passed, so the field
        // shows the full time.
        qlx::startbonus = now();
        qlx::updatetimebonus();
        EXPECT_EQ(grab(200, 450, 32), field(200, 32, 205, "888", 205, k.text, 20))
            << "setting " << k.setting << " level " << k.level;
        EXPECT_EQ(qlx::endbonus, qlx::startbonus);
    }
}

TEST_F(Status, CountdownIsDrawnOnlyAtFiveAndTen)
{
    use_setting(2);
    for (int16_t t = 1; t <= 10; ++t) {
        clear_screen();
        qlx::totdowns = t;
        // With 15 seconds gone and 25 shown, the full time here is 40 seconds.
        qlx::startbonus = now() - 15;
        qlx::updatetimebonus();
        if (t == 5 || t == 10) {
            EXPECT_EQ(grab(200, 450, 32), field(200, 32, 205, "888", 205, "025", 20)) << t;
        } else {
            EXPECT_EQ(grab(200, 450, 32), std::vector<uint8_t>(32 * 16, 0)) << t;
        }
        // The end time is updated on every call, including those that draw nothing. The comparison
        // needs both clock reads to fall in the same second.
        EXPECT_EQ(qlx::endbonus, now());
        EXPECT_EQ(pixel(530, 90), 0) << "next-letter box untouched while time is left";
    }
}

// Time up: "000", and the box announces the event with the wild-letter
// tile, or shows the next letter while the event's piece is in play.
TEST_F(Status, CountdownRunOut)
{
    struct Case {
        int16_t wild, bomb, totdowns;
        uint8_t box;
    };
    // Either flag alone is enough to show the next letter K instead of the '[' tile.
    const Case cases[] = {
        {0, 0, 5, letter_colour('[')},
        {0, 0, 3, letter_colour('[')}, // redrawn whatever totdowns is
        {1, 0, 10, letter_colour('K')},
        {0, 1, 5, letter_colour('K')},
    };
    use_setting(3);
    for (const Case& k : cases) {
        clear_screen();
        qlx::wildflag = k.wild;
        qlx::bombflag = k.bomb;
        qlx::totdowns = k.totdowns;
        qlx::chnext = 'K';
        // 31 seconds is past the full time of setting 3 at this level, so the field has to stop at
        // "000" and not go below zero.
        qlx::startbonus = now() - 31;
        qlx::updatetimebonus();
        EXPECT_EQ(pixel(520, 80), k.box);
        EXPECT_EQ(pixel(559, 119), k.box);
        // For a totdowns of 3 only the box is checked, not the countdown field.
        if (k.totdowns != 3) {
            EXPECT_EQ(grab(200, 450, 32), field(200, 32, 205, "888", 205, "000", 20));
        }
    }
}

TEST_F(Status, NoCountdownWithoutTimedEvents)
{
    for (int16_t setting : {0, 4, -1}) {
        clear_screen();
        qlx::bonussetting = setting;
        qlx::totdowns = 5;
        // So long ago that any countdown still running would have run out and drawn the box.
        qlx::startbonus = now() - 1000;
        // An arbitrary mark: finding 77 afterwards shows that the update left the end time alone.
        qlx::endbonus = 77;
        qlx::updatetimebonus();
        EXPECT_EQ(grab(200, 450, 32), std::vector<uint8_t>(32 * 16, 0)) << setting;
        EXPECT_EQ(pixel(530, 90), 0) << setting;
        EXPECT_EQ(qlx::endbonus, 77) << setting;
    }
}

TEST_F(Status, NextLetterBox)
{
    qlx::displaynext('Q');
    // The box is 40 by 40 pixels, from (520, 80) to (559, 119), filled by the tile's single
    // colour. The two pixels checked next lie just outside its left and right edges.
    EXPECT_EQ(grab(520, 80, 40, 40), std::vector<uint8_t>(1600, letter_colour('Q')));
    EXPECT_EQ(pixel(519, 80), 0);
    EXPECT_EQ(pixel(560, 119), 0);
    // Drawn over the Q without clearing, so a new tile must replace the old one.
    qlx::displaynext('[');
    EXPECT_EQ(pixel(540, 100), letter_colour('['));
}

} // namespace
