// The headless backend and the program runner the other tests stand on.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "platform/backend.h"
#include "platform/dos/dos.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "platform/runtime.h"
#include "tests/support/program_runner.h"

namespace fs = std::filesystem;

namespace {

class Headless : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        qlxtest::reset_platform();
    }
    void TearDown() override { qlxtest::reset_platform(); }
};

int hooks_run = 0;

// Reads "in.txt", writes "out.txt" with it upper-cased, prints, and ends
// with the code given as its argument through the runtime's exit.
int copy_program(int argc, char** argv)
{
    if (argc != 2) return 10;
    plat::at_program_end([] { ++hooks_run; });
    Fortify_malloc(100); // never freed: the run's end releases it
    FILE* in = std::fopen("in.txt", "rb");
    FILE* out = std::fopen("out.txt", "wb");
    if (!in || !out) return 2;
    for (int c; (c = std::fgetc(in)) != EOF;) std::fputc(dos::toupper(c), out);
    std::fclose(in);
    std::fclose(out);
    dos::printf("done %s\n", argv[1]);
    dos::exit(std::atoi(argv[1]));
}

TEST_F(Headless, RunnerRunsMainToItsExitInASeededFolder)
{
    const fs::path seed = qlxtest::make_temp_dir("seed");
    {
        FILE* f = std::fopen((seed / "in.txt").c_str(), "wb");
        std::fputs("abc", f);
        std::fclose(f);
    }
    hooks_run = 0;
    qlxtest::RunOptions o;
    o.args = {"7"};
    o.seed_dir = seed;
    const qlxtest::RunResult r = qlxtest::run_main(copy_program, o);
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_EQ(r.out, "done 7\n");
    EXPECT_EQ(qlxtest::read_file(r.dir / "out.txt"), "ABC");
    EXPECT_EQ(qlxtest::read_file(seed / "in.txt"), "abc");
    EXPECT_EQ(hooks_run, 1);
    EXPECT_EQ(fortify::live_blocks(), 0u);
    EXPECT_NE(fs::current_path(), r.dir);

    // A fixture replaces a linked seed file without writing through the link.
    o.link_seed = true;
    o.files = {{"in.txt", "xy"}};
    const qlxtest::RunResult r2 = qlxtest::run_main(copy_program, o);
    EXPECT_EQ(qlxtest::read_file(r2.dir / "out.txt"), "XY");
    EXPECT_EQ(qlxtest::read_file(seed / "in.txt"), "abc");

    o.args = {};
    EXPECT_EQ(qlxtest::run_main(copy_program, o).exit_code, 10);
    EXPECT_EQ(hooks_run, 2); // hooks are cleared after each run
}

int stuck_program(int, char**)
{
    res640();
    dos::puts("waiting");
    return dos::getch();
}

TEST_F(Headless, AStuckRunFailsClearlyAtTheTimeLimit)
{
    headless::set_time_limit_ms(3000);
    qlxtest::RunResult r;
    EXPECT_NONFATAL_FAILURE(r = qlxtest::run_main(stuck_program), "virtual time limit of 3000 ms");
    EXPECT_TRUE(r.time_limit_hit);
    EXPECT_EQ(r.out, "waiting\n");
    EXPECT_EQ(gfx::screen().mode, TEXT_MODE); // platform reset after the run
}

TEST_F(Headless, ScriptedKeyEndsTheKeyWait)
{
    headless::type_text("q", 2500);
    const qlxtest::RunResult r = qlxtest::run_main(stuck_program);
    EXPECT_EQ(r.exit_code, 'q');
    EXPECT_GE(headless::now_ms(), 2500u);
    EXPECT_LT(headless::now_ms(), 2600u);
}

TEST_F(Headless, RetraceWaitsLastAWholeFrameFromTheCallAndEndOnAMillisecond)
{
    ASSERT_EQ(res640(), 1);
    std::vector<uint64_t> shown_at;
    headless::on_present([&](const gfx::Screen&) { shown_at.push_back(headless::now_us()); });
    sdelay(1);
    EXPECT_EQ(headless::now_us(), 17'000u); // the tick nearest 1/60 s
    sdelay(59);
    EXPECT_EQ(headless::now_us(), 1'000'000u); // 16 or 17 ms each, 1/60 s on average
    // What res640 drew is shown at the first wait's call; nothing after it.
    EXPECT_EQ(shown_at, std::vector<uint64_t>{0});

    // Called between two ticks, the wait still lasts a whole frame.
    headless::set_poll_step_us(300);
    dos::kbhit();
    sdelay(1);
    EXPECT_EQ(headless::now_us(), 1'017'000u);

    // Other waits show what has been drawn at once, too.
    drwfillbox(SET, 1, 0, 0, 9, 9);
    dos::delay(100);
    EXPECT_EQ(shown_at, (std::vector<uint64_t>{0, 1'017'000}));
    EXPECT_EQ(headless::now_us(), 1'117'000u);
}

TEST_F(Headless, WindowFollowsTheDisplay)
{
    headless::set_display_available(false);
    EXPECT_EQ(whichvga(), 0);
    EXPECT_EQ(res640(), 0);
    EXPECT_FALSE(headless::window_shown());
    headless::set_display_available(true);
    EXPECT_EQ(res640(), 1);
    EXPECT_TRUE(headless::window_shown());
    videomodeset(TEXT_MODE);
    EXPECT_FALSE(headless::window_shown());
}

TEST_F(Headless, AudioIsRenderedOnTheVirtualClock)
{
    int calls = 0;
    int rate = 22050;
    ASSERT_TRUE(plat::backend().audio_open(rate, 441, false, [&](int16_t* out, int frames) {
        ++calls;
        for (int i = 0; i < frames * 2; ++i) out[i] = 1000;
    }));
    EXPECT_EQ(rate, 22050);
    dos::delay(100);
    EXPECT_EQ(calls, 0); // opened paused
    plat::backend().audio_pause(false);
    dos::delay(1000);
    EXPECT_EQ(calls, 50);
    ASSERT_EQ(headless::audio_capture().size(), 22050u * 2);
    EXPECT_EQ(headless::audio_capture().back(), 1000);
    plat::backend().audio_pause(true);
    dos::delay(500);
    EXPECT_EQ(calls, 50);
    plat::backend().audio_close();
    EXPECT_FALSE(headless::audio_is_open());
}

TEST_F(Headless, ScreenDumpIsAPng)
{
    ASSERT_EQ(res640(), 1);
    const fs::path dir = qlxtest::make_temp_dir();
    ASSERT_TRUE(headless::save_png((dir / "s.png").string()));
    const std::string png = qlxtest::read_file(dir / "s.png");
    ASSERT_GT(png.size(), 640u * 480u * 3u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

} // namespace
