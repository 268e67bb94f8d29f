// Filled rectangles.
#include <cstring>
#include <utility>

#include "platform/gfx/gfx.h"
#include "platform/gfx/raster.h"

// Fills the box, both corners included and given in either order. Only an invalid mode returns 0;
// a box wholly off screen or NO_ACTION returns 1 without marking rows changed.
int drwfillbox(int mode, int colour, int x1, int y1, int x2, int y2)
{
    if (!gfx::detail::valid_mode(mode)) return 0;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const gfx::detail::Rect r = gfx::detail::clip(x1, y1, x2, y2);
    if (r.empty() || mode == NO_ACTION) return 1;
    gfx::Screen& s = gfx::screen();
    const auto c = static_cast<uint8_t>(colour);
    for (int y = r.y1; y <= r.y2; ++y) {
        // SET ignores the old pixels, so a whole row span is one memset.
        if (mode == SET) {
            std::memset(&s.pixels[y][r.x1], c, static_cast<size_t>(r.x2 - r.x1) + 1);
            continue;
        }
        for (int x = r.x1; x <= r.x2; ++x) gfx::detail::plot(mode, s.pixels[y][x], c);
    }
    gfx::detail::changed(r.y1, r.y2);
    return 1;
}
