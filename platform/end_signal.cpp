/*
 * Turns a signal to end into an exception thrown from ordinary code. The handler only records the
 * first signal and writes a byte to a pipe, whose read end a sleeping caller can watch;
 * end_if_asked later throws ProgramExit. catch_end_signals begins a run, and release_end_signals
 * puts the earlier actions back and clears what was recorded.
 */
#include "platform/end_signal.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "platform/runtime.h"

namespace plat {

namespace {

constexpr int END_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int COUNT = sizeof END_SIGNALS / sizeof END_SIGNALS[0];

volatile std::sig_atomic_t caught = 0;
volatile std::sig_atomic_t wake_write = -1; // what the handler writes to
int wake_read = -1;
pid_t pipe_pid = 0; // the process the pipe was made for (not one forked from it)
bool running = false;
struct sigaction old_actions[COUNT];
bool replaced[COUNT] = {};

// Async-signal-safe: notes the first signal and wakes a sleep.
extern "C" void on_end_signal(int sig)
{
    const int saved_errno = errno;
    if (caught == 0) caught = sig;
    const int fd = wake_write;
    if (fd >= 0) {
        const char byte = 1;
        const ssize_t n = ::write(fd, &byte, 1); // a full pipe is awake already
        (void)n;
    }
    errno = saved_errno;
}

void drain()
{
    if (wake_read < 0) return;
    char bytes[64];
    while (::read(wake_read, bytes, sizeof bytes) > 0) {}
}

void make_pipe()
{
    if (pipe_pid == ::getpid() && wake_read >= 0) return;
    // A forked child shares its parent's pipe: it gets its own.
    if (wake_read >= 0) ::close(wake_read);
    if (wake_write >= 0) ::close(wake_write);
    wake_read = -1;
    wake_write = -1;
    int fds[2];
    // On failure both ends stay -1: the handler then skips its write, but still notes the signal
    // in caught.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    wake_read = fds[0];
    wake_write = fds[1];
    pipe_pid = ::getpid();
}

} // namespace

void catch_end_signals()
{
    release_end_signals();
    make_pipe();
    running = true;
    for (int i = 0; i < COUNT; ++i) {
        struct sigaction old {};
        // Only a signal at its default action is taken, so one ignored from the start, as SIGHUP
        // is under nohup, stays ignored.
        if (::sigaction(END_SIGNALS[i], nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa {};
        sa.sa_handler = on_end_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        replaced[i] = ::sigaction(END_SIGNALS[i], &sa, &old_actions[i]) == 0;
    }
}

// A signal after this is still recorded, but end_asked stays false and nothing is thrown.
void program_ending() { running = false; }

void release_end_signals()
{
    for (int i = 0; i < COUNT; ++i) {
        if (replaced[i]) ::sigaction(END_SIGNALS[i], &old_actions[i], nullptr);
        replaced[i] = false;
    }
    running = false;
    caught = 0;
    // A byte left in the pipe would wake the next run's first sleep at once.
    drain();
}

int end_signal() { return caught; }

bool end_asked() { return running && caught != 0; }

void end_if_asked()
{
    if (!end_asked()) return;
    // Cleared before the throw, so that a call made during unwinding does not throw again. SIGTERM
    // (15) gives 143.
    running = false;
    throw ProgramExit{128 + caught};
}

int end_signal_fd()
{
    if (!running) return -1;
    for (bool r : replaced)
        if (r) return wake_read;
    return -1;
}

} // namespace plat
