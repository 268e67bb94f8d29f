// A minimal PNG writer (8-bit RGB, stored deflate blocks) for screen dumps.
#pragma once

#include <cstdint>
#include <string>

namespace headless {

// rgb holds w * h pixels of three bytes, row by row. False when the file
// cannot be written.
bool write_png_rgb(const std::string& path, int w, int h, const uint8_t* rgb);

} // namespace headless
