// The screen, the palette, the video modes and the retrace wait.
#include "platform/gfx/gfx.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/gfx/raster.h"
#include "platform/gfx/text_cursor.h"
#include "platform/gfx/textmode.h"
#include "platform/replay/tap.h"
#include "platform/timing.h"

namespace gfx {

namespace {

// Keeps the one Screen that holds pixels, palette and mode, and switches between text mode and the
// 640 x 480 window. Changes are reported through detail::changed, and two separate row ranges
// record them, so that the window and the recording's hash each take theirs without emptying the
// other's.
int display_memory_kb = 1024;

// Hands out a range of rows and leaves it empty.
bool take_rows(int& kept_top, int& kept_bottom, int& top, int& bottom)
{
    top = kept_top;
    bottom = kept_bottom;
    // 480 above -1 is the empty range: a second call with no change in between returns false.
    kept_top = SCREEN_H;
    kept_bottom = -1;
    return top <= bottom;
}

} // namespace

void set_display_memory_kb(int kb) { display_memory_kb = kb; }

const char* display_error()
{
    static std::string why;
    why = plat::replay::display_error(plat::backend().display_error());
    return why.c_str();
}

Screen& screen()
{
    static Screen s{};
    return s;
}

// The memory size set by set_display_memory_kb outlives a reset.
void reset()
{
    Screen& s = screen();
    std::memset(s.pixels, 0, sizeof s.pixels);
    std::memset(s.palette, 0, sizeof s.palette);
    s.mode = TEXT_MODE;
    detail::changed();
    fontsystem();
    detail::home_text_cursor();
    detail::reset_text_mode();
}

bool take_changed_rows(int& top, int& bottom)
{
    Screen& s = screen();
    return take_rows(s.changed_top, s.changed_bottom, top, bottom);
}

bool take_unhashed_rows(int& top, int& bottom)
{
    Screen& s = screen();
    return take_rows(s.unhashed_top, s.unhashed_bottom, top, bottom);
}

} // namespace gfx

using gfx::screen;

int videomodeget() { return screen().mode; }

// A mode other than these two returns 0 and leaves the current one in force.
int videomodeset(int mode)
{
    if (mode == TEXT_MODE) {
        gfx::detail::enter_text_mode();
        return 1;
    }
    if (mode == MODE_640x480) return res640();
    return 0;
}

int whichvga() { return plat::replay::display_fact(plat::backend().display_available()) ? 1 : 0; }

// The card's memory: enough for 640 x 480 with 256 colours (300 KB).
int whichmem() { return gfx::display_memory_kb; }

int res640()
{
    plat::Backend& b = plat::backend();
    // Without a display, show_window is not tried. Either failure returns before the mode or the
    // pixels are touched.
    if (!plat::replay::display_fact(b.display_available()) || !plat::replay::window_fact(b.show_window())) return 0;
    gfx::detail::window_up(true);
    gfx::Screen& s = screen();
    std::memset(s.pixels, 0, sizeof s.pixels);
    s.mode = MODE_640x480;
    gfx::detail::changed();
    gfx::detail::home_text_cursor();
    return 1;
}

void sdelay(int count)
{
    for (int i = 0; i < count; ++i) plat::wait_retrace();
}

void palset(const RGB* pal, int first, int last)
{
    if (pal == nullptr) return;
    // Clamping turns -5..300 into 0..255. The entry number indexes pal as well, so 16..31 reads
    // pal[16] to pal[31].
    first = std::max(first, 0);
    last = std::min(last, 255);
    if (first > last) return;
    RGB* dst = screen().palette;
    for (int i = first; i <= last; ++i) {
        const RGB& c = pal[i];
        // Components above 63 are capped, not scaled: 200 becomes 63. An 8-bit palette needs
        // palette_to_6bit first.
        dst[i] = RGB{std::min<uint8_t>(c.r, 63), std::min<uint8_t>(c.g, 63), std::min<uint8_t>(c.b, 63)};
    }
    gfx::detail::changed();
}

void gfx::palette_to_6bit(RGB* pal)
{
    if (pal == nullptr) return;
    for (int i = 0; i < 256; ++i) {
        RGB& c = pal[i];
        // 255 becomes 63. A second pass would darken the palette further, 63 to 15.
        c = RGB{static_cast<uint8_t>(c.r >> 2), static_cast<uint8_t>(c.g >> 2), static_cast<uint8_t>(c.b >> 2)};
    }
}

void palget(RGB* pal, int first, int last)
{
    if (pal == nullptr) return;
    first = std::max(first, 0);
    last = std::min(last, 255);
    // An empty range after clamping copies nothing.
    for (int i = first; i <= last; ++i) pal[i] = screen().palette[i];
}
