// The DOS console: output to standard output (and, in a graphics mode, to
// the screen as teletype text; in text mode in the window, to the text
// screen), colours as ANSI attributes on a terminal, and keys from the BIOS
// type-ahead buffer (the window's) or the terminal.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/dos/console_state.h"
#include "platform/dos/dos.h"
#include "platform/dos/keyboard.h"
#include "platform/gfx/gfx.h"
#include "platform/replay/tap.h"
#include "platform/timing.h"

namespace dos {

namespace {

// A wait for a key (kbhit asked again and again) at the end of input gives
// up after this long and reports a key, which getch then reads as Esc.
constexpr uint64_t EOF_WAIT_US = 1'000'000;

struct Console {
    int fg = 7;
    int bg = 0;
    bool coloured = false;   // an attribute was sent to the terminal
    bool attr_dirty = false; // colours changed since the last send
    int pending_scan = -1;   // second byte of an extended key
    bool term_ready = false; // a terminal key read ahead by kbhit
    int term_ascii = 0;      // its character, 0 for a key that types none
    int term_scan = 0;       // and then its scan code
    int term_back[8] = {};   // bytes read past a key, given out again first
    int term_back_len = 0;
    bool term_eof = false;
    bool eof_waiting = false; // kbhit has seen the end of input
    uint64_t eof_since_us = 0;
};

Console& con()
{
    static Console c;
    return c;
}

bool graphics_mode() { return gfx::screen().mode != TEXT_MODE; }

// Where the text goes: fixed for the run, as the backend says.
plat::TextOutput output() { return plat::replay::text_output(plat::backend().text_output()); }

// The steady clock, as the console times a terminal's keys with it.
uint64_t console_now_us()
{
    return plat::replay::console_us([] { return plat::backend().now_us(); });
}

// Text mode shows in the window (brought up now if need be): its keys come
// from there, not from the terminal.
bool text_on_window() { return !graphics_mode() && gfx::show_text_window(); }

int attribute() { return con().bg << 4 | con().fg; }

// Standard output gets the text as it stands; the screen gets it too. attr:
// what direct console output writes in, or gfx::KEEP_ATTR for stdio.
void write_out(const char* data, size_t len, int attr = gfx::KEEP_ATTR)
{
    if (len == 0) return;
    plat::backend().text_write(data, len);
    if (graphics_mode())
        gfx::teletype(data, len);
    else if (text_on_window())
        gfx::text_write(data, len, attr, attr == gfx::KEEP_ATTR);
}

std::string format(const char* fmt, va_list ap)
{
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

void send_attributes()
{
    Console& c = con();
    if (!c.attr_dirty || !output().colour) return;
    const std::string sgr = sgr_for(c.fg, c.bg);
    plat::backend().text_write(sgr.data(), sgr.size());
    c.attr_dirty = false;
    c.coloured = true;
}

// Console key translation of a terminal byte: Enter is 13, Delete backspace.
int from_terminal(int byte)
{
    if (byte == '\n') return '\r';
    if (byte == 0x7F) return '\b';
    return byte;
}

// A terminal sends the rest of a key's escape sequence right after the Esc;
// an Esc with nothing after it for this long is the Esc key itself.
constexpr uint64_t ESC_SEQUENCE_US = 30'000;

// The next terminal byte (what a look-ahead gave back first); -1 when none
// is waiting, -2 at end of input.
int terminal_byte()
{
    Console& c = con();
    if (c.term_back_len > 0) {
        const int b = c.term_back[0];
        for (int i = 1; i < c.term_back_len; ++i) c.term_back[i - 1] = c.term_back[i];
        --c.term_back_len;
        return b;
    }
    if (c.term_eof) return -2;
    const int r = plat::replay::terminal_key([] { return plat::backend().text_read_key(); });
    if (r == -2) c.term_eof = true;
    return r;
}

// A byte of an escape sequence: waits briefly for it; -1 when none comes.
int sequence_byte(uint64_t until)
{
    for (;;) {
        const int r = terminal_byte();
        if (r >= 0) return r;
        if (r == -2 || console_now_us() >= until) return -1;
        plat::wait_ms(1);
    }
}

// The DOS scan code of a key that types no character, from the final byte
// (and first number) of its CSI sequence; 0 for none.
int csi_scan(int final, int number)
{
    switch (final) {
    case 'A': return 72; // up
    case 'B': return 80; // down
    case 'C': return 77; // right
    case 'D': return 75; // left
    case 'E': return 76; // keypad 5
    case 'F': return 79; // end
    case 'H': return 71; // home
    case 'Z': return 15; // Shift+Tab
    case 'P': return 59; // F1..F4 with a modifier
    case 'Q': return 60;
    case 'R': return 61;
    case 'S': return 62;
    case '~': break;
    default: return 0;
    }
    switch (number) {
    case 1:
    case 7: return 71; // home
    case 2: return 82; // insert
    case 3: return 83; // delete
    case 4:
    case 8: return 79; // end
    case 5: return 73; // page up
    case 6: return 81; // page down
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return 59 + number - 11; // F1..F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return 64 + number - 17; // F6..F10
    case 23: return 133;              // F11
    case 24: return 134;              // F12
    default: return 0;
    }
}

// After an Esc: the key that the escape sequence stands for, as a console
// key (ascii, scan). An Esc that no sequence follows is the Esc key, and
// what came after it is read again as typed. False for a sequence of no key
// or one cut short in its parameters (it is dropped).
bool escape_key(int& ascii, int& scan)
{
    Console& c = con();
    const uint64_t until = console_now_us() + ESC_SEQUENCE_US;
    int seen[8];
    int n = 0;
    auto give_back_as_esc = [&] {
        // Before whatever is still to be given back: these bytes came first.
        const int keep = std::min(c.term_back_len, 8 - n);
        for (int i = keep - 1; i >= 0; --i) c.term_back[i + n] = c.term_back[i];
        for (int i = 0; i < n; ++i) c.term_back[i] = seen[i];
        c.term_back_len = keep + n;
        ascii = 27;
        scan = 0;
        return true;
    };
    const int intro = sequence_byte(until);
    if (intro != '[' && intro != 'O') {
        if (intro >= 0) seen[n++] = intro;
        return give_back_as_esc();
    }
    seen[n++] = intro;
    int b = sequence_byte(until);
    if (b < 0) return give_back_as_esc();
    seen[n++] = b;
    ascii = 0;
    auto is_final = [](int x) { return x >= 0x40 && x <= 0x7E; };
    if (intro == 'O') { // SS3: F1..F4, or the cursor keys in application mode
        if (!is_final(b)) return give_back_as_esc();
        if (b == 'M') {
            ascii = '\r';
            scan = 0;
            return true;
        }
        scan = (b >= 'P' && b <= 'S') ? 59 + (b - 'P') : csi_scan(b, 0);
        return scan != 0;
    }
    if (b == '[') { // the Linux console's F1..F5: ESC [ [ A..E
        b = sequence_byte(until);
        if (b >= 0) seen[n++] = b;
        if (!is_final(b)) return give_back_as_esc();
        scan = (b >= 'A' && b <= 'E') ? 59 + (b - 'A') : 0;
        return scan != 0;
    }
    // CSI: parameter and intermediate bytes, then the final byte.
    int number = 0;
    bool first = true;
    int length = 0;
    while (b >= 0x20 && b <= 0x3F) {
        if (b >= '0' && b <= '9' && first && number < 1000)
            number = number * 10 + (b - '0');
        else if (b == ';')
            first = false;
        if (++length > 32) return false; // no key's sequence is this long
        b = sequence_byte(until);
        if (b < 0) return false; // cut short: not a key
        if (n < 8) seen[n++] = b;
    }
    scan = csi_scan(b, number);
    return scan != 0;
}

// Reads ahead one terminal key in text mode; true when one is waiting.
bool terminal_key_waiting()
{
    Console& c = con();
    while (!c.term_ready) {
        const int r = terminal_byte();
        if (r < 0) return false;
        int ascii = from_terminal(r), scan = 0;
        if (r == 0x1B && !escape_key(ascii, scan)) continue;
        c.term_ready = true;
        c.term_ascii = ascii;
        c.term_scan = scan;
    }
    return true;
}

} // namespace

std::string sgr_for(int fg, int bg)
{
    // DOS colour order (blue first) to ANSI order (red first).
    static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    fg &= 15;
    bg &= 7;
    const int f = fg < 8 ? 30 + ansi[fg] : 90 + ansi[fg - 8];
    const int b = 40 + ansi[bg];
    return "\x1b[0;" + std::to_string(f) + ";" + std::to_string(b) + "m";
}

void reset_console() { con() = Console{}; }

int puts(const char* s)
{
    std::string line(s ? s : "");
    line += '\n';
    write_out(line.data(), line.size());
    return 1;
}

int vprintf(const char* fmt, va_list ap)
{
    const std::string s = format(fmt, ap);
    write_out(s.data(), s.size());
    return static_cast<int>(s.size());
}

int printf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int n = dos::vprintf(fmt, ap);
    va_end(ap);
    return n;
}

int putchar(int c)
{
    const char ch = static_cast<char>(c);
    write_out(&ch, 1);
    return c & 0xFF;
}

int cprintf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const std::string s = format(fmt, ap);
    va_end(ap);
    send_attributes();
    write_out(s.data(), s.size(), attribute());
    return static_cast<int>(s.size());
}

