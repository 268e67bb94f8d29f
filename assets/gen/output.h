// Where the generated files go: the data folder that the programs read, the
// preview folder of PNG pictures for looking at the artwork, and the desktop
// icons in the hicolor theme's layout.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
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
    // An empty previews or icons path leaves those out.
    Output(std::filesystem::path data, std::filesystem::path previews, std::filesystem::path icons = {});
    void file(const std::string& name, const std::vector<uint8_t>& bytes) const;
    // A PCX picture with its palette, and its preview unless told otherwise.
    void pcx(const std::string& name, const Picture& pic, const Palette& pal, bool preview = true) const;
    // A preview only, of pixels in a palette.
    void preview(const std::string& name, const Picture& pic, const Palette& pal) const;
    void preview_rgb(const std::string& name, int w, int h, const std::vector<uint8_t>& rgb) const;
    // The application icon: hicolor/<px>x<px>/apps/<name>.png from straight
    // RGBA pixels, and hicolor/scalable/apps/<name>.svg.
    void icon_png(const std::string& name, int px, const std::vector<uint8_t>& rgba) const;
    void icon_svg(const std::string& name, const std::string& svg) const;
    // The list of every data file written so far, as the data folder's
    // MANIFEST: one line a file in sorted order, "NAME SIZE SHA256" (the
    // size in bytes, the digest in lower-case hex), what a whole data
    // folder holds, for the driving script to check before a run.
    void manifest() const;

private:
    struct Written {
        size_t size;
        std::string sha256;
    };
    std::filesystem::path data_, previews_, icons_;
    mutable std::map<std::string, Written> written_;
};

// The data folder's list of its files.
constexpr const char* MANIFEST_NAME = "MANIFEST";

} // namespace qgen
