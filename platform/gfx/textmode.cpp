// Text mode: the 80 x 25 character screen of mode 3, where it is shown
// (the terminal or the window) and, in the window, the picture of it.
#include <cstring>

#include "platform/backend.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/textfont.h"
#include "platform/gfx/textmode.h"
#include "platform/replay/tap.h"
#include "platform/timing.h"

namespace gfx {

namespace {

constexpr uint8_t NORMAL_ATTR = 0x07; // light grey on black
// The 400 lines of the text screen, centred in the 480 of the picture.
constexpr int TEXT_TOP = (SCREEN_H - TEXT_ROWS * TEXTFONT_H) / 2;
// The cursor: an underline on these two lines of its cell, in the cell's
// foreground colour.
constexpr int CURSOR_FIRST_LINE = 13;
constexpr int CURSOR_LAST_LINE = 14;
// It blinks as the text mode's does: 8 frames of the 70 Hz text display
// shown, 8 hidden.
constexpr uint64_t CURSOR_HALF_US = 8'000'000 / 70;
// Versions of the text picture have the top bit set; the graphics screen's
// count never reaches it.
constexpr uint64_t TEXT_PICTURE_VERSIONS = uint64_t{1} << 63;

// The 16 text colours, 6-bit components: black, blue, green, cyan, red,
// magenta, brown, light grey; then their bright forms, dark grey to white.
constexpr RGB TEXT_PALETTE[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

enum class Place { UNDECIDED, WINDOW, TERMINAL };

struct TextMode {
    TextScreen text{};
    Place place = Place::UNDECIDED;
    bool window_up = false;
    Screen picture{}; // the text screen as the window shows it
    uint64_t drawn_version = ~uint64_t{0};
    bool drawn_cursor = false;
    bool blink_task = false; // the idle task that wakes a wait for the blink
};

TextMode& tm()
{
    static TextMode t = [] {
        TextMode fresh;
        for (auto& row : fresh.text.cells)
            for (TextCell& c : row) c = {' ', NORMAL_ATTR};
        return fresh;
    }();
    return t;
}

void changed() { ++tm().text.version; }

void line_feed(int fill_attr)
{
    TextScreen& t = tm().text;
    if (t.row < TEXT_ROWS - 1) {
        ++t.row;
        return;
    }
    std::memmove(&t.cells[0][0], &t.cells[1][0], sizeof t.cells - sizeof t.cells[0]);
    for (TextCell& c : t.cells[TEXT_ROWS - 1]) c = {' ', static_cast<uint8_t>(fill_attr)};
}

void draw_cell(Screen& pic, int col, int row, TextCell cell, bool cursor)
{
    const uint8_t fg = cell.attr & 0x0F;
    const uint8_t bg = (cell.attr >> 4) & 0x07; // bit 7 is blinking, which nothing sets
    const uint8_t* glyph = text_font[cell.ch];
    for (int line = 0; line < TEXTFONT_H; ++line) {
        const bool under = cursor && line >= CURSOR_FIRST_LINE && line <= CURSOR_LAST_LINE;
        const unsigned bits = under ? 0xFFu : glyph[line];
        uint8_t* px = &pic.pixels[TEXT_TOP + row * TEXTFONT_H + line][col * TEXTFONT_W];
        for (int x = 0; x < TEXTFONT_W; ++x) px[x] = (bits & (0x80u >> x)) ? fg : bg;
    }
}

bool cursor_shown(uint64_t now_us) { return (now_us / CURSOR_HALF_US) % 2 == 0; }

// The picture, with the cursor as the blink has it now. Its version counts
// the text screen's changes and the cursor's.
void draw_picture()
{
    TextMode& m = tm();
    const bool cursor = cursor_shown(plat::backend().now_us());
    if (m.drawn_version == m.text.version && m.drawn_cursor == cursor) return;
    Screen& pic = m.picture;
    std::memset(pic.pixels, 0, sizeof pic.pixels);
    std::memset(pic.palette, 0, sizeof pic.palette);
    std::memcpy(pic.palette, TEXT_PALETTE, sizeof TEXT_PALETTE);
    pic.mode = TEXT_MODE;
    const TextScreen& t = m.text;
    for (int row = 0; row < TEXT_ROWS; ++row)
        for (int col = 0; col < TEXT_COLS; ++col)
            draw_cell(pic, col, row, t.cells[row][col], cursor && row == t.row && col == t.col);
    pic.version = TEXT_PICTURE_VERSIONS | (t.version << 1) | (cursor ? 1 : 0);
    m.drawn_version = t.version;
    m.drawn_cursor = cursor;
}

// While the text shows in the window, a wait wakes when the cursor turns
// on or off, so that the window shows the blink.
uint64_t next_blink(uint64_t now_us)
{
    if (screen().mode != TEXT_MODE || !text_window_up()) return plat::FOREVER;
    return (now_us / CURSOR_HALF_US + 1) * CURSOR_HALF_US;
}

} // namespace

const TextScreen& text_screen() { return tm().text; }

void text_write(const char* text, size_t len, int attr, bool crlf)
{
    if (text == nullptr || len == 0) return;
    TextScreen& t = tm().text;
    const auto fill = [&] { return attr == KEEP_ATTR ? t.cells[t.row][t.col].attr : attr; };
    for (size_t i = 0; i < len; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\r': t.col = 0; break;
        case '\n':
            if (crlf) t.col = 0;
            line_feed(fill());
            break;
        case '\b':
            if (t.col > 0) --t.col;
            break;
        case '\t':
            t.col = (t.col / 8 + 1) * 8;
            if (t.col >= TEXT_COLS) {
                t.col = 0;
                line_feed(fill());
            }
            break;
        case '\a': break;
        default: {
            TextCell& cell = t.cells[t.row][t.col];
            cell.ch = c;
            if (attr != KEEP_ATTR) cell.attr = static_cast<uint8_t>(attr);
            if (++t.col >= TEXT_COLS) {
                t.col = 0;
                line_feed(fill());
            }
        }
        }
    }
    changed();
}

void text_clear(uint8_t attr)
{
    TextScreen& t = tm().text;
    for (auto& row : t.cells)
        for (TextCell& c : row) c = {' ', attr};
    t.col = t.row = 0;
    changed();
}

bool text_in_window()
{
    TextMode& m = tm();
    if (m.place == Place::UNDECIDED)
        m.place = plat::replay::text_output(plat::backend().text_output()).in_window ? Place::WINDOW : Place::TERMINAL;
    return m.place == Place::WINDOW;
}

bool show_text_window()
{
    if (!text_in_window()) return false;
    TextMode& m = tm();
    if (m.window_up) return true;
    plat::Backend& b = plat::backend();
    if (plat::replay::display_fact(b.display_available()) && plat::replay::window_fact(b.show_window())) {
        m.window_up = true;
        if (!m.blink_task) {
            m.blink_task = true;
            plat::at_idle(next_blink);
        }
        return true;
    }
    m.place = Place::TERMINAL; // no window: the terminal it is, for the rest of the run
    return false;
}

bool text_window_up() { return tm().window_up && text_in_window(); }

const Screen& shown_screen()
{
    const Screen& s = screen();
    if (s.mode != TEXT_MODE || !text_in_window()) return s;
    draw_picture();
    return tm().picture;
}

namespace detail {

void window_up(bool up) { tm().window_up = up; }

void enter_text_mode()
{
    screen().mode = TEXT_MODE;
    text_clear(NORMAL_ATTR);
    if (!text_in_window()) {
        plat::backend().hide_window();
        tm().window_up = false;
    }
}

void reset_text_mode()
{
    TextMode& m = tm();
    m.place = Place::UNDECIDED;
    m.window_up = false;
    text_clear(NORMAL_ATTR);
    m.drawn_version = ~uint64_t{0};
}

} // namespace detail

} // namespace gfx
