// Graphics kit: one 640 x 480 screen of 8-bit palette indices and a
// 256-entry palette of 6-bit components, drawn into by the programs through
// the kit's own operations. The backend shows the screen.
//
// Pixel modes: 1 replaces the screen's pixels, 3 ORs the drawn pixels into
// them. Every operation clips to the screen.
#pragma once

#include <cstddef>
#include <cstdint>

struct RGB {
    uint8_t r, g, b;
};
using PaletteData = RGB[256];

// A block of pixels as the kit keeps it in memory: unsigned 16-bit width - 1,
// unsigned 16-bit height - 1 (little-endian), then one palette index per
// pixel, row by row from the top. Callers hold blocks as raw byte buffers.
using RasterBlock = uint8_t;

enum PixelMode { NO_ACTION = 0, SET = 1, XOR_MODE = 2, OR_MODE = 3, AND_MODE = 4 };

constexpr int TEXT_MODE = 3;        // the 80 x 25 colour text mode: the terminal, or the window
constexpr int MODE_640x480 = 0x101; // 640 x 480 with 256 colours: the window

// Display detection and modes.
int videomodeget();         // the mode in force: 3 at program start
int videomodeset(int mode); // 3 clears the text screen and hides the window unless
                            // text mode shows in it; 1 on success
int whichvga();             // 0 when no display can be opened
int whichmem();             // display memory in KB (enough for 640 x 480 x 256)
int res640();               // shows the window in 640 x 480, clears the screen; 0 on failure
void sdelay(int count);     // waits for count vertical retraces (60 Hz) and presents

// Palette: entries first..last from pal, 6-bit components (0..63).
void palset(const RGB* pal, int first, int last);
void palget(RGB* pal, int first, int last);

// PCX pictures (8 bits per pixel, one plane, RLE, 256-colour palette after the
// 0x0C marker). Results: 1 on success, a negative code on failure:
enum PcxResult { PCX_OK = 1, PCX_NOFILE = -1, PCX_BADFORMAT = -2, PCX_WRITEFAIL = -3 };
// Reads width, height, number of colours and the palette (8-bit components)
// without drawing. Any of the out pointers may be null.
int pcxgetinfo(const char* name, int* width, int* height, int* colors, RGB* pal);
// Draws the picture with its top-left corner at (x, y). A short or corrupt
// file draws what it validly holds.
int pcxput(int mode, int x, int y, const char* name);
// Writes the screen rectangle, both corners included, with the current
// palette (scaled to 8 bits) as a PCX file.
int pcxmake(int x1, int y1, int x2, int y2, const char* name);

// Screen blocks. A block that lives in the allocator's heap (Fortify_malloc)
// is used only when its header fits the heap block that holds it, so that a
// header spoiled by a corrupt file is never read or written past; the
// programs allocate every block there. A buffer from anywhere else must hold
// what its header says.
//
// blkget copies the rectangle, both corners included, into block (which
// must hold 4 + width * height bytes); the part outside the screen is
// clipped and the stored size is that of the clipped rectangle.
int blkget(int x1, int y1, int x2, int y2, RasterBlock* block);
int blkput(int mode, int x, int y, const RasterBlock* block);
// Saves the screen under the sprite into saveblock (same size as the
// sprite), then draws the sprite's pixels except the transparent colour.
int spritegap(int transparent, int x, int y, const RasterBlock* sprite, RasterBlock* saveblock);
// Draws the block's pixels except the transparent colour.
int spriteput(int mode, int transparent, int x, int y, const RasterBlock* block);
// Size in bytes of a block of w x h pixels.
constexpr size_t blksize(int w, int h) { return 4 + static_cast<size_t>(w) * static_cast<size_t>(h); }

// Text in the current font: glyph pixels in fg, cell background in bg.
int drwstring(int mode, int fg, int bg, const char* text, int x, int y);
// Makes the built-in 8 x 8 system font current again.
void fontsystem();
// The current font: width byte, height byte, then 256 glyphs of `height`
// bytes, one byte per row, most significant bit leftmost (width <= 8,
// height <= 16). A program may copy a font of its own in here.
constexpr size_t FONT_BUFFER_SIZE = 2 + 256 * 16;
extern unsigned char fontcurrent[FONT_BUFFER_SIZE];

int drwfillbox(int mode, int colour, int x1, int y1, int x2, int y2);

