// The built-in system font: 256 glyphs of 8 x 8 pixels, one byte per row from
// the top, most significant bit leftmost. Codes 32..126 are the printable
// ASCII characters; the others are blank.
#pragma once

#include <cstdint>

namespace gfx {

constexpr int SYSFONT_W = 8;
constexpr int SYSFONT_H = 8;
extern const uint8_t (&system_font)[256][SYSFONT_H];

} // namespace gfx
