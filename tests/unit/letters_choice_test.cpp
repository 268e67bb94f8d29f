// The five-step rotation of letter_handler, the weighting of choose_letter
// (overused letters, Q, vowels), their ends when records or letters run out,
// and the look-alike flip.
#include <map>
#include <string>

#include "platform/dos/dos.h"
#include "tests/support/variables.h"
#include "tests/unit/words_fixture.h"

namespace {

class Letters : public words_fixture::WordsTest {
protected:
    // Moves the calendar clock to another whole second, so that the next
    // seeding of the generator gives another sequence.
    static void at_second(int k) { headless::set_epoch_ms(headless::DEFAULT_EPOCH_MS + 1000LL * k); }

    static bool is_letter(uint8_t c) { return c >= 'A' && c <= 'Z'; }
    static int used(char c) { return qlx::letterused[c - 'A']; }
};

// Record f holds one word whose second letter is seven letters further on;
// every third record's word has four letters.
TEST_F(Letters, RotationOfFiveSteps)
{
    for (int f = 0; f < 26; ++f) {
        char w[5] = {static_cast<char>('a' + f), static_cast<char>('a' + (f + 7) % 26), 'o', f % 3 ? '\0' : 'x', 0};
        set_words({w});
    }
    for (int k = 0; k < 40; ++k) {
        at_second(k);
        qlxtest::reset_variables_of("game/letters.cpp");
        const uint8_t first = qlx::letter_handler();
        ASSERT_TRUE(is_letter(first));
        EXPECT_EQ(qlx::rotation, 1);
        EXPECT_EQ(qlx::useword[0], first + 32);
        EXPECT_EQ(used(static_cast<char>(first)), 1);

        const uint8_t second = qlx::letter_handler();
        EXPECT_EQ(second, 'A' + (first - 'A' + 7) % 26) << "second letter of " << qlx::useword;

        const uint8_t third = qlx::letter_handler();
        EXPECT_NE(std::string("AEIOU").find(static_cast<char>(third)), std::string::npos);

        for (int step = 4; step <= 5; ++step) {
            const uint8_t l = qlx::letter_handler();
            EXPECT_TRUE(is_letter(l));
            EXPECT_EQ(qlx::rotation, step);
        }
        qlx::letter_handler();
        EXPECT_EQ(qlx::rotation, 1);
    }
}

// Step 3: A, E, I and O two chances in nine each, U one in nine.
TEST_F(Letters, StepThreeVowelWeights)
{
    set_words({"cat"});
    std::map<char, int> count;
    const int runs = 9000;
    for (int k = 0; k < runs; ++k) {
        at_second(k);
        qlx::rotation = 2;
        ++count[static_cast<char>(qlx::letter_handler())];
    }
    EXPECT_EQ(count.size(), 5u);
    for (char v : std::string("AEIO")) EXPECT_NEAR(count[v], 2000, 200) << v;
    EXPECT_NEAR(count['U'], 1000, 150);
}

// The counters: step-3 letters and choose_letter results are counted once.
TEST_F(Letters, EachLetterIsCountedOnce)
{
    set_words({"cat"});
    for (int k = 0; k < 50; ++k) {
        at_second(k);
        std::memset(qlx::letterused, 0, sizeof qlx::letterused);
        qlx::rotation = static_cast<int16_t>(2 + k % 2 * 2); // step 3 or step 5
        const uint8_t l = qlx::letter_handler();
        EXPECT_EQ(used(static_cast<char>(l)), 1) << l;
    }
}

// With every letter but K overused, the first draw gives K; only the
// refused first draw (free again once refused) or the refused vowel start
// counting again, so the vowel step's redraw may give the refused letter.
TEST_F(Letters, OverusedLettersAreHeldBack)
{
    int k_results = 0;
    for (int k = 0; k < 300; ++k) {
        at_second(k);
        for (auto& c : qlx::letterused) c = 3;
        qlx::letterused['K' - 'A'] = 0;
        const uint8_t l = qlx::choose_letter();
        ASSERT_TRUE(is_letter(l));
        EXPECT_EQ(used(static_cast<char>(l)), 1);
        if (l == 'K') {
            ++k_results;
        } else {
            EXPECT_EQ(used('K'), 0);
        }
        int restarted = 0;
        for (int i = 0; i < 26; ++i)
            if (i != l - 'A' && i != 'K' - 'A' && qlx::letterused[i] != 3 && i != 'Q' - 'A') ++restarted;
        EXPECT_LE(restarted, 2);
    }
    // Without the vowel step (six in ten) the result is always K.
    EXPECT_GE(k_results, 150);
}

// No counter above 1: the result is counted, no other counter moves, and Q
// never comes out (it is refused at the first draw, every time).
TEST_F(Letters, FreshCountersAndQ)
{
    std::map<char, int> results;
    for (int k = 0; k < 600; ++k) {
        at_second(k);
        std::memset(qlx::letterused, 0, sizeof qlx::letterused);
        const uint8_t l = qlx::choose_letter();
        ASSERT_TRUE(is_letter(l));
        EXPECT_NE(l, 'Q');
        ++results[static_cast<char>(l)];
        for (int i = 0; i < 26; ++i) {
            if (i == l - 'A') {
                EXPECT_EQ(qlx::letterused[i], 1);
            } else if (i != 'Q' - 'A') {
                EXPECT_EQ(qlx::letterused[i], 0) << static_cast<char>('A' + i);
            }
        }
        EXPECT_TRUE(used('Q') == 2 || used('Q') == 0);
    }
    // Four in ten become a vowel: about half of all results are vowels.
    int vowels = 0;
    for (char v : std::string("AEIOU")) vowels += results[v];
    EXPECT_NEAR(vowels, 600 * (0.4 + 0.6 * 5 / 26.0), 60);
}

// The draws follow the generator seeded from the current second: step 1
// draws the record, then the word; step 3 one of nine vowels; the weighted
// choice seeds again, draws a letter, then its four-in-ten chance of a vowel.
TEST_F(Letters, DrawsFollowTheSeededSequence)
{
    for (int f = 0; f < 26; ++f) {
        const char* ends[] = {"at", "ot", "ix"};
        for (const char* e : ends) {
            const std::string w = std::string(1, static_cast<char>('a' + f)) + e;
            set_words({w.c_str()});
        }
    }
    auto seeded = [] { dos::srand(static_cast<uint16_t>(dos::time(nullptr))); };
    int stood = 0, vowels = 0;
    for (int k = 0; k < 60; ++k) {
        at_second(k * 7);
        qlxtest::reset_variables_of("game/letters.cpp");

        seeded();
        const int f = dos::rand() % 26;
        const int w = dos::rand() % 3;
        EXPECT_EQ(qlx::letter_handler(), 'A' + f);
        EXPECT_STREQ(qlx::useword, qlx::worddata[f].word[w]);
        qlx::letter_handler();

        seeded();
        const char vowel = "AAEEIIOOU"[dos::rand() % 9];
        EXPECT_EQ(qlx::letter_handler(), vowel);

        // The weighted choice called alone seeds afresh, whatever was drawn
        // since the last seeding.
        std::memset(qlx::letterused, 0, sizeof qlx::letterused);
        seeded();
        const int first = dos::rand() % 26;
        if (first == 'Q' - 'A') continue; // refused: the redraws take more numbers
        const bool tovowel = dos::rand() % 10 < 4;
        const char expected = tovowel ? "AEIOU"[dos::rand() % 5] : static_cast<char>('A' + first);
        for (int i = 0; i < 3; ++i) dos::rand();
        EXPECT_EQ(qlx::choose_letter(), expected) << "second " << k * 7;
        ++(tovowel ? vowels : stood);
    }
    EXPECT_GT(stood, 0);
    EXPECT_GT(vowels, 0);
}

TEST_F(Letters, EveryLetterOverusedStillEnds)
{
    for (int k = 0; k < 50; ++k) {
        at_second(k);
        for (auto& c : qlx::letterused) c = 5;
        EXPECT_TRUE(is_letter(qlx::choose_letter()));
    }
}

TEST_F(Letters, EmptyRecordsAtStepOne)
{
    set_words({"mat"});
    for (int k = 0; k < 30; ++k) {
        at_second(k);
        qlx::rotation = 0;
        EXPECT_EQ(qlx::letter_handler(), 'M');
        EXPECT_STREQ(qlx::useword, "mat");
        EXPECT_EQ(qlx::letter_handler(), 'A');
    }

    // No word at all: the weighted choice gives both letters.
    qlx::worddata[12].numwords = 0;
    for (int k = 0; k < 30; ++k) {
        at_second(k);
        qlx::rotation = 0;
        EXPECT_TRUE(is_letter(qlx::letter_handler()));
        EXPECT_TRUE(is_letter(qlx::letter_handler()));
    }
}

TEST_F(Letters, FlipToLookAlike)
{
    const std::pair<uint8_t, uint8_t> flips[] = {
        {'C', 'U'}, {'U', 'C'}, {'H', 'I'}, {'I', 'H'}, {'N', 'Z'}, {'Z', 'N'},
        {'E', 'M'}, {'M', 'W'}, {'W', 'E'}, {'A', 'A'}, {'Q', 'Q'}, {'[', '['},
    };
    for (const auto& [from, to] : flips) {
        const uint64_t before = headless::now_ms();
        EXPECT_EQ(qlx::flipletter(from), to) << from;
        EXPECT_GE(headless::now_ms() - before, 150u) << from;
        EXPECT_LE(headless::now_ms() - before, 151u) << from;
    }
    EXPECT_EQ(qlx::flipletter(qlx::flipletter(qlx::flipletter('E'))), 'E');
}

} // namespace
