// Where the generated files go: the data folder that the programs read and
// the preview folder of PNG pictures for looking at the artwork.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/gen/palette.h"

namespace qgen {

// An 8-bit picture and the palette it is shown in.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    uint8_t& at(int x, int y) { return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; }
    uint8_t at(int x, int y) const
    {
        return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    }
    // Sets a rectangle, corners included, to one palette index.
    void fill(int x0, int y0, int x1, int y1, uint8_t v);
};

Picture to_picture(const Canvas& c, const Palette& p, float dither = 0.0f);

class Output {
public:
    Output(std::filesystem::path data, std::filesystem::path previews);
    void file(const std::string& name, const std::vector<uint8_t>& bytes) const;
    // A PCX picture with its palette, and its preview unless told otherwise.
    void pcx(const std::string& name, const Picture& pic, const Palette& pal, bool preview = true) const;
    // A preview only, of pixels in a palette.
    void preview(const std::string& name, const Picture& pic, const Palette& pal) const;
    void preview_rgb(const std::string& name, int w, int h, const std::vector<uint8_t>& rgb) const;

private:
    std::filesystem::path data_, previews_;
};

} // namespace qgen
