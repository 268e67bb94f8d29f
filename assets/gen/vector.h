// Vector drawings that are written both as SVG and as anti-aliased RGBA
// pixels from the same paths, so that the scalable icon and its PNG sizes
// are one design.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/gen/image.h"

namespace qgen {

struct Pt {
    float x = 0, y = 0;
};

// x' = a x + c y + e, y' = b x + d y + f (the SVG matrix order).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Pt operator()(Pt p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    static Affine translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(float s) { return {s, 0, 0, s, 0, 0}; }
    static Affine rotate_about(float cx, float cy, float degrees);
    Affine then(const Affine& next) const; // this first, then next
};

class Path {
public:
    enum class Op { Move, Line, Quad, Cubic, Close };
    struct Step {
        Op op;
        Pt p[3]; // the points the op takes: 1, 1, 2 or 3
    };

    void move(Pt p) { steps_.push_back({Op::Move, {p}}); }
    void line(Pt p) { steps_.push_back({Op::Line, {p}}); }
    void quad(Pt c, Pt p) { steps_.push_back({Op::Quad, {c, p}}); }
    void cubic(Pt c1, Pt c2, Pt p) { steps_.push_back({Op::Cubic, {c1, c2, p}}); }
    void close() { steps_.push_back({Op::Close, {}}); }
    void append(const Path& other);

    static Path rect(float x, float y, float w, float h) { return rounded_rect(x, y, w, h, 0); }
    static Path rounded_rect(float x, float y, float w, float h, float r);
    // A stroke from a to b of the given width with round ends.
    static Path capsule(Pt a, Pt b, float width);

    Path transformed(const Affine& t) const;
    // Closed polygons, curves cut into straight pieces no further than tol
    // from the curve.
    std::vector<std::vector<Pt>> polygons(float tol) const;
    // The path data of an SVG path element, with coordinates to 2 decimals.
    std::string svg() const;
    bool empty() const { return steps_.empty(); }

private:
    std::vector<Step> steps_;
};

// A solid colour, or a linear gradient from `from` at p0 to `to` at p1
// (padded beyond both ends), with an opacity for the whole fill.
struct Paint {
    Col from, to;
    Pt p0, p1;
    bool gradient = false;
    float opacity = 1.0f;
    static Paint solid(Col c, float opacity = 1.0f) { return {c, c, {}, {}, false, opacity}; }
    static Paint linear(Col a, Pt p0, Col b, Pt p1, float opacity = 1.0f) { return {a, b, p0, p1, true, opacity}; }
    Col at(Pt p) const;
};

// One filled path (non-zero winding) of a drawing.
struct Layer {
    Path path;
    Paint paint;
};

// A drawing of size x size units, layers painted in order.
struct Drawing {
    float size = 256;
    std::vector<Layer> layers;
    void add(Path p, Paint paint) { layers.push_back({std::move(p), paint}); }
};

// The drawing rendered at px x px pixels: straight (not premultiplied)
// 8-bit RGBA, rows from the top.
std::vector<uint8_t> rasterize(const Drawing& d, int px);
// The drawing as a standalone SVG document of its own size.
std::string svg_document(const Drawing& d, const std::string& title);

} // namespace qgen
