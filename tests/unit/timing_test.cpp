// The platform's timing model on the virtual clock: when a changed screen
// is presented, and how long a program that polls sleeps when it has
// nothing to do (a declared deadline, a clock read again in the same
// millisecond, a wait for a key), always waking for a key at once.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(Timing, AClockLoopSleepsUntilItsDeadlineAndWakesForAKeyAtOnce)
{
    dos::timeb start{};
    dos::ftime(&start);
    const uint64_t t0 = headless::now_ms();
    const uint64_t polls = headless::polls();
    dos::timeb now{};
    dos::idle_until(&start, 50);
    query(); // the declaration holds for the next poll
    dos::ftime(&now);
    EXPECT_EQ(headless::now_ms(), t0 + 50);
    EXPECT_EQ((now.millitm + 1000 - start.millitm) % 1000, 50);
    EXPECT_LE(headless::polls() - polls, 3u);

    // A key ends the sleep when it comes.
    headless::key_press(SPACE, t0 + 70);
    dos::ftime(&start);
    dos::idle_until(&start, 50);
    dos::ftime(&now);
    EXPECT_EQ(headless::now_us(), (t0 + 70) * 1000);

    // Without a deadline (the bomb's loop: keys only) nothing but a key.
    dos::delay(100); // past the release
    dos::ftime(&start);
    headless::key_press(SPACE, t0 + 2000);
    dos::idle_until(nullptr, -1);
    dos::ftime(&now);
    EXPECT_EQ(headless::now_ms(), t0 + 2000);
}

TEST_F(Timing, ADeadlineIsNotKeptWhileTheLoopHasSomethingToDo)
{
    // A key came since the last clock read: the loop has not looked at it.
    dos::timeb start{};
    dos::ftime(&start);
    headless::key_press(SPACE, headless::now_ms());
    query();
    dos::idle_until(&start, 50);
    dos::ftime(&start);
    EXPECT_LT(headless::now_ms(), 20u + 1);

    // It drew (a key held that moves the piece): no sleep either.
    dos::ftime(&start);
    drwfillbox(SET, 1, 0, 0, 9, 9);
    query();
    dos::idle_until(&start, 50);
    const uint64_t before = headless::now_ms();
    dos::ftime(&start);
    EXPECT_EQ(headless::now_ms(), before);
}

TEST_F(Timing, NoSleepOutlastsADeadlineTheProgramHasNotActedOn)
{
    // Held up for 5 ms between the clock read that found the deadline come
    // and its key queries: the queries do not sleep, the loop acts at once.
    dos::timeb start{};
    dos::ftime(&start);
    const uint64_t t0 = headless::now_us();
    dos::idle_until(&start, 50);
    dos::ftime(&start); // sleeps to the deadline
    headless::on_poll([](bool) -> uint64_t { return 5000; });
    for (int i = 0; i < 12; ++i) query();
    headless::on_poll(nullptr);
    EXPECT_LT(headless::now_us(), t0 + 50'000 + 12 * 5020 + 100);

    // Before the deadline came, a loop of key queries alone (a help screen
    // opened from the loop) sleeps no further than the deadline; after it,
    // once it has asked for keys alone a while, until its key.
    dos::ftime(&start);
    const uint64_t t1 = headless::now_us();
    dos::idle_until(&start, 50);
    drwfillbox(SET, 1, 0, 0, 9, 9);
    headless::key_press(SPACE, t1 / 1000 + 2000);
    const uint64_t polls = headless::polls();
    std::vector<uint64_t> woke;
    while (!dos::kbhit()) woke.push_back(headless::now_us());
    EXPECT_EQ(headless::now_ms(), t1 / 1000 + 2000);
    EXPECT_LT(headless::polls() - polls, 4 * plat::KEY_WAIT_POLLS);
    const uint64_t deadline_ms = t1 / 1000 + 50;
    EXPECT_TRUE(std::any_of(woke.begin(), woke.end(), [&](uint64_t t) { return t / 1000 == deadline_ms; }));
    EXPECT_EQ(dos::getch(), ' ');
}

TEST_F(Timing, AStepOfTheFallScheduleMakesUpWhatItRanLate)
{
    // A loop that declares its deadline, then at it draws and waits for a
    // retrace (a fall step), held up 4 ms past its deadline each time: the
    // retrace waits take the lateness out, so the steps keep the interval
    // plus a frame on average, and a frame less the interval at the least.
    struct Case {
        int interval;
        uint64_t late_us;
    } const cases[] = {{50, 0}, {50, 4000}, {5, 4000}, {1, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.interval << " ms, " << c.late_us << " us late");
        dos::delay(100); // nothing carried over from the last case
        dos::timeb start{};
        dos::ftime(&start);
        const uint64_t t0 = headless::now_us();
        uint64_t shortest = UINT64_MAX;
        for (int step = 0; step < 60; ++step) {
            dos::idle_until(&start, c.interval);
            dos::ftime(&start); // the deadline
            headless::on_poll([&](bool) -> uint64_t { return c.late_us; });
            query();
            headless::on_poll(nullptr);
            drwfillbox(SET, static_cast<uint8_t>(step), 0, 0, 9, 9);
            const uint64_t called = headless::now_us();
            sdelay(1);
            shortest = std::min(shortest, headless::now_us() - called);
            dos::ftime(&start);
        }
        const double per_step_ms = (headless::now_us() - t0) / 1000.0 / 60;
        const double goal_ms = c.interval + 1000.0 / 60;
        EXPECT_NEAR(per_step_ms, goal_ms, goal_ms / 200);
        EXPECT_GE(shortest + 1000, static_cast<uint64_t>(std::max(0.0, 1e6 / 60 - c.interval * 1000)));
    }

    // A step that waited (a sideways move) makes nothing up: its retrace
    // lasts its whole frame.
    dos::timeb start{};
    dos::ftime(&start);
    dos::idle_until(&start, 50);
    dos::delay(150);
    dos::ftime(&start);
    const uint64_t called = headless::now_us();
    sdelay(1);
    EXPECT_GE(headless::now_us() - called, 15'500u);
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
