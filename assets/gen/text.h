// Anti-aliased text from the DejaVu TrueType fonts through FreeType,
// rendered into coverage masks that the artwork then paints with.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/gen/image.h"
#include "assets/gen/vector.h"

namespace qgen {

// Coverage from which a pixel counts as painted by a mask.
constexpr float PAINTED = 1.0f / 32.0f;

// Coverage 0..1 of a piece of text; (0, 0) is the top-left of its box.
struct Mask {
    int w = 0, h = 0;
    int baseline = 0; // row of the baseline inside the mask
    std::vector<float> a;
    float at(int x, int y) const
    {
        return (x < 0 || y < 0 || x >= w || y >= h)
                   ? 0.0f
                   : a[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    }
    // The mask grown by r pixels (for outlines and glows).
    Mask grown(float r) const;
    // An empty mask, and another one laid over it with its top-left corner
    // at (x, y): the greater coverage of the two.
    static Mask blank(int w, int h);
    void add(const Mask& m, int x, int y);
};

// The rectangle of the pixels a mask paints, corners included, moved by
// (x, y); empty (x1 < x0) when it paints none.
struct InkBox {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
    bool empty() const { return x1 < x0; }
};
InkBox ink_box(const Mask& m, int x = 0, int y = 0);

enum class Face { Sans, SansBold, SansCondBold, Serif, SerifBold, SerifBoldItalic, Mono, MonoBold };

class Fonts {
public:
    Fonts(); // throws std::runtime_error when a font is missing
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // The text at a pixel size; the mask's box spans the font's ascent and
    // descent and the advance of the text.
    Mask render(Face face, int px, const std::string& text, float tracking = 0.0f);
    // The outline of one character at an em of `em` units, unhinted, with
    // the pen at (0, 0) on the baseline and y growing downwards.
    Path outline(Face face, float em, char32_t ch);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

enum class Align { Left, Center, Right };

// Paints the mask with its box at (x, y) (x moved for the alignment) in a
// colour that may vary with the row inside the mask.
void paint(Canvas& c, const Mask& m, int x, int y, Col colour, Align align = Align::Left);
void paint(Canvas& c, const Mask& m, int x, int y, const std::function<Col(float t)>& colour,
           Align align = Align::Left);
// Text with a soft drop shadow, as the labels use.
void label(Canvas& c, Fonts& f, Face face, int px, const std::string& text, int x, int y, Col colour,
           Align align = Align::Left, Col shadow = Col{0, 0, 0}, int shadow_off = 1);

} // namespace qgen