void clrscr()
{
    send_attributes();
    if (output().terminal) {
        static constexpr char clear[] = "\x1b[2J\x1b[H";
        plat::backend().text_write(clear, sizeof clear - 1);
    }
    if (text_on_window()) gfx::text_clear(static_cast<uint8_t>(attribute()));
}

void textcolor(int colour)
{
    con().fg = colour & 15;
    con().attr_dirty = true;
}

void textbackground(int colour)
{
    con().bg = colour & 7;
    con().attr_dirty = true;
}

void normvideo()
{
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

int kbhit()
{
    Console& c = con();
    service_interrupts();
    if (c.pending_scan >= 0 || !hw::typeahead_empty()) {
        c.eof_waiting = false;
        return 1;
    }
    // Nothing waiting: what follows may be a wait for a fresh key.
    hw::hold_over_keys();
    if (graphics_mode() || text_on_window()) return 0;
    if (terminal_key_waiting()) {
        c.eof_waiting = false;
        return 1;
    }
    if (!c.term_eof) return 0;
    // End of input: a loop waiting for a key must still end.
    const uint64_t now = console_now_us();
    if (!c.eof_waiting) {
        c.eof_waiting = true;
        c.eof_since_us = now;
        return 0;
    }
    return now - c.eof_since_us >= EOF_WAIT_US ? 1 : 0;
}

int getch()
{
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
        if (!graphics_mode() && !text_on_window()) {
            if (terminal_key_waiting()) {
                c.term_ready = false;
                if (c.term_ascii != 0) return c.term_ascii;
                c.pending_scan = c.term_scan;
                return 0;
            }
            if (c.term_eof && c.term_back_len == 0) return 27;
        }
        plat::wait_input();
    }
}

} // namespace dos
