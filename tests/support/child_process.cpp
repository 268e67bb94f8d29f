/*
 * Runs a function in a forked process and brings the string it returns back through a pipe, under
 * a time limit. The child writes its text and exits; the parent collects chunks until end of file
 * or the deadline, then reaps it.
 */
#include "tests/support/child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <exception>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qlxtest {

pid_t start_child(const std::function<void()>& fn)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Nothing may escape or return from here: the child would carry on as a second copy of the
        // caller. _exit also skips the exit handlers inherited from the parent.
        try {
            fn();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    return pid;
}

std::optional<std::string> run_in_child(const std::function<std::string()>& fn, int timeout_ms)
{
    int fds[2];
    if (::pipe(fds) != 0) return std::string("no pipe");
    const pid_t pid = start_child([&] {
        ::close(fds[0]);
        std::string said;
        try {
            said = fn();
        } catch (const std::exception& e) {
            said = std::string("exception: ") + e.what();
        }
        for (size_t done = 0; done < said.size();) {
            const ssize_t n = ::write(fds[1], said.data() + done, said.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    });
    ::close(fds[1]);
    std::string said;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool ended = false;
    for (;;) {
        // Recomputed each round, so neither output nor signals extend the deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char chunk[4096];
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        // A crash closes the pipe too, giving partial or empty text, not nullopt.
        if (n <= 0) {
            ended = true;
            break;
        }
        said.append(chunk, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!ended) return std::nullopt;
    return said;
}

} // namespace qlxtest
