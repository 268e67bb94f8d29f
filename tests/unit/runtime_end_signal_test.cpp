// SIGTERM, SIGHUP and SIGINT end a program at its next poll or wait, torn
// down as always, with exit code 128 + the signal: a save in progress is
// finished first and leaves no temporary file, a wait for another
// program's lock gives up, and a signal that was ignored stays ignored.
// Each program runs in a child process of its own: a signal that is not
// caught must not take the test down.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backend/headless/headless.h"
#include "game/qlxh.h"
#include "platform/dos/dos.h"
#include "platform/dos/files.h"
#include "platform/runtime.h"
#include "settings/settings.h"
#include "tests/support/child_process.h"
#include "tests/support/program_runner.h"
#include "tests/support/variables.h"

namespace fs = std::filesystem;

namespace {

int signal_to_send = 0;
bool keep_text = false;
bool hook_ran = false;

// Polls, asks to be ended after a while, then waits a long time. Its
// teardown waits too (as the sound kit's may): that wait is not cut short.
int signals_itself(int, char**)
{
    plat::at_program_end([] {
        const uint64_t from = headless::now_ms();
        dos::delay(200);
        hook_ran = headless::now_ms() >= from + 200;
    });
    for (int k = 0; k < 100; ++k) dos::kbhit();
    if (keep_text) {
        // Ends by itself at once, asking to keep its text: the signal
        // still decides the exit code and ends the hold.
        dos::puts("The end.");
        plat::keep_text_screen();
        std::raise(signal_to_send);
        dos::exit(3);
    }
    std::raise(signal_to_send);
    dos::delay(60000);
    return 3;
}

std::string run_signalled(int sig, bool keep, bool ignored)
{
    const std::optional<std::string> said = qlxtest::run_in_child(
        [&] {
            if (ignored) std::signal(sig, SIG_IGN);
            signal_to_send = sig;
            keep_text = keep;
            headless::reset();
            headless::set_text_output({.in_window = true, .terminal = false, .colour = false});
            const qlxtest::RunResult r = qlxtest::run_main(signals_itself);
            struct sigaction now {};
            ::sigaction(sig, nullptr, &now);
            return "code " + std::to_string(r.exit_code) + " after " + std::to_string(headless::now_ms() / 1000) +
                   " s" + (hook_ran ? ", torn down" : "") +
                   (now.sa_handler == (ignored ? SIG_IGN : SIG_DFL) ? ", handler back" : "");
        },
        10000);
    return said.value_or("hung");
}

TEST(EndSignals, EndTheProgramAtItsNextWaitTornDownWithTheirCode)
{
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        EXPECT_EQ(run_signalled(sig, false, false), "code " + std::to_string(128 + sig) +
                                                        " after 0 s, torn down, "
                                                        "handler back");
    }
    // A program that ends asking to keep its text in the window: the hold
    // of up to 30 s ends at once too.
    EXPECT_EQ(run_signalled(SIGTERM, true, false), "code 143 after 0 s, torn down, handler back");
    // Started with the signal ignored (nohup): it goes on and ends as it
    // would, after its minute's wait.
    EXPECT_EQ(run_signalled(SIGHUP, false, true), "code 3 after 60 s, torn down, handler back");
}

// Saves the table and the settings again and again, a poll between.
int saves_for_ever(int, char**)
{
    qlxtest::reset_variables_of("game/qlxh.cpp");
    qlx::loadhighscorelist();
    (void)!::write(3, "r", 1); // running, with its handlers in place
    for (uint32_t k = 1;; ++k) {
        qlx::savehighscoreentry("TERM", k, 1, 1);
        savesettings("quillax2.cfg", 0, 1, static_cast<int16_t>(k % 4));
        dos::kbhit();
    }
}

// A child process running main_fn in dir headless, with fd 3 the write end
// of ready (which it may write to once it runs).
pid_t start_program(const fs::path& dir, plat::ProgramMain main_fn, int ready[2])
{
    return qlxtest::start_child([=] {
        ::close(ready[0]);
        if (ready[1] != 3) {
            ::dup2(ready[1], 3);
            ::close(ready[1]);
        }
        fs::current_path(dir);
        headless::reset();
        qlxtest::reset_platform();
        char name[] = "QLXPLAY";
        char* argv[] = {name, nullptr};
        ::_exit(plat::run_program(main_fn, 1, argv));
    });
}

bool await_ready(int fd, int timeout_ms)
{
    pollfd p{fd, POLLIN, 0};
    char c;
    return ::poll(&p, 1, timeout_ms) == 1 && ::read(fd, &c, 1) == 1;
}

TEST(EndSignals, ASaveInProgressIsFinishedAndLeavesNoTemporaryFile)
{
    // SIGTERM at random moments of a program that does nothing but save.
    const fs::path dir = qlxtest::make_temp_dir("term");
    std::mt19937 rng(21);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t p = start_program(dir, saves_for_ever, ready);
        ::close(ready[1]);
        ASSERT_TRUE(await_ready(ready[0], 5000));
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 15000));
        ::kill(p, SIGTERM);
        int status = 0;
        ::waitpid(p, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "died of signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            ASSERT_TRUE(name == "high.dat" || name == "quillax2.cfg") << name << " was left";
        }
        EXPECT_EQ(fs::file_size(dir / "high.dat"), 190u);
    }
}

int saves_once(int, char**)
{
    qlxtest::reset_variables_of("game/qlxh.cpp");
    qlx::loadhighscorelist();
    dos::set_lock_wait_ms(60000);
    (void)!::write(3, "r", 1);
    return qlx::savehighscoreentry("LATE", 500, 1, 1);
}

TEST(EndSignals, AWaitForAnotherProgramsLockGivesUp)
{
    // Another game holds the table's lock, for longer than this one would
    // wait (a minute here): SIGTERM ends this one at once, nothing saved.
    const fs::path dir = qlxtest::make_temp_dir("lockwait");
    const std::string table(190, '\0');
    {
        std::FILE* f = std::fopen((dir / "high.dat").c_str(), "wb");
        std::fwrite(table.data(), 1, table.size(), f);
        std::fclose(f);
    }
    ASSERT_TRUE(dos::lock_file((dir / "high.dat").c_str()));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t p = start_program(dir, saves_once, ready);
    ::close(ready[1]);
    ASSERT_TRUE(await_ready(ready[0], 5000));
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // well into its wait
    ::kill(p, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 1000 && ended == 0; ++i) {
        ended = ::waitpid(p, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    dos::unlock_file();
    if (ended == 0) {
        ::kill(p, SIGKILL);
        ::waitpid(p, &status, 0);
        FAIL() << "still waiting for the lock 10 s after SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_EQ(qlxtest::read_file(dir / "high.dat"), table);
}

} // namespace
