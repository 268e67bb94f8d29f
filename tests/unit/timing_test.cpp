// The platform's timing model on the virtual clock: when a changed screen
// is presented, and how long a program that polls sleeps when it has
// nothing to do (a clock read again in the same millisecond, a wait for a
// key), always waking for a key at once.
#include <gtest/gtest.h>

#include <vector>

#include "backend/headless/headless.h"
#include "platform/dos/dos.h"
#include "platform/gfx/gfx.h"
#include "platform/timing.h"
#include "tests/support/program_runner.h"

namespace {

constexpr int SPACE = 0x39;

class Timing : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        qlxtest::reset_platform();
        ASSERT_EQ(res640(), 1);
        headless::on_present([this](const gfx::Screen&) { shown_at.push_back(headless::now_us()); });
        sdelay(1); // the cleared screen shown at 0; now 17 ms
        shown_at.clear();
    }
    void TearDown() override
    {
        headless::on_present(nullptr);
        qlxtest::reset_platform();
    }
    // A key query, as a polling loop makes them.
    static void query() { dos::service_interrupts(); }
    std::vector<uint64_t> shown_at;
};

TEST_F(Timing, APollShowsAScreenOnlyOnceItHasStoodStillForAMillisecond)
{
    drwfillbox(SET, 1, 0, 0, 9, 9); // a field's placeholder ...
    query();                        // ... a clock read in the middle ...
    const uint64_t seen = headless::now_us();
    drwfillbox(SET, 2, 0, 0, 4, 9); // ... and its number
    while (headless::now_us() < seen + 3000 && shown_at.empty()) query();
    // The first poll that saw the last change counts; a millisecond later
    // the finished field is shown, once.
    ASSERT_EQ(shown_at.size(), 1u);
    EXPECT_GE(shown_at[0], seen + 20 + plat::STILL_US);
    EXPECT_LE(shown_at[0], seen + 20 + plat::STILL_US + 20);
    while (headless::now_us() < shown_at[0] + 800) query();
    EXPECT_EQ(shown_at.size(), 1u);

    // Drawn again at once: shown no sooner than a frame after the last,
    // by then by a loop that sleeps until its key.
    headless::key_press(SPACE, headless::now_ms() + 100);
    drwfillbox(SET, 3, 0, 0, 9, 9);
    while (shown_at.size() < 2) query();
    EXPECT_GE(shown_at[1] - shown_at[0], 1'000'000u / 60);
    EXPECT_LE(shown_at[1] - shown_at[0], 1'000'000u / 60 + 100);
}

TEST_F(Timing, ALoopThatReadsTheClockWithoutADeadlineSeesEveryMillisecond)
{
    dos::timeb tb{};
    dos::ftime(&tb);
    int last = tb.millitm;
    const uint64_t polls = headless::polls();
    for (int i = 0; i < 100; ++i) {
        query();
        dos::ftime(&tb);
        EXPECT_EQ(tb.millitm, (last + 1) % 1000);
        last = tb.millitm;
    }
    EXPECT_EQ(headless::polls() - polls, 200u); // no busy polls in between
}

TEST_F(Timing, AKeyWaitSleepsUntilTheKeyAndSeesItAtOnce)
{
    headless::key_press(SPACE, 5000);
    const uint64_t polls = headless::polls();
    while (!dos::kbhit()) {}
    EXPECT_EQ(headless::now_ms(), 5000u);
    // A couple of milliseconds of busy polls before it knows the loop waits.
    EXPECT_LT(headless::polls() - polls, 2 * plat::KEY_WAIT_US / 20);
    EXPECT_EQ(dos::getch(), ' ');

    // getch's own wait: no poll at all until the key.
    headless::key_press(SPACE, 9000);
    const uint64_t polls2 = headless::polls();
    EXPECT_EQ(dos::getch(), ' ');
    EXPECT_EQ(headless::now_ms(), 9000u);
    EXPECT_LE(headless::polls() - polls2, 3u);
}

TEST_F(Timing, AWaitForAKeyThatNeverComesEndsAtTheTimeLimit)
{
    headless::set_time_limit_ms(60'000);
    const uint64_t polls = headless::polls();
    EXPECT_THROW(while (!dos::kbhit()){}, headless::TimeLimitExceeded);
    EXPECT_LT(headless::polls() - polls, 1000u);
    headless::set_time_limit_ms(600'000);
}

} // namespace
