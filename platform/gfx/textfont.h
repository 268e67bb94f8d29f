// The text mode's font: 256 glyphs of 8 x 16 pixels, one byte per row from
// the top, most significant bit leftmost. Codes 32..126 are the printable
// ASCII characters; the others are blank.
#pragma once

#include <cstdint>

namespace gfx {

constexpr int TEXTFONT_W = 8;
constexpr int TEXTFONT_H = 16;
extern const uint8_t (&text_font)[256][TEXTFONT_H];

} // namespace gfx
