// PCX pictures on disk: read, drawn on the screen, written from it.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/gfx/pcx.h"
#include "platform/gfx/raster.h"

namespace {

// Larger than any picture the kit accepts can encode to.
constexpr long MAX_FILE_SIZE = 64L * 1024 * 1024;

// The whole file, or false when it cannot be opened or read.
bool read_file(const char* name, std::vector<uint8_t>& out)
{
    if (name == nullptr) return false;
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) return false;
    out.clear();
    uint8_t buf[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (out.size() + n > static_cast<size_t>(MAX_FILE_SIZE)) {
            ok = false;
            break;
        }
        out.insert(out.end(), buf, buf + n);
    }
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    return ok;
}

int load(const char* name, gfx::PcxImage& img, bool with_pixels)
{
    std::vector<uint8_t> data;
    if (!read_file(name, data)) return PCX_NOFILE;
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
    // and dividing by 4 (as the programs do on reading) gives back exactly
    // the 6-bit value, since floor(c * 255 / 63) = 4c + floor(c / 21).
    RGB pal8[256];
    for (int i = 0; i < 256; ++i)
        pal8[i] = RGB{gfx::expand6(s.palette[i].r), gfx::expand6(s.palette[i].g), gfx::expand6(s.palette[i].b)};
    const std::vector<uint8_t> data = gfx::pcx_encode(pixels.data(), w, h, pal8);

    // Written beside the target and renamed over it, so that a failed write
    // leaves the previous picture intact.
    const std::string tmp = std::string(name) + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) return PCX_WRITEFAIL;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), name) != 0) {
        std::remove(tmp.c_str());
        return PCX_WRITEFAIL;
    }
    return PCX_OK;
}
