/*
 * Paints pictures in memory from float colours, clipping whatever falls outside the canvas.
 * Colours and flat marks sit in two arrays of the same row-by-row order, so one index serves both.
 * The shapes all end in set or blend, which clear a pixel's mark, while set_flat raises it; type
 * that must stay crisp therefore has to be drawn after whatever lies beneath it. Copying between
 * canvases carries the marks along.
 */
#include "assets/gen/image.h"

#include <algorithm>
#include <cmath>

namespace qgen {

// t is not clamped here, so callers keep it within 0 to 1; channels 100 and 200 at t = 0.25 give
// 125.
Col mix(Col a, Col b, float t) { return Col{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

Col scale(Col a, float k) { return Col{a.r * k, a.g * k, a.b * k}; }

Canvas::Canvas(int w, int h, Col fill)
    : w_(w), h_(h), px_(static_cast<size_t>(w) * static_cast<size_t>(h), fill),
      flat_(static_cast<size_t>(w) * static_cast<size_t>(h), 0)
{
}

// Outside the canvas this gives black, the default Col.
Col Canvas::get(int x, int y) const
{
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return {};
    return px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)];
}

void Canvas::set(int x, int y, Col c)
{
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x);
    px_[i] = c;
    flat_[i] = 0;
}

void Canvas::blend(int x, int y, Col c, float a)
{
    // Zero coverage leaves before the mark is cleared, so the empty corners of the box that disc
    // or line scans do not disturb flat pixels.
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0.0f) return;
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x);
    px_[i] = mix(px_[i], c, std::min(a, 1.0f));
    flat_[i] = 0;
}

void Canvas::set_flat(int x, int y, Col c)
{
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x);
    px_[i] = c;
    flat_[i] = 1;
}

bool Canvas::flat(int x, int y) const
{
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return false;
    return flat_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)] != 0;
}

void Canvas::fill(int x0, int y0, int x1, int y1, Col c)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) set(x, y, c);
}

void Canvas::vgradient(int x0, int y0, int x1, int y1, Col top, Col bottom)
{
    // At least 1, so that a single row does not divide by zero and takes the top colour. Rows 10
    // to 14 give n = 4: row 12 is the even mix and row 14 exactly the bottom colour.
    const int n = std::max(1, y1 - y0);
    for (int y = y0; y <= y1; ++y) {
        const Col c = mix(top, bottom, float(y - y0) / float(n));
        for (int x = x0; x <= x1; ++x) set(x, y, c);
    }
}

void Canvas::hgradient(int x0, int y0, int x1, int y1, Col left, Col right)
{
    const int n = std::max(1, x1 - x0);
    for (int x = x0; x <= x1; ++x) {
        const Col c = mix(left, right, float(x - x0) / float(n));
        for (int y = y0; y <= y1; ++y) set(x, y, c);
    }
}

void Canvas::bevel(int x0, int y0, int x1, int y1, int depth, Col light, Col dark)
{
    const bool raised = depth > 0;
    const int d = std::abs(depth);
    const Col tl = raised ? light : dark;
    const Col br = raised ? dark : light;
    // Each pass draws a ring one pixel further in.
    for (int i = 0; i < d; ++i) {
        for (int x = x0 + i; x <= x1 - i; ++x) {
            set(x, y0 + i, tl);
            set(x, y1 - i, br);
        }
        for (int y = y0 + i; y <= y1 - i; ++y) {
            set(x0 + i, y, tl);
            set(x1 - i, y, br);
        }
        // The corners where the two meet split along the diagonal.
        set(x1 - i, y0 + i, mix(tl, br, 0.5f));
        set(x0 + i, y1 - i, mix(tl, br, 0.5f));
    }
}

void Canvas::frame(int x0, int y0, int x1, int y1, Col c)
{
    for (int x = x0; x <= x1; ++x) {
        set(x, y0, c);
        set(x, y1, c);
    }
    for (int y = y0; y <= y1; ++y) {
        set(x0, y, c);
        set(x1, y, c);
    }
}

void Canvas::disc(float cx, float cy, float r, Col c, float alpha)
{
    const int x0 = int(std::floor(cx - r - 1)), x1 = int(std::ceil(cx + r + 1));
    const int y0 = int(std::floor(cy - r - 1)), y1 = int(std::ceil(cy + r + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            // Coverage falls from 1 to 0 over one pixel across the rim: with r = 3, a pixel centre
            // 2.5 away is full, 3 away half, 3.5 away untouched.
            const float a = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
            blend(x, y, c, a * alpha);
        }
}

void Canvas::line(float x0, float y0, float x1, float y1, float width, Col c)
{
    const float dx = x1 - x0, dy = y1 - y0;
    // The floor keeps a line of no length from dividing by zero; it becomes a round dot.
    const float len2 = std::max(1e-6f, dx * dx + dy * dy);
    const float hw = width / 2;
    const int bx0 = int(std::floor(std::min(x0, x1) - hw - 1)), bx1 = int(std::ceil(std::max(x0, x1) + hw + 1));
    const int by0 = int(std::floor(std::min(y0, y1) - hw - 1)), by1 = int(std::ceil(std::max(y0, y1) + hw + 1));
    for (int y = by0; y <= by1; ++y)
        for (int x = bx0; x <= bx1; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // The nearest point of the segment, as a fraction of its length; clamping it rounds
            // the ends.
            const float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0f, 1.0f);
            const float d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
            blend(x, y, c, std::clamp(hw - d + 0.5f, 0.0f, 1.0f));
        }
}

// Copies each source pixel opaquely, black ones included.
void Canvas::paste(const Canvas& src, int x, int y)
{
    for (int j = 0; j < src.h(); ++j)
        for (int i = 0; i < src.w(); ++i) {
            if (src.flat(i, j))
                set_flat(x + i, y + j, src.get(i, j));
            else
                set(x + i, y + j, src.get(i, j));
        }
}

Canvas Canvas::crop(int x, int y, int w, int h) const
{
    Canvas out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (flat(x + i, y + j))
                out.set_flat(i, j, get(x + i, y + j));
            else
                out.set(i, j, get(x + i, y + j));
        }
    return out;
}

uint32_t Rng::next()
{
    // These shifts never turn a nonzero state into zero, where the sequence would stick; the
    // constructor replaces a zero seed.
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
}

// The 24 bits kept fit a float exactly, so the largest result is 16777215 / 16777216 and never
// rounds up to 1.
float Rng::unit() { return float(next() >> 8) / 16777216.0f; }

} // namespace qgen
