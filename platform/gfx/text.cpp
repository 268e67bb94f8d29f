// Text in the current font, the system font, and the teletype output that
// DOS writes on a graphics screen.
#include <cstring>

#include "platform/gfx/gfx.h"
#include "platform/gfx/raster.h"
#include "platform/gfx/sysfont.h"
#include "platform/gfx/text_cursor.h"

unsigned char fontcurrent[FONT_BUFFER_SIZE];

namespace {

constexpr int MAX_FONT_W = 8;
constexpr int MAX_FONT_H = 16;

// Starts out as the system font, before any program code runs.
const bool font_ready = [] {
    fontsystem();
    return true;
}();

// Draws one character cell: glyph rows of one byte, MSB leftmost.
void draw_cell(int mode, int fg, int bg, const unsigned char* glyph, int w, int h, int x, int y)
{
    gfx::Screen& s = gfx::screen();
    const gfx::detail::Rect r = gfx::detail::clip(x, y, x + w - 1, y + h - 1);
    if (r.empty()) return;
    const auto f = static_cast<uint8_t>(fg), b = static_cast<uint8_t>(bg);
    for (int py = r.y1; py <= r.y2; ++py) {
        const unsigned bits = glyph[py - y];
        for (int px = r.x1; px <= r.x2; ++px)
            gfx::detail::plot(mode, s.pixels[py][px], (bits & (0x80u >> (px - x))) ? f : b);
    }
}

} // namespace

void fontsystem()
{
    (void)font_ready;
    std::memset(fontcurrent, 0, sizeof fontcurrent);
    fontcurrent[0] = gfx::SYSFONT_W;
    fontcurrent[1] = gfx::SYSFONT_H;
    std::memcpy(fontcurrent + 2, gfx::system_font, sizeof gfx::system_font);
}

int drwstring(int mode, int fg, int bg, const char* text, int x, int y)
{
    if (text == nullptr || !gfx::detail::valid_mode(mode)) return 0;
    // A font buffer that a program filled with nonsense still never makes
    // us read past its end.
    const int w = fontcurrent[0] > MAX_FONT_W ? MAX_FONT_W : fontcurrent[0];
    const int h = fontcurrent[1] > MAX_FONT_H ? MAX_FONT_H : fontcurrent[1];
    if (w == 0 || h == 0 || mode == NO_ACTION) return 1;
    for (const char* p = text; *p; ++p, x += w) {
        if (x >= gfx::SCREEN_W) break;
        const auto code = static_cast<unsigned char>(*p);
        draw_cell(mode, fg, bg, fontcurrent + 2 + static_cast<size_t>(code) * static_cast<size_t>(h), w, h, x, y);
    }
    gfx::detail::changed(y, y + h - 1);
    return 1;
}

// ---- Teletype ---------------------------------------------------------------

namespace {

constexpr int TTY_COLS = gfx::SCREEN_W / gfx::SYSFONT_W;
constexpr int TTY_ROWS = gfx::SCREEN_H / gfx::SYSFONT_H;
constexpr uint8_t TTY_FG = 15;
constexpr uint8_t TTY_BG = 0;

int tty_col = 0;
int tty_row = 0;

void tty_newline()
{
    tty_col = 0;
    if (++tty_row < TTY_ROWS) return;
    tty_row = TTY_ROWS - 1;
    gfx::Screen& s = gfx::screen();
    std::memmove(&s.pixels[0][0], &s.pixels[gfx::SYSFONT_H][0],
                 static_cast<size_t>(gfx::SCREEN_H - gfx::SYSFONT_H) * gfx::SCREEN_W);
    std::memset(&s.pixels[gfx::SCREEN_H - gfx::SYSFONT_H][0], TTY_BG,
                static_cast<size_t>(gfx::SYSFONT_H) * gfx::SCREEN_W);
}

} // namespace

namespace gfx {

namespace detail {
void home_text_cursor()
{
    tty_col = 0;
    tty_row = 0;
}
} // namespace detail

void teletype(const char* text, size_t len)
{
    if (text == nullptr || len == 0 || screen().mode == TEXT_MODE) return;
    for (size_t i = 0; i < len; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\n': tty_newline(); break; // the runtime writes a line end as CR LF
        case '\r': tty_col = 0; break;
        case '\b':
            if (tty_col > 0) --tty_col;
            break;
        case '\t':
            tty_col = (tty_col / 8 + 1) * 8;
            if (tty_col >= TTY_COLS) tty_newline();
            break;
        case '\a': break;
        default:
            draw_cell(SET, TTY_FG, TTY_BG, system_font[c], SYSFONT_W, SYSFONT_H, tty_col * SYSFONT_W,
                      tty_row * SYSFONT_H);
            if (++tty_col >= TTY_COLS) tty_newline();
        }
    }
    detail::changed();
}

} // namespace gfx
