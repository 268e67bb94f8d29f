// The generated data files read back for the tests of the artwork and the
// sound, and the colour measures they are judged by.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gfx/pcx.h"

namespace assets {

// Turns files of the data folder into measurable colours: raw bytes are decoded to an indexed
// picture, its palette entries are scaled to what the display shows, and those are converted to
// luminance or L*a*b* for comparison. Colour differences take Lab values, so a palette entry has
// to pass through shown and then lab first. The helpers keep no state between calls, and they are
// inline so that several test sources can include them.
inline const std::filesystem::path DATA = QLX_DATA_DIR;

inline std::vector<uint8_t> bytes_of(const std::string& name)
{
    std::ifstream f(DATA / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Problems are recorded with EXPECT because ASSERT can't be used in a function that returns a
// value; the caller still receives the image after a failed decode.
inline gfx::PcxImage picture(const std::string& name)
{
    const auto b = bytes_of(name);
    gfx::PcxImage img;
    EXPECT_TRUE(gfx::pcx_decode(b.data(), b.size(), img)) << name;
    EXPECT_TRUE(img.has_palette) << name;
    return img;
}

// There is no bounds check: x and y must lie inside the picture.
inline uint8_t index_at(const gfx::PcxImage& p, int x, int y)
{
    return p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)];
}

// A colour as the display shows it: 8-bit components, from the palette's
// 6-bit values.
struct Shown {
    double r, g, b;
};
// The shift leaves 0 to 63, which is stretched back to 0 to 255: a component of 128 becomes 32 and
// then about 129.5, while 252 to 255 all give 255.
inline Shown shown(const RGB& c) { return {(c.r >> 2) * 255.0 / 63, (c.g >> 2) * 255.0 / 63, (c.b >> 2) * 255.0 / 63}; }

// Relative luminance (sRGB, as WCAG defines it) and the contrast ratio.
inline double luminance(const Shown& c)
{
    auto lin = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
// The order of the arguments doesn't matter. Equal luminances give 1, and white on black gives
// 1.05 / 0.05 = 21.
inline double contrast(double l1, double l2) { return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05); }

// CIE L*a*b* (D65) of an sRGB colour, and the 1976 colour difference.
struct Lab {
    double L, a, b;
};
inline Lab lab(const Shown& c)
{
    auto lin = [](double v) {
        v /= 255.0;
        // The cutoff differs slightly from the one in luminance. Single palette colours are
        // multiples of 1/63, and 2/63 = 0.0317 and 3/63 = 0.0476 lie on either side of both
        // cutoffs, so only averaged colours can fall between them.
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = lin(c.r), g = lin(c.g), b = lin(c.b);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    // Near black a straight line replaces the cube root; both give 6/29 where they meet. At 0 it
    // yields 16/116, which makes L come out as 0.
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}
inline double delta_e(const Lab& p, const Lab& q) { return std::hypot(p.L - q.L, p.a - q.a, p.b - q.b); }

// The CIEDE2000 colour difference (kL = kC = kH = 1), as Sharma, Wu and
// Dalal give it.
inline double delta_e2000(const Lab& p, const Lab& q)
{
    constexpr double PI = 3.14159265358979323846;
    const auto rad = [](double d) { return d * PI / 180.0; };
    const auto deg = [](double r) { return r * 180.0 / PI; };
    const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
    const double cm = (c1 + c2) / 2, cm7 = std::pow(cm, 7);
    // Stretches the a axis by up to half for greys, fading to nothing for strong colours.
    const double g = 0.5 * (1 - std::sqrt(cm7 / (cm7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
    const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
    auto hue = [&](double b, double a) {
        // A neutral colour has no hue, so 0 stands in for it.
        if (a == 0 && b == 0) return 0.0;
        const double h = deg(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
    const double dl = q.L - p.L, dc = c2p - c1p;
    double dh = 0;
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        // Takes the short way round the circle: from 350 to 10 degrees the raw -340 becomes 20.
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(rad(dh / 2));
    const double lm = (p.L + q.L) / 2, cpm = (c1p + c2p) / 2;
    // When one colour is neutral its hue is 0, so the plain sum is already the other's hue.
    // Otherwise the mean must lie on the shorter arc: 350 and 10 give 0, not 180.
    double hm = h1 + h2;
    if (c1p * c2p != 0) {
        if (std::abs(h1 - h2) <= 180)
            hm = (h1 + h2) / 2;
        else
            hm = (h1 + h2 < 360) ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(rad(hm - 30)) + 0.24 * std::cos(rad(2 * hm)) +
                     0.32 * std::cos(rad(3 * hm + 6)) - 0.20 * std::cos(rad(4 * hm - 63));
    const double dtheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
    const double cpm7 = std::pow(cpm, 7);
    const double rc = 2 * std::sqrt(cpm7 / (cpm7 + std::pow(25.0, 7)));
    const double sl = 1 + 0.015 * std::pow(lm - 50, 2) / std::sqrt(20 + std::pow(lm - 50, 2));
    const double sc = 1 + 0.045 * cpm, sh = 1 + 0.015 * cpm * t;
    // Couples the chroma and hue differences, chiefly around hue 275, in the blues.
    const double rt = -std::sin(rad(2 * dtheta)) * rc;
    return std::sqrt(std::pow(dl / sl, 2) + std::pow(dc / sc, 2) + std::pow(dH / sh, 2) + rt * (dc / sc) * (dH / sh));
}

// The mean displayed colour of a rectangle (corners included) of a picture.
inline Shown mean_colour(const gfx::PcxImage& p, int x0, int y0, int x1, int y1)
{
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const Shown c = shown(p.palette[index_at(p, x, y)]);
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    // Averages displayed components, not linear light. The corners must be in order, or n stays 0
    // and the result is not a number.
    return {r / n, g / n, b / n};
}

} // namespace assets
