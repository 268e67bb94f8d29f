// PCX coding shared by the graphics kit and the data generator: 8 bits per
// pixel, one plane, RLE, with the 256-colour palette after the 0x0C marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/gfx.h"

namespace gfx {

struct PcxImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height indices, row by row
    RGB palette[256] = {};       // 8-bit components
    bool has_palette = false;
    size_t valid_pixels = 0; // pixels, row by row from the first, that the data held
    bool complete = false;   // the data held every scan line
};

// Pictures of more pixels than this are refused as absurd.
constexpr size_t PCX_MAX_PIXELS = size_t{16} * 1024 * 1024;

// Decodes an 8-bit single-plane PCX. Returns false for data that is not such
// a picture (bad header, absurd size). A truncated file decodes as far as it
// goes; the pixels it does not hold are 0 and its palette, if absent, black.
// Never reads outside data.
bool pcx_decode(const uint8_t* data, size_t size, PcxImage& out);
// Header and palette only, without the pixels.
bool pcx_info(const uint8_t* data, size_t size, PcxImage& out);

// Encodes pixels (w * h indices) with an 8-bit palette of 256 entries (null:
// black). Runs never cross scan lines; odd widths get a pad byte per line.
// Returns an empty vector for sizes outside 1..65534.
std::vector<uint8_t> pcx_encode(const uint8_t* pixels, int w, int h, const RGB* palette8);

// A raster block in the kit's layout from w * h pixels.
std::vector<uint8_t> make_block(const uint8_t* pixels, int w, int h);

} // namespace gfx