namespace gfx {

constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 480;

// The screen as the backend and the tests see it.
struct Screen {
    uint8_t pixels[SCREEN_H][SCREEN_W];
    RGB palette[256]; // 6-bit components
    int mode = TEXT_MODE;
    uint64_t version = 0; // bumped by every change of pixels or palette
    // The rows drawn (or, for the palette, all of them) since the window
    // last took them (take_changed_rows); none when top > bottom.
    int changed_top = 0;
    int changed_bottom = SCREEN_H - 1;
    // The same since a recording of the run last hashed the picture
    // (take_unhashed_rows).
    int unhashed_top = 0;
    int unhashed_bottom = SCREEN_H - 1;
};
Screen& screen();
// The rows that may differ from what the window holds, once: the range is
// empty afterwards. False when there are none.
bool take_changed_rows(int& top, int& bottom);
// The same for the hash of the pictures a recording keeps (platform/replay).
bool take_unhashed_rows(int& top, int& bottom);

// 6-bit component to 8-bit: scaled by 255/63, so 63 is full white.
constexpr uint8_t expand6(uint8_t c) { return static_cast<uint8_t>((c > 63 ? 63 : c) * 255 / 63); }

// A picture's palette (256 entries of 8-bit components, as pcxgetinfo gives
// it) made displayable: each component of every entry divided by 4.
void palette_to_6bit(RGB* pal);

// The top-left w x h pixels of a PCX picture file as a block, without
// drawing it (block holds blksize(w, h) bytes). PCX_OK; PCX_NOFILE; or
// PCX_BADFORMAT for a file that is no picture, one smaller than w x h, one
// whose data ends before the block's last pixel, or a block too small. On
// failure the block is left as it was.
int pcx_block(const char* name, int w, int h, RasterBlock* block);

// ---- Text mode ------------------------------------------------------------
// The 80 x 25 character screen of mode 3. On a terminal the terminal shows
// the text; with text mode in the window (standard output no terminal, or
// asked for, see plat::TextOutput) the window shows this screen drawn in the
// kit's 8 x 16 font, the 400 lines centred in the 640 x 480 picture.
constexpr int TEXT_COLS = 80;
constexpr int TEXT_ROWS = 25;
// A cell: its character and its attribute, background << 4 | foreground.
struct TextCell {
    uint8_t ch;
    uint8_t attr;
};
struct TextScreen {
    TextCell cells[TEXT_ROWS][TEXT_COLS];
    int col, row;     // the cursor
    uint64_t version; // bumped by every change
};
const TextScreen& text_screen();
// Writes text at the cursor: each character into its cell in attr, or,
// with KEEP_ATTR, in the attribute the cell has (the DOS teletype); CR,
// LF, BS and TAB move the cursor, BEL is silent. With crlf, LF also goes
// back to the first column (stdio's line end); without, "\r\n" is the
// line end (direct console output). Past column 80 the text goes on in the
// next line; past line 25 the screen scrolls up one line, the new line
// blank in attr (or, with KEEP_ATTR, in the attribute under the cursor).
constexpr int KEEP_ATTR = -1;
void text_write(const char* text, size_t len, int attr, bool crlf);
// Every cell blank in attr, the cursor at the top left.
void text_clear(uint8_t attr);
// Whether text mode shows in the window in this run: asked of the backend
// once, and no longer once the window could not be shown.
bool text_in_window();
// With text mode in the window: shows the window if it is not shown yet
// (the first text or key wait of a program brings it up). False when text
// mode is on the terminal, or becomes so now because no window can be
// shown.
bool show_text_window();
// The window is up in a run whose text mode shows in it (in a graphics
// mode, or in text mode drawn there).
bool text_window_up();

// The picture the window shows: the graphics screen, or in text mode in the
// window the text screen drawn with the 16 text colours as its palette.
// Its version changes whenever what it shows does (the two pictures' counts
// never meet, so a switch between them is a change as well).
const Screen& shown_screen();

// DOS teletype output while a graphics mode is set: text at the text cursor
// in the system font, colour 15 on 0; '\n' and '\r' move the cursor, the
// screen scrolls up at the bottom. res640 puts the cursor at the top left.
void teletype(const char* text, size_t len);

// Why whichvga or res640 found no display it could use: one line from the
// display system for the player (its own words), valid until the next call.
// Empty when it said nothing, as when the display was fine.
const char* display_error();

// The display memory that whichmem reports, in KB: 1024 unless a test's
// backend stands for a smaller card.
void set_display_memory_kb(int kb);

// Back to the state of a program that has just started (text mode, black
// palette, empty screen, system font). Used between program runs in tests.
void reset();

} // namespace gfx
