/*
 * Writes generated data files, PNG previews and desktop icons to disk. Data goes through file(),
 * which also records its size and digest in written_, so manifest() must be called after the last
 * file() or pcx() call to list them all. pcx() encodes a picture, hands the bytes to file() and,
 * if asked, passes the picture on through preview() and preview_rgb() to write_png(). With an
 * empty preview or icon path the matching methods write nothing.
 */
#include "assets/gen/output.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "assets/gen/sha256.h"
#include "platform/gfx/pcx.h"

namespace qgen {

void Picture::fill(int x0, int y0, int x1, int y1, uint8_t v)
{
    // The limits are clipped to the picture, so a rectangle may hang over an edge: x from -5 to 3
    // sets columns 0 to 3. One that lies wholly outside sets nothing.
    for (int y = std::max(0, y0); y <= std::min(h - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(w - 1, x1); ++x) at(x, y) = v;
}

Picture to_picture(const Canvas& c, const Palette& p, float dither)
{
    return Picture{c.w(), c.h(), reduce(c, p, dither)};
}

namespace {

// A PNG file of 8-bit RGB (3 channels) or RGBA (4) rows, without a time stamp
// or anything else that would differ between runs.
void write_png(const std::filesystem::path& path, int w, int h, int channels, const std::vector<uint8_t>& px)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns non-zero. Such a
    // jump runs no destructors, so the code below it keeps only plain values as locals.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        throw std::runtime_error("cannot encode " + path.string());
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t row = static_cast<size_t>(w) * static_cast<size_t>(channels);
    for (int y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(px.data() + static_cast<size_t>(y) * row));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here first.
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path.string());
}

} // namespace

Output::Output(std::filesystem::path data, std::filesystem::path previews, std::filesystem::path icons)
    : data_(std::move(data)), previews_(std::move(previews)), icons_(std::move(icons))
{
    std::filesystem::create_directories(data_);
    if (!previews_.empty()) std::filesystem::create_directories(previews_);
}

void Output::file(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    const auto path = data_ / name;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path.string());
    // The map is mutable because file() is const. Writing a name again replaces its entry, so the
    // manifest has one line for each name, with the latest size and digest.
    written_[name] = Written{bytes.size(), sha256_hex(bytes)};
}

void Output::manifest() const
{
    std::string list;
    for (const auto& [name, w] : written_) list += name + " " + std::to_string(w.size) + " " + w.sha256 + "\n";
    // Written directly and not through file(), so that the manifest does not list itself.
    const auto path = data_ / MANIFEST_NAME;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << list;
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

void Output::pcx(const std::string& name, const Picture& pic, const Palette& pal, bool with_preview) const
{
    file(name, gfx::pcx_encode(pic.px.data(), pic.w, pic.h, pal.c.data()));
    if (with_preview) preview(name, pic, pal);
}

void Output::preview(const std::string& name, const Picture& pic, const Palette& pal) const
{
    std::vector<uint8_t> rgb(static_cast<size_t>(pic.w) * static_cast<size_t>(pic.h) * 3);
    for (size_t i = 0; i < pic.px.size(); ++i) {
        // As the display shows it: the 6-bit component widened again.
        const RGB e = pal.c[pic.px[i]];
        // A component of 130 becomes 32 in 6 bits, and 32 * 255 / 63 gives 129.
        rgb[3 * i] = static_cast<uint8_t>((e.r >> 2) * 255 / 63);
        rgb[3 * i + 1] = static_cast<uint8_t>((e.g >> 2) * 255 / 63);
        rgb[3 * i + 2] = static_cast<uint8_t>((e.b >> 2) * 255 / 63);
    }
    preview_rgb(name, pic.w, pic.h, rgb);
}

void Output::preview_rgb(const std::string& name, int w, int h, const std::vector<uint8_t>& rgb) const
{
    if (!previews_.empty()) write_png(previews_ / (name + ".png"), w, h, 3, rgb);
}

void Output::icon_png(const std::string& name, int px, const std::vector<uint8_t>& rgba) const
{
    if (icons_.empty()) return;
    const std::string size = std::to_string(px) + "x" + std::to_string(px);
    // A px of 48 gives hicolor/48x48/apps. The pixels must therefore be a square of px by px, four
    // bytes each.
    const auto dir = icons_ / "hicolor" / size / "apps";
    std::filesystem::create_directories(dir);
    write_png(dir / (name + ".png"), px, px, 4, rgba);
}

void Output::icon_svg(const std::string& name, const std::string& svg) const
{
    if (icons_.empty()) return;
    const auto dir = icons_ / "hicolor" / "scalable" / "apps";
    std::filesystem::create_directories(dir);
    std::ofstream f(dir / (name + ".svg"), std::ios::binary | std::ios::trunc);
    f << svg;
    if (!f) throw std::runtime_error("cannot write " + (dir / (name + ".svg")).string());
}

} // namespace qgen
