// The pieces of the introduction's artwork, drawn in true colour;
// intro_art.cpp turns them into palette pictures. Exposed for the tests that
// measure how the captions and the title sit on the sky.
#pragma once

#include <functional>
#include <vector>

#include "assets/gen/image.h"
#include "assets/gen/intro_art.h"
#include "assets/gen/text.h"

namespace qgen {

// One star of the night sky: a faint dot, a brighter disc, or a sparkle
// (a disc with a halo and a cross of glints).
struct Star {
    enum class Kind { Dust, Disc, Sparkle } kind;
    float x, y;
    float size;   // the disc's radius, the glints' length
    float bright; // opacity
    Col tint;
    float reach() const; // how far from (x, y) it paints
};

struct Sky {
    Canvas nebula{640, 480}; // the sky without its stars
    std::vector<Star> stars;
    // The whole sky with the stars that keep says so, painted in order.
    Canvas with_stars(const std::function<bool(const Star&)>& keep) const;
};

// The night sky of the introduction. Sparkles are kept clear of every
// caption's text.
Sky night_sky(Fonts& f);

// A caption's picture size and what its text paints, in the picture's own
// coordinates: the glow, the shadow and the letters.
struct CaptionLayout {
    int w = 0, h = 0;
    struct Part {
        Mask mask;
        int x, y;
        std::function<Col(float)> colour;
    };
    std::vector<Part> parts;
    Mask cover; // coverage of all the parts together, w x h
};
CaptionLayout caption_layout(Fonts& f, const Caption& cap);

// The title picture's letter tiles and its two lines of text.
struct TitleLayout {
    struct Tile {
        int image, x, y;
    };
    std::vector<Tile> tiles;
    static constexpr int TRAIL = 48; // the fading trail drawn above each tile
    // Coverage over the whole 640 x 480 picture: the logo with its outline
    // and shadow, the line under it with its shadow.
    Mask logo, subtitle;
};
TitleLayout title_layout(Fonts& f);

} // namespace qgen
