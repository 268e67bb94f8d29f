// PCX pictures on disk: read, drawn on the screen, taken into a block,
// written from the screen.
#include <cstring>
#include <utility>
#include <vector>

#include "platform/dos/files.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/pcx.h"
#include "platform/gfx/raster.h"

namespace {

// Larger than any picture the kit accepts can encode to.
constexpr size_t MAX_FILE_SIZE = size_t{64} * 1024 * 1024;

int load(const char* name, gfx::PcxImage& img, bool with_pixels)
{
    std::vector<uint8_t> data;
    if (!dos::read_file(name, MAX_FILE_SIZE, data)) return PCX_NOFILE;
    const bool ok =
        with_pixels ? gfx::pcx_decode(data.data(), data.size(), img) : gfx::pcx_info(data.data(), data.size(), img);
    return ok ? PCX_OK : PCX_BADFORMAT;
}

} // namespace

int pcxgetinfo(const char* name, int* width, int* height, int* colors, RGB* pal)
{
    gfx::PcxImage img;
    const int rc = load(name, img, false);
    if (rc != PCX_OK) return rc; // the caller's places are left as they were
    if (width) *width = img.width;
    if (height) *height = img.height;
    if (colors) *colors = 256;
    if (pal) std::copy(std::begin(img.palette), std::end(img.palette), pal);
    return img.has_palette ? PCX_OK : PCX_BADFORMAT;
}

int pcxput(int mode, int x, int y, const char* name)
{
    if (!gfx::detail::valid_mode(mode)) return PCX_BADFORMAT;
    gfx::PcxImage img;
    const int rc = load(name, img, true);
    if (rc != PCX_OK) return rc;
    // Whole rows that the file held, then what it held of the next one.
    const int rows = static_cast<int>(img.valid_pixels / static_cast<size_t>(img.width));
    const int rest = static_cast<int>(img.valid_pixels % static_cast<size_t>(img.width));
    gfx::detail::draw_pixels(mode, x, y, img.pixels.data(), img.width, rows, img.width);
    if (rest > 0)
        gfx::detail::draw_pixels(mode, x, y + rows,
                                 img.pixels.data() + static_cast<size_t>(rows) * static_cast<size_t>(img.width), rest,
                                 1, img.width);
    return img.complete ? PCX_OK : PCX_BADFORMAT;
}

int pcxmake(int x1, int y1, int x2, int y2, const char* name)
{
    if (name == nullptr) return PCX_WRITEFAIL;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const gfx::detail::Rect r = gfx::detail::clip(x1, y1, x2, y2);
    if (r.empty()) return PCX_WRITEFAIL;
    const int w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
    const gfx::Screen& s = gfx::screen();
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = r.y1; y <= r.y2; ++y) pixels.insert(pixels.end(), &s.pixels[y][r.x1], &s.pixels[y][r.x2] + 1);
    // 6-bit components scaled by 255/63: other programs see the true colours,
    // and dividing by 4 (gfx::palette_to_6bit, as the programs do on
    // reading) gives back exactly the 6-bit value, since
    // floor(c * 255 / 63) = 4c + floor(c / 21).
    RGB pal8[256];
    for (int i = 0; i < 256; ++i)
        pal8[i] = RGB{gfx::expand6(s.palette[i].r), gfx::expand6(s.palette[i].g), gfx::expand6(s.palette[i].b)};
    const std::vector<uint8_t> data = gfx::pcx_encode(pixels.data(), w, h, pal8);
    // Replaced whole: a failed write leaves the previous picture intact.
    return dos::replace_file(name, data.data(), data.size()) ? PCX_OK : PCX_WRITEFAIL;
}

namespace gfx {

int pcx_block(const char* name, int w, int h, RasterBlock* block)
{
    if (block == nullptr || w < 1 || h < 1 || w > 65536 || h > 65536 || !detail::block_fits(block, w, h))
        return PCX_BADFORMAT;
    PcxImage img;
    const int rc = load(name, img, true);
    if (rc != PCX_OK) return rc;
    const size_t width = static_cast<size_t>(img.width);
    const size_t last_pixel = static_cast<size_t>(h - 1) * width + static_cast<size_t>(w);
    if (img.width < w || img.height < h || img.valid_pixels < last_pixel) return PCX_BADFORMAT;
    detail::wr16(block, static_cast<unsigned>(w - 1));
    detail::wr16(block + 2, static_cast<unsigned>(h - 1));
    for (int y = 0; y < h; ++y)
        std::memcpy(block + 4 + static_cast<size_t>(y) * static_cast<size_t>(w),
                    img.pixels.data() + static_cast<size_t>(y) * width, static_cast<size_t>(w));
    return PCX_OK;
}

} // namespace gfx
