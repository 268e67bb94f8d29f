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

inline const std::filesystem::path DATA = QLX_DATA_DIR;

inline std::vector<uint8_t> bytes_of(const std::string& name)
{
    std::ifstream f(DATA / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline gfx::PcxImage picture(const std::string& name)
{
    const auto b = bytes_of(name);
    gfx::PcxImage img;
    EXPECT_TRUE(gfx::pcx_decode(b.data(), b.size(), img)) << name;
    EXPECT_TRUE(img.has_palette) << name;
    return img;
}

inline uint8_t index_at(const gfx::PcxImage& p, int x, int y)
{
    return p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)];
}

// A colour as the display shows it: 8-bit components, from the palette's
// 6-bit values.
struct Shown {
    double r, g, b;
};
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
inline double contrast(double l1, double l2) { return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05); }

// CIE L*a*b* (D65) of an sRGB colour, and the 1976 colour difference.
struct Lab {
    double L, a, b;
};
inline Lab lab(const Shown& c)
{
    auto lin = [](double v) {
        v /= 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = lin(c.r), g = lin(c.g), b = lin(c.b);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}
inline double delta_e(const Lab& p, const Lab& q) { return std::hypot(p.L - q.L, p.a - q.a, p.b - q.b); }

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
    return {r / n, g / n, b / n};
}

} // namespace assets
