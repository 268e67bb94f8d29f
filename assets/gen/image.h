// True-colour canvases that the artwork is painted on before it is reduced
// to a palette, and the palette pictures that come out of that.
#pragma once

#include <cstdint>
#include <vector>

namespace qgen {

struct Col {
    float r = 0, g = 0, b = 0;
};

constexpr Col rgb(int r, int g, int b) { return Col{float(r), float(g), float(b)}; }
Col mix(Col a, Col b, float t);
Col scale(Col a, float k);

class Canvas {
public:
    Canvas(int w, int h, Col fill = {});
    int w() const { return w_; }
    int h() const { return h_; }
    Col get(int x, int y) const;
    void set(int x, int y, Col c);
    // Blends c over the pixel with coverage a (0..1).
    void blend(int x, int y, Col c, float a);
    // Sets a pixel that the reduction to a palette keeps out of its dither,
    // so that it stays one flat colour (crisp type); drawing over it again
    // makes it an ordinary pixel.
    void set_flat(int x, int y, Col c);
    bool flat(int x, int y) const;

    void fill(int x0, int y0, int x1, int y1, Col c); // corners included
    void vgradient(int x0, int y0, int x1, int y1, Col top, Col bottom);
    void hgradient(int x0, int y0, int x1, int y1, Col left, Col right);
    // A raised (or, with depth < 0, sunken) bevel of |depth| pixels drawn
    // inside the rectangle, lit from the top left.
    void bevel(int x0, int y0, int x1, int y1, int depth, Col light, Col dark);
    void frame(int x0, int y0, int x1, int y1, Col c); // one-pixel outline
    void disc(float cx, float cy, float r, Col c, float alpha = 1.0f);
    void line(float x0, float y0, float x1, float y1, float width, Col c);
    void paste(const Canvas& src, int x, int y);
    Canvas crop(int x, int y, int w, int h) const;

private:
    int w_, h_;
    std::vector<Col> px_;
    std::vector<uint8_t> flat_;
};

// Deterministic pseudo-random numbers (xorshift), for stars, noise and
// sound; the same seed gives the same sequence everywhere.
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
    uint32_t next();
    float unit(); // 0 <= u < 1
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

private:
    uint32_t s_;
};

} // namespace qgen
