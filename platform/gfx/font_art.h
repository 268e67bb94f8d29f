// Fonts drawn in the source: each glyph's rows as strings of W characters,
// 'X' a lit pixel, turned into rows of bits (most significant bit leftmost)
// when the program is compiled.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx::detail {

template <int H>
struct GlyphArt {
    char code;
    const char* rows[H];
};

template <int H>
struct GlyphTable {
    uint8_t glyphs[256][H];
};

// The 256 glyphs of a font; codes without art are blank.
template <int W, int H, size_t N>
constexpr GlyphTable<H> glyph_table(const GlyphArt<H> (&art)[N])
{
    static_assert(W <= 8, "a glyph row is one byte");
    GlyphTable<H> t{};
    for (const GlyphArt<H>& a : art) {
        for (int r = 0; r < H; ++r) {
            uint8_t bits = 0;
            for (int c = 0; c < W; ++c)
                if (a.rows[r][c] == 'X') bits = static_cast<uint8_t>(bits | (0x80 >> c));
            t.glyphs[static_cast<unsigned char>(a.code)][r] = bits;
        }
    }
    return t;
}

} // namespace gfx::detail
