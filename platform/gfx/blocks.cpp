// Screen blocks and sprites in the RasterBlock layout.
#include <cstring>
#include <utility>

#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/raster.h"

using gfx::detail::rd16;
using gfx::detail::wr16;

namespace {

int block_w(const RasterBlock* b) { return rd16(b) + 1; }
int block_h(const RasterBlock* b) { return rd16(b + 2) + 1; }

bool fits(const RasterBlock* b, int w, int h) { return gfx::detail::block_fits(b, w, h); }

// Whether the buffer at b holds its header and the pixels the header says.
bool holds_block(const RasterBlock* b) { return fortify::bytes_after(b) >= 4 && fits(b, block_w(b), block_h(b)); }

// Copies the screen rectangle of w x h pixels at (x, y) into block, with the
// part outside the screen as colour 0.
void save_under(int x, int y, int w, int h, RasterBlock* block)
{
    wr16(block, static_cast<unsigned>(w - 1));
    wr16(block + 2, static_cast<unsigned>(h - 1));
    uint8_t* dst = block + 4;
    std::memset(dst, 0, static_cast<size_t>(w) * static_cast<size_t>(h));
    const gfx::detail::Rect r = gfx::detail::clip(x, y, x + w - 1, y + h - 1);
    if (r.empty()) return;
    const gfx::Screen& s = gfx::screen();
    for (int sy = r.y1; sy <= r.y2; ++sy)
        std::memcpy(dst + static_cast<size_t>(sy - y) * static_cast<size_t>(w) + static_cast<size_t>(r.x1 - x),
                    &s.pixels[sy][r.x1], static_cast<size_t>(r.x2 - r.x1) + 1);
}

} // namespace

// The allocator knows the size of every block of the programs' heap; for
// memory that is not its own it answers SIZE_MAX, and the buffer's header
// is taken as it stands.
bool gfx::detail::block_fits(const RasterBlock* b, int w, int h) { return blksize(w, h) <= fortify::bytes_after(b); }

int blkget(int x1, int y1, int x2, int y2, RasterBlock* block)
{
    if (block == nullptr) return 0;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const gfx::detail::Rect r = gfx::detail::clip(x1, y1, x2, y2);
    if (r.empty()) return 0; // nothing on screen: the block is left as it was
    if (!fits(block, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1)) return 0;
    save_under(r.x1, r.y1, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1, block);
    return 1;
}

int blkput(int mode, int x, int y, const RasterBlock* block)
{
    if (block == nullptr || !gfx::detail::valid_mode(mode) || !holds_block(block)) return 0;
    const int w = block_w(block);
    gfx::detail::draw_pixels(mode, x, y, block + 4, w, block_h(block), w);
    return 1;
}

int spritegap(int transparent, int x, int y, const RasterBlock* sprite, RasterBlock* saveblock)
{
    if (sprite == nullptr || saveblock == nullptr || !holds_block(sprite)) return 0;
    const int w = block_w(sprite), h = block_h(sprite);
    if (!fits(saveblock, w, h)) return 0;
    // The save block keeps the sprite's full size, so that putting it back at
    // the same place restores the screen even when the sprite was clipped.
    save_under(x, y, w, h, saveblock);
    gfx::detail::draw_pixels(SET, x, y, sprite + 4, w, h, w, transparent);
    return 1;
}

int spriteput(int mode, int transparent, int x, int y, const RasterBlock* block)
{
    if (block == nullptr || !gfx::detail::valid_mode(mode) || !holds_block(block)) return 0;
    const int w = block_w(block);
    gfx::detail::draw_pixels(mode, x, y, block + 4, w, block_h(block), w, transparent);
    return 1;
}
