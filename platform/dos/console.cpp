// The DOS console: output to standard output (and, in a graphics mode, to
// the screen as teletype text), colours as ANSI attributes, and keys from
// the BIOS type-ahead buffer or the terminal.
#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/dos/console_state.h"
#include "platform/dos/dos.h"
#include "platform/dos/keyboard.h"
#include "platform/gfx/gfx.h"

namespace dos {

namespace {

// A wait for a key (kbhit asked again and again) at the end of input gives
// up after this long and reports a key, which getch then reads as Esc.
constexpr uint64_t EOF_WAIT_US = 1'000'000;

struct Console {
    int fg = 7;
    int bg = 0;
    bool coloured = false;        // an attribute was sent to the terminal
    bool attr_dirty = false;      // colours changed since the last send
    int pending_scan = -1;        // second byte of an extended key
    int term_pending = -1;        // a terminal byte read ahead by kbhit
    bool term_eof = false;
    bool eof_waiting = false;     // kbhit has seen the end of input
    uint64_t eof_since_us = 0;
};

Console& con() {
    static Console c;
    return c;
}

bool graphics_mode() { return gfx::screen().mode != TEXT_MODE; }

void write_out(const char* data, size_t len) {
    if (len == 0) return;
    plat::backend().text_write(data, len);
    if (graphics_mode()) gfx::teletype(data, len);
}

std::string format(const char* fmt, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    big.resize(static_cast<size_t>(n));
    return big;
}

void send_attributes() {
    Console& c = con();
    if (!c.attr_dirty) return;
    const std::string sgr = sgr_for(c.fg, c.bg);
    plat::backend().text_write(sgr.data(), sgr.size());
    c.attr_dirty = false;
    c.coloured = true;
}

// Console key translation of a terminal byte: Enter is 13, Delete backspace.
int from_terminal(int byte) {
    if (byte == '\n') return '\r';
    if (byte == 0x7F) return '\b';
    return byte;
}

// Reads ahead one terminal byte in text mode; true when one is waiting.
bool terminal_key_waiting() {
    Console& c = con();
    if (c.term_pending >= 0) return true;
    if (c.term_eof) return false;
    const int r = plat::backend().text_read_key();
    if (r >= 0) {
        c.term_pending = r;
        return true;
    }
    if (r == -2) c.term_eof = true;
    return false;
}

} // namespace

std::string sgr_for(int fg, int bg) {
    // DOS colour order (blue first) to ANSI order (red first).
    static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    fg &= 15;
    bg &= 7;
    const int f = fg < 8 ? 30 + ansi[fg] : 90 + ansi[fg - 8];
    const int b = 40 + ansi[bg];
    return "\x1b[0;" + std::to_string(f) + ";" + std::to_string(b) + "m";
}

void reset_console() {
    con() = Console{};
}

int puts(const char* s) {
    std::string line(s ? s : "");
    line += '\n';
    write_out(line.data(), line.size());
    return 1;
}

int vprintf(const char* fmt, va_list ap) {
    const std::string s = format(fmt, ap);
    write_out(s.data(), s.size());
    return static_cast<int>(s.size());
}

int printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = dos::vprintf(fmt, ap);
    va_end(ap);
    return n;
}

int putchar(int c) {
    const char ch = static_cast<char>(c);
    write_out(&ch, 1);
    return c & 0xFF;
}

int cprintf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const std::string s = format(fmt, ap);
    va_end(ap);
    send_attributes();
    write_out(s.data(), s.size());
    return static_cast<int>(s.size());
}

void clrscr() {
    send_attributes();
    static constexpr char clear[] = "\x1b[2J\x1b[H";
    plat::backend().text_write(clear, sizeof clear - 1);
}

void textcolor(int colour) {
    con().fg = colour & 15;
    con().attr_dirty = true;
}

void textbackground(int colour) {
    con().bg = colour & 7;
    con().attr_dirty = true;
}

void normvideo() {
    Console& c = con();
    c.fg = 7;
    c.bg = 0;
    c.attr_dirty = false;
    if (c.coloured) {
        static constexpr char plain[] = "\x1b[0m";
        plat::backend().text_write(plain, sizeof plain - 1);
        c.coloured = false;
    }
}

int kbhit() {
    Console& c = con();
    service_interrupts();
    if (c.pending_scan >= 0 || !hw::typeahead_empty()) {
        c.eof_waiting = false;
        return 1;
    }
    if (graphics_mode()) return 0;
    if (terminal_key_waiting()) {
        c.eof_waiting = false;
        return 1;
    }
    if (!c.term_eof) return 0;
    // End of input: a loop waiting for a key must still end.
    const uint64_t now = plat::backend().now_us();
    if (!c.eof_waiting) {
        c.eof_waiting = true;
        c.eof_since_us = now;
        return 0;
    }
    return now - c.eof_since_us >= EOF_WAIT_US ? 1 : 0;
}

int getch() {
    Console& c = con();
    c.eof_waiting = false;
    if (c.pending_scan >= 0) {
        const int scan = c.pending_scan;
        c.pending_scan = -1;
        return scan;
    }
    for (;;) {
        service_interrupts();
        uint8_t ascii = 0, scan = 0;
        if (hw::typeahead_pop(&ascii, &scan)) {
            if (ascii != 0) return ascii;
            c.pending_scan = scan;
            return 0;
        }
        if (!graphics_mode()) {
            if (terminal_key_waiting()) {
                const int byte = c.term_pending;
                c.term_pending = -1;
                return from_terminal(byte);
            }
            if (c.term_eof) return 27;
        }
        plat::backend().wait_ms(1);
    }
}

} // namespace dos
