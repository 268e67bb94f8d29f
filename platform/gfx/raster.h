// Pixel plotting and clipping shared by the drawing operations.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/gfx/gfx.h"

namespace gfx::detail {

// Whether mode is one of the kit's pixel modes.
inline bool valid_mode(int mode) { return mode >= NO_ACTION && mode <= AND_MODE; }

// Combines src into dst by the pixel mode; an unknown mode leaves dst.
inline void plot(int mode, uint8_t& dst, uint8_t src)
{
    switch (mode) {
    case SET: dst = src; break;
    case XOR_MODE: dst ^= src; break;
    case OR_MODE: dst |= src; break;
    case AND_MODE: dst &= src; break;
    default: break;
    }
}

// A rectangle of the screen with both corners included, after clipping.
struct Rect {
    int x1, y1, x2, y2;
    bool empty() const { return x1 > x2 || y1 > y2; }
};

inline Rect clip(int x1, int y1, int x2, int y2)
{
    return Rect{std::max(x1, 0), std::max(y1, 0), std::min(x2, SCREEN_W - 1), std::min(y2, SCREEN_H - 1)};
}

inline uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline void wr16(uint8_t* p, unsigned v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// The screen changed in rows y1..y2 (clipped); by default in all of them.
inline void changed(int y1 = 0, int y2 = SCREEN_H - 1)
{
    Screen& s = screen();
    ++s.version;
    s.changed_top = std::min(s.changed_top, std::max(y1, 0));
    s.changed_bottom = std::max(s.changed_bottom, std::min(y2, SCREEN_H - 1));
    s.unhashed_top = std::min(s.unhashed_top, std::max(y1, 0));
    s.unhashed_bottom = std::max(s.unhashed_bottom, std::min(y2, SCREEN_H - 1));
}

// Whether a block of w x h pixels fits into the buffer at b, as far as the
// allocator knows it (see the screen blocks in gfx.h).
bool block_fits(const RasterBlock* b, int w, int h);

// Draws w x h pixels (row stride `stride`) with their top-left corner at
// (x, y), clipped to the screen; pixels equal to `skip` (when 0..255) are
// left out.
inline void draw_pixels(int mode, int x, int y, const uint8_t* px, int w, int h, long stride, int skip = -1)
{
    if (mode == NO_ACTION || w <= 0 || h <= 0) return;
    const Rect r = clip(x, y, x + w - 1, y + h - 1);
    if (r.empty()) return;
    Screen& s = screen();
    for (int sy = r.y1; sy <= r.y2; ++sy) {
        const uint8_t* src = px + static_cast<long>(sy - y) * stride + (r.x1 - x);
        uint8_t* dst = &s.pixels[sy][r.x1];
        const int n = r.x2 - r.x1 + 1;
        if (mode == SET && skip < 0) {
            std::copy(src, src + n, dst);
        } else {
            for (int i = 0; i < n; ++i)
                if (src[i] != skip) plot(mode, dst[i], src[i]);
        }
    }
    changed(r.y1, r.y2);
}

} // namespace gfx::detail
