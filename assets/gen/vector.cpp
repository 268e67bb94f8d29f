/*
 * Turns layered vector paths into either 8-bit RGBA pixels or SVG text. For pixels, rasterize()
 * scales a layer's path, has polygons() cut its curves into straight pieces, fills the result row
 * by row with the non-zero winding rule and blends it over the layers before it. For SVG,
 * svg_document() writes the same paths and paints as text and leaves the curves whole. Both only
 * read the Drawing, so they can run in either order.
 */
#include "assets/gen/vector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qgen {

namespace {

constexpr float KAPPA = 0.5522847f; // a quarter circle as one cubic

Pt add(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt sub(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
Pt mul(Pt a, float k) { return {a.x * k, a.y * k}; }
float len(Pt a) { return std::hypot(a.x, a.y); }

// The quarter arc around c from c + r u to c + r v (v at right angles to u).
void quarter(Path& p, Pt c, Pt u, Pt v, float r)
{
    // The path must already stand at a, because a cubic step stores just its two handles and its
    // end point.
    const Pt a = add(c, mul(u, r)), b = add(c, mul(v, r));
    p.cubic(add(a, mul(v, r * KAPPA)), add(b, mul(u, r * KAPPA)), b);
}

// Two decimals with the useless tail cut off: 12.50 gives "12.5" and 100.00 gives "100", since
// trimming zeros stops at the point. A tiny negative such as -0.001 would end as "-0" and becomes
// "0".
std::string number(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", double(v));
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

std::string hex(Col c)
{
    // Clamping keeps each channel to two hex digits, so the text fits buf exactly: '#', six digits
    // and the terminator.
    auto q = [](float v) { return std::clamp(int(std::lround(v)), 0, 255); };
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", q(c.r), q(c.g), q(c.b));
    return buf;
}

// One non-horizontal polygon side in pixels; dir is 1 when y grows from its start to its end and
// -1 otherwise, which is what the winding count adds up.
struct Edge {
    float x0, y0, x1, y1;
    int dir;
};

} // namespace

Affine Affine::rotate_about(float cx, float cy, float degrees)
{
    // With y pointing down, positive degrees turn clockwise on screen: at 90 the direction (1, 0)
    // becomes (0, 1).
    const float r = degrees * 3.14159265f / 180.0f;
    const float cs = std::cos(r), sn = std::sin(r);
    const Affine rot{cs, sn, -sn, cs, 0, 0};
    return translate(-cx, -cy).then(rot).then(translate(cx, cy));
}

// The matrix product next times this, so order matters: translate(10, 0).then(scale(2)) takes x =
// 1 to 22, while the reverse order gives 12.
Affine Affine::then(const Affine& n) const
{
    return {n.a * a + n.c * b, n.b * a + n.d * b,       n.a * c + n.c * d,
            n.b * c + n.d * d, n.a * e + n.c * f + n.e, n.b * e + n.d * f + n.f};
}

void Path::append(const Path& other) { steps_.insert(steps_.end(), other.steps_.begin(), other.steps_.end()); }

Path Path::rounded_rect(float x, float y, float w, float h, float r)
{
    Path p;
    // Half the shorter side is the largest radius at which corners don't overlap: a 10 by 4 box
    // asked for r = 3 gets 2. Neither w nor h may be negative, as std::clamp needs its low bound
    // below or equal to its high one.
    r = std::clamp(r, 0.0f, std::min(w, h) / 2);
    if (r <= 0) {
        p.move({x, y});
        p.line({x + w, y});
        p.line({x + w, y + h});
        p.line({x, y + h});
        p.close();
        return p;
    }
    // Runs clockwise on screen, like the square-cornered branch; each line ends exactly where the
    // next quarter arc begins.
    p.move({x + r, y});
    p.line({x + w - r, y});
    quarter(p, {x + w - r, y + r}, {0, -1}, {1, 0}, r);
    p.line({x + w, y + h - r});
    quarter(p, {x + w - r, y + h - r}, {1, 0}, {0, 1}, r);
    p.line({x + r, y + h});
    quarter(p, {x + r, y + h - r}, {0, 1}, {-1, 0}, r);
    p.line({x, y + r});
    quarter(p, {x + r, y + r}, {-1, 0}, {0, -1}, r);
    p.close();
    return p;
}

Path Path::capsule(Pt a, Pt b, float width)
{
    const float r = width / 2;
    Pt u = sub(b, a);
    // The floor avoids dividing by zero when a equals b; u is then (0, 0), all points fall on a
    // and the shape has no area.
    const float l = std::max(1e-6f, len(u));
    u = mul(u, 1.0f / l);
    const Pt n{-u.y, u.x};
    const Pt m{-n.x, -n.y}, back{-u.x, -u.y};
    Path p;
    p.move(add(a, mul(n, r)));
    p.line(add(b, mul(n, r)));
    // Each round end is two quarter arcs: n to u to m around b, then m to back to n around a.
    quarter(p, b, n, u, r);
    quarter(p, b, u, m, r);
    p.line(add(a, mul(m, r)));
    quarter(p, a, m, back, r);
    quarter(p, a, back, n, r);
    p.close();
    return p;
}

Path Path::transformed(const Affine& t) const
{
    Path out = *this;
    // Moving only the stored points is enough, because an affine map of a Bezier curve is the
    // curve of its mapped points. Slots an op doesn't use are mapped too, but nothing reads them.
    for (Step& s : out.steps_)
        for (Pt& p : s.p) p = t(p);
    return out;
}

std::vector<std::vector<Pt>> Path::polygons(float tol) const
{
    std::vector<std::vector<Pt>> out;
    std::vector<Pt> cur;
    Pt at{};
    // Ends the current contour. Fewer than three points enclose no area and are dropped; the first
    // point isn't repeated at the end, so users of the polygon must join last to first.
    auto finish = [&] {
        if (cur.size() >= 3) out.push_back(cur);
        cur.clear();
    };
    for (const Step& s : steps_) {
        switch (s.op) {
        case Op::Move:
            finish();
            at = s.p[0];
            cur.push_back(at);
            break;
        case Op::Line:
            at = s.p[0];
            cur.push_back(at);
            break;
        case Op::Quad: {
            const Pt dd = add(sub(at, mul(s.p[0], 2)), s.p[1]);
            // A quadratic cut into n equal steps strays from its chords by at most |dd| / 4 / n²,
            // solved here for n. With |dd| = 10 and tol = 0.04 the root is about 7.9, giving 8
            // pieces. A curve that is really an evenly paced line still gets one.
            const int n = std::clamp(int(std::ceil(std::sqrt(len(dd) * 0.25f / tol))), 1, 64);
            // Starts at 1 because the start point is already in cur; at must keep that start until
            // the loop is done.
            for (int i = 1; i <= n; ++i) {
                const float t = float(i) / float(n), u = 1 - t;
                cur.push_back(add(add(mul(at, u * u), mul(s.p[0], 2 * u * t)), mul(s.p[1], t * t)));
            }
            at = s.p[1];
            break;
        }
        case Op::Cubic: {
            const Pt d1 = add(sub(at, mul(s.p[0], 2)), s.p[1]);
            const Pt d2 = add(sub(s.p[0], mul(s.p[1], 2)), s.p[2]);
            // The larger second difference bounds the bend of the whole cubic, and 0.75 takes the
            // place of the quadratic's 0.25.
            const float dd = std::max(len(d1), len(d2));
            const int n = std::clamp(int(std::ceil(std::sqrt(dd * 0.75f / tol))), 1, 64);
            for (int i = 1; i <= n; ++i) {
                const float t = float(i) / float(n), u = 1 - t;
                cur.push_back(add(add(mul(at, u * u * u), mul(s.p[0], 3 * u * u * t)),
                                  add(mul(s.p[1], 3 * u * t * t), mul(s.p[2], t * t * t))));
            }
            at = s.p[2];
            break;
        }
        case Op::Close: finish(); break;
        }
    }
    // Keeps a last contour that has no Close step.
    finish();
    return out;
}

std::string Path::svg() const
{
    std::string d;
    auto pt = [&](Pt p) { d += number(p.x) + " " + number(p.y) + " "; };
    for (const Step& s : steps_) {
        switch (s.op) {
        case Op::Move:
            d += "M";
            pt(s.p[0]);
            break;
        case Op::Line:
            d += "L";
            pt(s.p[0]);
            break;
        case Op::Quad:
            d += "Q";
            pt(s.p[0]);
            pt(s.p[1]);
            break;
        case Op::Cubic:
            d += "C";
            pt(s.p[0]);
            pt(s.p[1]);
            pt(s.p[2]);
            break;
        case Op::Close: d += "Z "; break;
        }
    }
    // Each piece leaves a trailing space, so the last one goes: "M0 0 L10 0 Z".
    if (!d.empty()) d.pop_back();
    return d;
}

Col Paint::at(Pt p) const
{
    if (!gradient) return from;
    const Pt d = sub(p1, p0);
    // Projects p onto the line from p0 to p1, so sideways distance doesn't count: from (0, 0) to
    // (0, 100), the point (30, 25) gives t = 0.25. When both ends coincide, the floor keeps the
    // division valid and t is 0.
    const float l2 = std::max(1e-6f, d.x * d.x + d.y * d.y);
    const float t = std::clamp(((p.x - p0.x) * d.x + (p.y - p0.y) * d.y) / l2, 0.0f, 1.0f);
    return mix(from, to, t);
}

std::vector<uint8_t> rasterize(const Drawing& dr, int px)
{
    constexpr int SUB = 16; // rows of samples per pixel; spans are exact across
    const float k = float(px) / dr.size;
    const size_t n = static_cast<size_t>(px) * static_cast<size_t>(px);
    std::vector<float> rgb(3 * n, 0.0f), alpha(n, 0.0f); // premultiplied
    std::vector<float> cov(static_cast<size_t>(px));
    for (const Layer& layer : dr.layers) {
        std::vector<Edge> edges;
        // Scaling comes before flattening, so the tolerance is 0.04 of a pixel at whatever size is
        // drawn.
        for (const auto& poly : layer.path.transformed(Affine::scale(k)).polygons(0.04f))
            for (size_t i = 0; i < poly.size(); ++i) {
                const Pt a = poly[i], b = poly[(i + 1) % poly.size()];
                // A horizontal side crosses no sample row and would divide by zero in the crossing
                // formula below.
                if (a.y != b.y) edges.push_back({a.x, a.y, b.x, b.y, b.y > a.y ? 1 : -1});
            }
        if (edges.empty()) continue;
        float ymin = 1e9f, ymax = -1e9f;
        for (const Edge& e : edges) {
            ymin = std::min({ymin, e.y0, e.y1});
            ymax = std::max({ymax, e.y0, e.y1});
        }
        std::vector<std::pair<float, int>> xs;
        for (int y = std::max(0, int(std::floor(ymin))); y < std::min(px, int(std::ceil(ymax))); ++y) {
            std::fill(cov.begin(), cov.end(), 0.0f);
            bool any = false;
            for (int s = 0; s < SUB; ++s) {
                const float sy = float(y) + (float(s) + 0.5f) / float(SUB);
                xs.clear();
                for (const Edge& e : edges) {
                    const float lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
                    // The half-open range makes a corner shared by two sides count once when the
                    // outline passes through it; counting it twice would upset the winding.
                    if (sy < lo || sy >= hi) continue;
                    xs.push_back({e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
                }
                std::sort(xs.begin(), xs.end());
                int wind = 0;
                for (size_t i = 0; i + 1 < xs.size(); ++i) {
                    // The span up to the next crossing is filled while the count is non-zero, so
                    // an inner contour of opposite direction cuts a hole and one of the same
                    // direction stays filled.
                    wind += xs[i].second;
                    if (wind == 0) continue;
                    const float x0 = std::clamp(xs[i].first, 0.0f, float(px));
                    const float x1 = std::clamp(xs[i + 1].first, 0.0f, float(px));
                    for (int x = int(std::floor(x0)); x < int(std::ceil(x1)) && x < px; ++x) {
                        // The part of pixel x that the span covers: a span from 2.25 to 4.5 gives
                        // 0.75, 1 and 0.5 to pixels 2, 3 and 4, each then divided by SUB.
                        const float o = std::min(x1, float(x + 1)) - std::max(x0, float(x));
                        if (o > 0) cov[static_cast<size_t>(x)] += o / float(SUB);
                    }
                    any = true;
                }
            }
            if (!any) continue;
            for (int x = 0; x < px; ++x) {
                const float c = std::min(1.0f, cov[static_cast<size_t>(x)]);
                if (c <= 0) continue;
                // Paint points are in drawing units, so the pixel centre is scaled back before the
                // colour is looked up.
                const Col col = layer.paint.at({(float(x) + 0.5f) / k, (float(y) + 0.5f) / k});
                const float sa = c * layer.paint.opacity;
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(px) + static_cast<size_t>(x);
                // Source-over blending on premultiplied values: sa = 0.5 over an alpha of 0.5
                // gives 0.75.
                rgb[3 * i] = col.r * sa + rgb[3 * i] * (1 - sa);
                rgb[3 * i + 1] = col.g * sa + rgb[3 * i + 1] * (1 - sa);
                rgb[3 * i + 2] = col.b * sa + rgb[3 * i + 2] * (1 - sa);
                alpha[i] = sa + alpha[i] * (1 - sa);
            }
        }
    }
    std::vector<uint8_t> out(4 * n);
    for (size_t i = 0; i < n; ++i) {
        const float a = alpha[i];
        auto q = [](float v) { return static_cast<uint8_t>(std::clamp(int(std::lround(v)), 0, 255)); };
        // Dividing by alpha undoes the premultiplication; untouched pixels have alpha 0 and become
        // transparent black.
        for (int c = 0; c < 3; ++c) out[4 * i + size_t(c)] = a > 0 ? q(rgb[3 * i + size_t(c)] / a) : 0;
        out[4 * i + 3] = q(a * 255.0f);
    }
    return out;
}

std::string svg_document(const Drawing& d, const std::string& title)
{
    const std::string s = number(d.size);
    std::string defs, body;
    int gradients = 0;
    for (const Layer& l : d.layers) {
        std::string fill;
        if (l.paint.gradient) {
            // Only gradient layers use up a number, which keeps ids unique within the document.
            // Their coordinates are in user space, the same units as the path data.
            const std::string id = "g" + std::to_string(++gradients);
            defs += "    <linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"" +
                    number(l.paint.p0.x) + "\" y1=\"" + number(l.paint.p0.y) + "\" x2=\"" + number(l.paint.p1.x) +
                    "\" y2=\"" + number(l.paint.p1.y) + "\">\n      <stop offset=\"0\" stop-color=\"" +
                    hex(l.paint.from) + "\"/>\n      <stop offset=\"1\" stop-color=\"" + hex(l.paint.to) +
                    "\"/>\n    </linearGradient>\n";
            fill = "url(#" + id + ")";
        } else {
            fill = hex(l.paint.from);
        }
        body += "  <path fill=\"" + fill + "\"";
        if (l.paint.opacity < 1.0f) body += " fill-opacity=\"" + number(l.paint.opacity) + "\"";
        body += " d=\"" + l.path.svg() + "\"/>\n";
    }
    // The title goes in unchanged, so it must already be valid as XML text.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                      s + "\" height=\"" + s + "\" viewBox=\"0 0 " + s + " " + s + "\">\n  <title>" + title +
                      "</title>\n";
    if (!defs.empty()) out += "  <defs>\n" + defs + "  </defs>\n";
    return out + body + "</svg>\n";
}

} // namespace qgen
