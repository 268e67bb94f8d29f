// QLXH, second half: the high-score screen and its name entry. Both read the
// console, never the game's keyboard driver.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "game/digfont.h"
#include "game/keyb.h"
#include "game/qlxh.h"
#include "game/state.h"
#include "game/video.h"
#include "platform/dos/dos.h"
#include "platform/gfx/gfx.h"

namespace qlx {

namespace {

constexpr int COLOUR_PLACEHOLDER = 32;
constexpr int COLOUR_COUNTS = 22; // word counts and levels
constexpr int COLOUR_SCORE = 20;  // scores and names
constexpr int COLOUR_BACK = 0;

// One console key as a character; a key without one (the console gives 0
// and then its scan code) comes back as 0.
int read_console_char()
{
    const int c = dos::getch();
    if (c == 0) {
        dos::getch();
        return 0;
    }
    return c;
}

// A number as a placeholder of lit-off segments, then its value OR-ed over
// it, right-aligned on the placeholder's last cell at x = last.
void draw_number(const char* placeholder, int x, int y, int last, const char* value, int colour)
{
    drwstring(SET, COLOUR_PLACEHOLDER, COLOUR_BACK, placeholder, x, y);
    const int n = static_cast<int>(std::strlen(value));
    drwstring(OR_MODE, colour, COLOUR_BACK, value, last - 8 * (n - 1), y);
}

struct RowLayout {
    int dy; // of the numbers, from the row's top
    int level_x, level_r;
    int score_x, score_r;
    int words_x, words_r;
};

constexpr RowLayout large_row = {5, 450, 466, 500, 556, 594, 610};
constexpr RowLayout small_row = {0, 283, 299, 333, 389, 427, 443};

void draw_numbers(int i, int y, const RowLayout& l)
{
    char text[16];
    digfunc();
    std::snprintf(text, sizeof text, "%d", highwords[i]);
    draw_number("888", l.words_x, y + l.dy, l.words_r, text, COLOUR_COUNTS);
    std::snprintf(text, sizeof text, "%d", highlevels[i]);
    draw_number("888", l.level_x, y + l.dy, l.level_r, text, COLOUR_COUNTS);
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(scores[i]));
    draw_number("88888888", l.score_x, y + l.dy, l.score_r, text, COLOUR_SCORE);
    fontsystem();
}

// A name in letter images; characters without an image leave their slot.
void draw_big_name(const char* name, int y)
{
    for (int k = 0; k < 10 && name[k] != 0; ++k) {
        const int c = static_cast<unsigned char>(name[k]);
        if (c < 65 || c > 92 || boxdata == nullptr || boxdata[c - 65] == nullptr) continue;
        blkput(SET, 20 + 40 * k, y, boxdata[c - 65]);
    }
}

// Said over the table when a new score was not saved, between the title
// and the table's heading, centred.
void draw_notice(const char* text)
{
    const int x = (640 - 8 * static_cast<int>(std::strlen(text))) / 2;
    drwstring(SET, COLOUR_SCORE, COLOUR_BACK, text, x < 0 ? 0 : x, 116);
}

void draw_not_saved(int16_t saved, int error)
{
    char text[81];
    if (saved == NO_PLACE)
        std::snprintf(text, sizeof text, "Your score no longer makes the table");
    else
        std::snprintf(text, sizeof text, "Your score could not be saved in high.dat: %s", std::strerror(error));
    draw_notice(text);
}

void draw_table()
{
    for (int i = 0; i < 3; ++i) {
        const int y = 160 + 50 * i;
        draw_big_name(names[i], y);
        draw_numbers(i, y, large_row);
    }
    for (int i = 3; i < 10; ++i) {
        const int y = 280 + 20 * i;
        char name[11];
        std::memcpy(name, names[i], 10);
        name[10] = 0;
        drwstring(SET, COLOUR_SCORE, COLOUR_BACK, name, 173, y);
        draw_numbers(i, y, small_row);
    }
}

} // namespace

int16_t getinput(int16_t* x, int16_t* y, int16_t max, char* buf)
{
    drwstring(SET, COLOUR_SCORE, COLOUR_BACK, buf, *x, *y);
    *x = static_cast<int16_t>(*x + 8 * static_cast<int>(std::strlen(buf)));
    buf[0] = 0;
    int16_t l = 0;
    drwstring(SET, COLOUR_SCORE, COLOUR_BACK, "_", *x, *y);
    int c;
    for (;;) {
        c = read_console_char();
        if (c == 13 || c == 27) break;
        const int up = dos::toupper(c);
        if (up >= 'A' && up <= 'Z' && l < max - 1) {
            buf[l] = static_cast<char>(up);
            ++l;
            buf[l] = '_';
            buf[l + 1] = 0;
        } else if (c == 8 && l > 0) {
            --l;
            buf[l] = '_';
            buf[l + 1] = ' ';
            buf[l + 2] = 0;
        }
        drwstring(SET, COLOUR_SCORE, COLOUR_BACK, buf, *x, *y);
    }
    if (c == 27) l = 0;
    buf[l] = ' ';
    drwstring(SET, COLOUR_SCORE, COLOUR_BACK, buf, *x, *y);
    buf[l] = 0;
    return l;
}

void processhighscorelist(uint32_t score, int16_t playerwords, int16_t playerlevel)
{
    const bool view_only = score == VIEW_ONLY_SCORE;
    int16_t saved = 1;
    int not_saved = 0; // why a new entry was not saved (an errno value)
    if (!view_only) UnSetGameKeys();
    loadhighscorelist();
    if (!view_only) {
        if (deservesplace(score)) {
            pcxput(SET, 0, 0, "qlxscore.pic");
            char name[11] = " ";
            int16_t x = 250;
            int16_t y = 339;
            getinput(&x, &y, 10, name);
            // The table shown is the one saved: this entry in the table as
            // the file holds it now, which another game may have changed.
            saved = savehighscoreentry(name, score, playerwords, playerlevel);
            if (saved == 0) not_saved = errno != 0 ? errno : EIO;
        } else {
            dos::delay(500);
        }
    }
    res640();

    // Without a readable picture the palette is left as it is.
    RGB pal[256];
    if (pcxgetinfo("qlxblunk.pic", nullptr, nullptr, nullptr, pal) == PCX_OK) {
        gfx::palette_to_6bit(pal);
        palset(pal, 0, 255);
    }
    pcxput(SET, 0, 0, "qlxblunk.pic");
    draw_table();
    if (saved != 1) draw_not_saved(saved, not_saved);

    while (dos::kbhit()) read_console_char();
    read_console_char();
}

} // namespace qlx
