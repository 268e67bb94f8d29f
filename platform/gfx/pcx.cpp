// PCX coding: 128-byte header, RLE scan lines, 0x0C and a 768-byte palette.
#include "platform/gfx/pcx.h"

#include <algorithm>
#include <cstring>

namespace gfx {

namespace {

constexpr size_t HEADER_SIZE = 128;
constexpr size_t PALETTE_TAIL = 1 + 768; // the 0x0C marker and 256 RGB triples
constexpr uint8_t PALETTE_MARKER = 0x0C;
constexpr int MAX_RUN = 63;

uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void wr16(uint8_t* p, unsigned v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

struct Header {
    int width = 0;
    int height = 0;
    int bytes_per_line = 0;
};

// Accepts only 8-bit, one-plane, RLE pictures of a sane size.
bool parse_header(const uint8_t* data, size_t size, Header& h)
{
    if (data == nullptr || size < HEADER_SIZE) return false;
    if (data[0] != 0x0A) return false; // manufacturer
    if (data[2] != 1) return false;    // RLE
    if (data[3] != 8) return false;    // bits per pixel
    if (data[65] != 1) return false;   // planes
    const int xmin = rd16(data + 4), ymin = rd16(data + 6);
    const int xmax = rd16(data + 8), ymax = rd16(data + 10);
    if (xmax < xmin || ymax < ymin) return false;
    h.width = xmax - xmin + 1;
    h.height = ymax - ymin + 1;
    h.bytes_per_line = rd16(data + 66);
    if (h.bytes_per_line < h.width) return false;
    if (static_cast<size_t>(h.width) * static_cast<size_t>(h.height) > PCX_MAX_PIXELS) return false;
    return true;
}

// Runs the RLE decoder over the scan lines from data[HEADER_SIZE] on and
// hands every decoded byte of the picture (pad bytes excluded) to put(x, y,
// value). Stops at the end of the picture or of the data. Returns the offset
// just past the last byte consumed; `decoded` is the number of bytes of the
// scan lines (pad bytes included) that the data held.
template <typename Put>
size_t run_rle(const uint8_t* data, size_t size, const Header& h, size_t& decoded, Put put)
{
    const size_t total = static_cast<size_t>(h.bytes_per_line) * static_cast<size_t>(h.height);
    size_t pos = HEADER_SIZE;
    size_t done = 0;  // decoded bytes, pad bytes included
    int x = 0, y = 0; // where the next decoded byte goes
    while (done < total && pos < size) {
        uint8_t b = data[pos++];
        size_t count = 1;
        if ((b & 0xC0) == 0xC0) {
            if (pos >= size) break; // a run count with no value
            count = b & 0x3F;
            b = data[pos++];
        }
        count = std::min(count, total - done);
        done += count;
        for (; count > 0; --count) {
            if (x < h.width) put(x, y, b);
            if (++x == h.bytes_per_line) {
                x = 0;
                ++y;
            }
        }
    }
    decoded = done;
    return pos;
}

// The palette is present when the pixel data ends before the final 769
// bytes and those begin with the marker. A truncated file (whose pixel data
// runs to its end) or one without a palette, whose pixel bytes happen to
// hold 0x0C at that place, is not mistaken for one with a palette.
bool read_palette(const uint8_t* data, size_t size, size_t rle_end, RGB* pal)
{
    if (size < HEADER_SIZE + PALETTE_TAIL) return false;
    const size_t at = size - PALETTE_TAIL;
    if (rle_end > at || data[at] != PALETTE_MARKER) return false;
    const uint8_t* p = data + at + 1;
    for (int i = 0; i < 256; ++i) pal[i] = RGB{p[3 * i], p[3 * i + 1], p[3 * i + 2]};
    return true;
}

void finish(const uint8_t* data, size_t size, const Header& h, size_t rle_end, size_t decoded, PcxImage& out)
{
    const size_t bpl = static_cast<size_t>(h.bytes_per_line), w = static_cast<size_t>(h.width);
    out.valid_pixels = decoded / bpl * w + std::min(decoded % bpl, w);
    out.complete = decoded == bpl * static_cast<size_t>(h.height);
    std::fill(std::begin(out.palette), std::end(out.palette), RGB{0, 0, 0});
    out.has_palette = read_palette(data, size, rle_end, out.palette);
}

} // namespace

bool pcx_info(const uint8_t* data, size_t size, PcxImage& out)
{
    Header h;
    if (!parse_header(data, size, h)) return false;
    size_t decoded = 0;
    const size_t end = run_rle(data, size, h, decoded, [](int, int, uint8_t) {});
    out.width = h.width;
    out.height = h.height;
    out.pixels.clear();
    finish(data, size, h, end, decoded, out);
    return true;
}

bool pcx_decode(const uint8_t* data, size_t size, PcxImage& out)
{
    Header h;
    if (!parse_header(data, size, h)) return false;
    out.width = h.width;
    out.height = h.height;
    out.pixels.assign(static_cast<size_t>(h.width) * static_cast<size_t>(h.height), 0);
    uint8_t* px = out.pixels.data();
    const size_t w = static_cast<size_t>(h.width);
    size_t decoded = 0;
    const size_t end = run_rle(data, size, h, decoded, [px, w](int x, int y, uint8_t v) {
        px[static_cast<size_t>(y) * w + static_cast<size_t>(x)] = v;
    });
    finish(data, size, h, end, decoded, out);
    return true;
}

std::vector<uint8_t> pcx_encode(const uint8_t* pixels, int w, int h, const RGB* palette8)
{
    const int bpl = w + (w & 1); // scan lines are an even number of bytes
    if (w < 1 || h < 1 || bpl > 65535 || h > 65535) return {};
    std::vector<uint8_t> out(HEADER_SIZE, 0);
    out[0] = 0x0A; // manufacturer
    out[1] = 5;    // version: with a 256-colour palette
    out[2] = 1;    // RLE
    out[3] = 8;    // bits per pixel
    wr16(&out[8], static_cast<unsigned>(w - 1));
    wr16(&out[10], static_cast<unsigned>(h - 1));
    wr16(&out[12], 72); // resolution, informative only
    wr16(&out[14], 72);
    out[65] = 1; // planes
    wr16(&out[66], static_cast<unsigned>(bpl));
    wr16(&out[68], 1); // colour palette

    std::vector<uint8_t> line(static_cast<size_t>(bpl), 0);
    const uint8_t* px = line.data();
    for (int y = 0; y < h; ++y) {
        std::memcpy(line.data(), pixels + static_cast<size_t>(y) * static_cast<size_t>(w), static_cast<size_t>(w));
        // Runs never cross a scan line, which every reader accepts.
        for (int x = 0; x < bpl;) {
            const uint8_t v = px[x];
            int run = 1;
            while (x + run < bpl && run < MAX_RUN && px[x + run] == v) ++run;
            if (run > 1 || (v & 0xC0) == 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
            out.push_back(v);
            x += run;
        }
    }
    out.push_back(PALETTE_MARKER);
    for (int i = 0; i < 256; ++i) {
        const RGB c = palette8 ? palette8[i] : RGB{0, 0, 0};
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
    }
    return out;
}

std::vector<uint8_t> make_block(const uint8_t* pixels, int w, int h)
{
    if (w < 1 || h < 1 || w > 65536 || h > 65536) return {};
    std::vector<uint8_t> block(blksize(w, h));
    wr16(block.data(), static_cast<unsigned>(w - 1));
    wr16(&block[2], static_cast<unsigned>(h - 1));
    std::memcpy(block.data() + 4, pixels, static_cast<size_t>(w) * static_cast<size_t>(h));
    return block;
}

} // namespace gfx
