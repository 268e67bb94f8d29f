// Palettes built from the artwork itself: a few fixed entries and the rest
// chosen by a variance-based median cut over the colours of every picture
// that shares the palette, refined by a few rounds of k-means.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "assets/gen/image.h"
#include "platform/gfx/gfx.h"

namespace qgen {

struct Palette {
    std::array<RGB, 256> c{};
    // Entries that the reduction of a picture may pick.
    std::array<bool, 256> usable{};
};

// An 8-bit component that the display's shift right by 2 turns into the
// intended 6-bit one, with full intensity kept at 255.
uint8_t snap8(float v);

class PaletteBuilder {
public:
    PaletteBuilder();
    // A fixed entry; with usable false the reduction never picks it (the
    // colours that the programs draw with themselves).
    void fix(int index, Col c, bool usable);
    // Leaves an entry out of the median cut: it is filled in later by the
    // caller (the menu marker colour, for instance), black until then.
    void reserve(int index, Col c, bool usable);
    // Adds the colours of a picture (or of a part of it) to the statistics.
    void sample(const Canvas& c, float weight = 1.0f);
    void sample(const Canvas& c, int x0, int y0, int x1, int y1, float weight = 1.0f);
    Palette build() const;

private:
    struct Bin {
        double w = 0, r = 0, g = 0, b = 0;
    };
    std::vector<Bin> bins_;        // 5 bits per component
    std::array<int, 256> state_{}; // 0 free, 1 fixed
    Palette fixed_;
};

// Reduces a canvas to the palette: every pixel to its nearest usable entry,
// after an ordered (4 x 4 Bayer) dither of the given amplitude in 8-bit
// steps, which smooths the display's 6-bit gradients. Flat pixels (crisp
// type) are not dithered: a colour of them is one entry wherever it stands.
std::vector<uint8_t> reduce(const Canvas& c, const Palette& p, float dither = 0.0f);

// The palette scaled towards black by k (0..1), for the fade series.
Palette dimmed(const Palette& p, float k);

} // namespace qgen
