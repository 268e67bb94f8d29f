/*
 * Reads keys from standard input and writes text to standard output, with a terminal's input raw
 * from the first read until it is restored. terminal_read_byte() enters raw mode on demand, saving
 * the old mode and, the first time, installing signal and exit handlers. terminal_restore() puts
 * the old mode back, and a later read goes raw again. raw_active, shared with the handlers, tells
 * whether there is a saved mode to put back.
 */
#include "backend/sdl/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace sdlb {

namespace {

struct termios saved_mode;
struct termios raw_mode;
volatile sig_atomic_t raw_active = 0;
bool checked = false;
bool is_tty = false;
bool at_eof = false;

constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};

// Async-signal-safe: puts the terminal back and dies of the signal.
extern "C" void restore_and_reraise(int sig)
{
    if (raw_active) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
        raw_active = 0;
    }
    std::signal(sig, SIG_DFL);
    // The signal is blocked while its handler runs, so it takes effect on return, and the parent
    // sees a death by signal.
    std::raise(sig);
}

// Ctrl+Z: the terminal goes back to its normal state while the program is
// stopped, and its keys are raw and unechoed again once it goes on (also
// after a stop that could not be caught, which the shell cleans up after).
void install_stop_handlers();

extern "C" void restore_and_stop(int)
{
    const int saved_errno = errno;
    // raw_active stays set, so the code after the stop knows to go raw again.
    if (raw_active) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, nullptr);
    std::raise(SIGTSTP); // stops here (the handler runs with SA_NODEFER)
    if (raw_active) tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
    // SIGTSTP was put on its default action to stop; without this the next Ctrl+Z would leave the
    // terminal raw.
    install_stop_handlers();
    errno = saved_errno;
}

extern "C" void raw_again(int)
{
    const int saved_errno = errno;
    if (raw_active) tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
    errno = saved_errno;
}

void install_stop_handlers()
{
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = raw_again;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &sa, nullptr);
    sa.sa_handler = restore_and_stop;
    // SA_NODEFER lets the raise inside the handler stop the process there instead of after it
    // returns.
    sa.sa_flags = SA_RESTART | SA_NODEFER;
    sigaction(SIGTSTP, &sa, nullptr);
}

void restore_at_exit() { terminal_restore(); }

void enter_raw()
{
    if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
    struct termios raw = saved_mode;
    // ISIG is left as it was, so Ctrl+C and Ctrl+Z can still arrive as signals.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both at 0 a read returns at once, even with no byte waiting.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    static bool handlers = false;
    if (!handlers) {
        handlers = true;
        for (int sig : fatal_signals) {
            struct sigaction sa {};
            sa.sa_handler = restore_and_reraise;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_RESETHAND;
            struct sigaction old {};
            // Keep a handler the program (or a debugger) already set.
            if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) sigaction(sig, &sa, nullptr);
        }
        struct sigaction old {};
        if (sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) install_stop_handlers();
        std::atexit(restore_at_exit);
    }
    // Filled before raw_active is set, because the handlers use it as soon as the flag is up.
    raw_mode = raw;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) raw_active = 1;
}

} // namespace

int terminal_read_byte()
{
    if (!checked) {
        checked = true;
        is_tty = isatty(STDIN_FILENO) != 0;
    }
    if (at_eof) return -2;
    if (is_tty && !raw_active) enter_raw();
    struct pollfd p {
        STDIN_FILENO, POLLIN, 0
    };
    const int r = ::poll(&p, 1, 0);
    if (r < 0) return errno == EINTR ? -1 : -2;
    if (r == 0) return -1;
    if (p.revents & POLLNVAL) {
        at_eof = true;
        return -2;
    }
    unsigned char byte = 0;
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return -1;
    // poll() reported something to read, so no byte means the end; the flag makes later calls
    // answer -2 at once.
    at_eof = true; // end of file, hang-up or a read error
    return -2;
}

void terminal_write(const char* data, size_t len)
{
    size_t done = 0;
    while (done < len) {
        const ssize_t n = ::write(STDOUT_FILENO, data + done, len - done);
        if (n < 0 && errno == EINTR) continue;
        // An error other than an interruption drops the rest of the text.
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void terminal_restore()
{
    if (raw_active) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
        raw_active = 0;
    }
}

plat::TextOutput text_output_for(const char* qlx_text, const char* no_color, bool stdout_is_terminal)
{
    plat::TextOutput t{};
    t.terminal = stdout_is_terminal;
    // An empty NO_COLOR counts as unset.
    t.colour = stdout_is_terminal && !(no_color && *no_color);
    // QLX_TEXT moves the text but leaves colour alone; a value other than these two counts as not
    // set.
    if (qlx_text && std::strcmp(qlx_text, "window") == 0)
        t.in_window = true;
    else if (qlx_text && std::strcmp(qlx_text, "terminal") == 0)
        t.in_window = false;
    else
        t.in_window = !stdout_is_terminal;
    return t;
}

plat::TextOutput text_output_of_process()
{
    return text_output_for(std::getenv("QLX_TEXT"), std::getenv("NO_COLOR"), isatty(STDOUT_FILENO) != 0);
}

} // namespace sdlb
