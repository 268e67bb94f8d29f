// The memory-debugging allocator: guards, reports, counts, failure injection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/fortify/fortify.h"

namespace {

// Drives the checking allocator through its calls and judges it by return values, the live block
// and byte counts, and the text it writes to stderr. The allocator's state is global, so each test
// starts with release_all and can compare absolute counts. Reports are captured around the call
// under test and counted by newline, one line per damaged block or bad free. TearDown also cancels
// injected failures, which could otherwise hit a later test's allocations.
class Fortify : public ::testing::Test {
protected:
    void SetUp() override { fortify::release_all(); }
    void TearDown() override
    {
        fortify::fail_next_allocations(0);
        fortify::fail_allocation_number(0);
        fortify::release_all();
    }
};

int count_lines(const std::string& s)
{
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

TEST_F(Fortify, BlocksAreZeroedAndCounted)
{
    auto* a = static_cast<unsigned char*>(Fortify_malloc(100));
    // A request for 0 bytes still yields a distinct non-null block: it adds one to live_blocks and
    // nothing to live_bytes, hence 2 blocks and 100 bytes below.
    auto* b = static_cast<unsigned char*>(Fortify_malloc(0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a[i], 0) << i;
    EXPECT_EQ(fortify::live_blocks(), 2u);
    EXPECT_EQ(fortify::live_bytes(), 100u);

    std::memset(a, 0xFF, 100); // the whole block is usable
    EXPECT_EQ(Fortify_CheckAllMemory(), 0);
    Fortify_free(a);
    Fortify_free(nullptr);
    EXPECT_EQ(fortify::live_blocks(), 1u);
    EXPECT_EQ(fortify::live_bytes(), 0u);
}

TEST_F(Fortify, CheckReportsEachDamagedBlockWithBothSites)
{
    // The expected line numbers come from __LINE__, so nothing may be put between an allocation
    // and the constant after it, nor between check_line and the check.
    auto* under = static_cast<unsigned char*>(Fortify_malloc(16));
    const int under_line = __LINE__ - 1;
    auto* fine = static_cast<unsigned char*>(Fortify_malloc(16));
    auto* over = static_cast<unsigned char*>(Fortify_malloc(1604));
    const int over_line = __LINE__ - 1;
    // This is the byte just before the block, part of its front guard. The write to fine[15] below
    // hits that block's last own byte and must not be reported.
    under[-1] = 0;
    over[1604] = 0; // one byte past the end
    fine[15] = 7;

    testing::internal::CaptureStderr();
    const int check_line = __LINE__ + 1;
    const int found = Fortify_CheckAllMemory();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(found, 2);
    EXPECT_EQ(count_lines(err), 2) << err;
    const std::string here = __FILE__;
    EXPECT_NE(err.find(here + ":" + std::to_string(under_line)), std::string::npos) << err;
    EXPECT_NE(err.find(here + ":" + std::to_string(over_line)), std::string::npos) << err;
    EXPECT_NE(err.find(here + ":" + std::to_string(check_line)), std::string::npos) << err;
    EXPECT_NE(err.find("front guard"), std::string::npos) << err;
    EXPECT_NE(err.find("rear guard"), std::string::npos) << err;

    // Damage stays reported until the block goes, and freeing reports it too.
    testing::internal::CaptureStderr();
    Fortify_free(over);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("rear guard"), std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Fortify_CheckAllMemory(), 1);
    testing::internal::GetCapturedStderr();
}

TEST_F(Fortify, FreeOfForeignOrFreedPointerIsReportedAndIgnored)
{
    void* p = Fortify_malloc(8);
    Fortify_free(p);
    int local = 0;
    testing::internal::CaptureStderr();
    Fortify_free(p);      // twice
    Fortify_free(&local); // never allocated here
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_lines(err), 2) << err;
    EXPECT_EQ(fortify::live_blocks(), 0u);
}

TEST_F(Fortify, InjectedFailures)
{
    fortify::fail_next_allocations(2);
    EXPECT_EQ(Fortify_malloc(4), nullptr);
    EXPECT_EQ(Fortify_malloc(4), nullptr);
    EXPECT_NE(Fortify_malloc(4), nullptr);

    // The number counts from this call, not from the start of the test: the third allocation below
    // fails, the other three succeed, and with the one block from above 4 are live.
    fortify::fail_allocation_number(3);
    EXPECT_NE(Fortify_malloc(4), nullptr);
    EXPECT_NE(Fortify_malloc(4), nullptr);
    EXPECT_EQ(Fortify_malloc(4), nullptr);
    EXPECT_NE(Fortify_malloc(4), nullptr);
    EXPECT_EQ(fortify::live_blocks(), 4u);

    fortify::fail_next_allocations(5);
    fortify::fail_allocation_number(2);
    // Zero cancels the numbered failure too, or the second allocation below would return null.
    fortify::fail_next_allocations(0); // everything off
    EXPECT_NE(Fortify_malloc(4), nullptr);
    EXPECT_NE(Fortify_malloc(4), nullptr);
}

TEST_F(Fortify, BytesAfterAPointerIntoABlock)
{
    auto* a = static_cast<unsigned char*>(Fortify_malloc(1604));
    auto* b = static_cast<unsigned char*>(Fortify_malloc(10));
    EXPECT_EQ(fortify::bytes_after(a), 1604u);
    EXPECT_EQ(fortify::bytes_after(a + 1600), 4u);
    EXPECT_EQ(fortify::bytes_after(b + 9), 1u);
    // The answer for a pointer outside the live blocks, which includes one just past the end and
    // one into a freed block.
    const size_t unknown = static_cast<size_t>(-1);
    EXPECT_EQ(fortify::bytes_after(a + 1604), unknown); // the guard is not the program's
    EXPECT_EQ(fortify::bytes_after(a - 1), unknown);
    int local = 0;
    EXPECT_EQ(fortify::bytes_after(&local), unknown);
    Fortify_free(b);
    EXPECT_EQ(fortify::bytes_after(b), unknown);
}

TEST_F(Fortify, ReleaseAllForgetsEveryBlock)
{
    for (int i = 0; i < 30; ++i) ASSERT_NE(Fortify_malloc(1604), nullptr);
    // A block with a broken rear guard has to go as well, or the check below would count it.
    auto* damaged = static_cast<unsigned char*>(Fortify_malloc(10));
    damaged[10] = 1;
    fortify::release_all();
    EXPECT_EQ(fortify::live_blocks(), 0u);
    EXPECT_EQ(fortify::live_bytes(), 0u);
    EXPECT_EQ(Fortify_CheckAllMemory(), 0);
}

} // namespace
