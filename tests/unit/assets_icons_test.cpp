// The desktop icons in the build's hicolor folder: every PNG size, and an
// SVG that draws what the largest PNG shows.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "assets/gen/icon.h"
#include "assets/gen/vector.h"

namespace {

namespace fs = std::filesystem;

// Checks the icons from two sides. The PNGs are decoded through libpng to RGBA and sampled at
// points and areas scaled to their size, while the SVG is taken apart with regular expressions and
// rebuilt as a qgen::Drawing. That drawing is then rasterized by the generator's own code and
// compared with the 256 px PNG byte by byte. The SVG reader handles just the elements, attributes
// and path commands the icon uses, and reports others as failures.
const fs::path HICOLOR = fs::path(QLX_DATA_DIR).parent_path() / "icons" / "hicolor";

struct Png {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // Rows run from the top with four bytes a pixel, alpha last. Both coordinates must be inside
    // the image.
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

// A failed read returns an image with zero width and height, so callers have to assert the size
// before they use at().
Png read_png(const fs::path& path)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    Png out;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return out;
    // Must be set after the begin call, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which works from it; this makes it four bytes a pixel whatever the file
    // stores.
    img.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr)) return {};
    out.w = static_cast<int>(img.width);
    out.h = static_cast<int>(img.height);
    return out;
}

std::string text_of(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(AssetsIcons, EverySizeIsASquareWithASeeThroughOutside)
{
    for (int px : qgen::ICON_SIZES) {
        SCOPED_TRACE(px);
        const Png p = read_png(HICOLOR / (std::to_string(px) + "x" + std::to_string(px)) / "apps" / "quillax.png");
        ASSERT_EQ(p.w, px);
        ASSERT_EQ(p.h, px);
        EXPECT_EQ(p.at(0, 0)[3], 0) << "the corners are transparent";
        EXPECT_EQ(p.at(px - 1, px - 1)[3], 0);
        EXPECT_EQ(p.at(px / 2, px / 2)[3], 255) << "the middle is solid";
        // The letter's dark ink reads on the golden face, even at 16 px.
        int dark = 0, light = 0;
        // Covers the middle half in each direction. At 16 px that is 64 pixels, of which more than
        // 256 / 40 = 6 must be dark and more than 6 light.
        for (int y = px / 4; y < 3 * px / 4; ++y)
            for (int x = px / 4; x < 3 * px / 4; ++x) {
                const uint8_t* c = p.at(x, y);
                // The sum runs from 0 to 765; values from 300 to 450 count as neither dark nor
                // light.
                const int sum = c[0] + c[1] + c[2];
                dark += sum < 300;
                light += sum > 450;
            }
        EXPECT_GT(dark, px * px / 40);
        EXPECT_GT(light, px * px / 40);
        // Every size sits on its night-blue field: the pixels just inside
        // its edge (16 of the drawing's 256 units in), half-way along it,
        // are solid and blue.
        const int in = std::max(1, px * 16 / 256);
        for (const auto& [x, y] : {std::pair{in, px / 2}, std::pair{px - 1 - in, px / 2}, std::pair{px / 2, in}}) {
            const uint8_t* c = p.at(x, y);
            EXPECT_EQ(c[3], 255) << "the field at " << x << "," << y;
            EXPECT_GT(c[2], c[0]) << "night blue at " << x << "," << y;
        }
    }
}

// ---- The SVG, read back ---------------------------------------------------

std::map<std::string, std::string> attributes(const std::string& tag)
{
    // Handles double-quoted values alone. The result holds copies, so it outlives the tag text.
    std::map<std::string, std::string> a;
    static const std::regex attr(R"re(([a-zA-Z][a-zA-Z0-9:-]*)="([^"]*)")re");
    for (auto it = std::sregex_iterator(tag.begin(), tag.end(), attr); it != std::sregex_iterator(); ++it)
        a[(*it)[1]] = (*it)[2];
    return a;
}

qgen::Col colour(const std::string& hex)
{
    // Skips the leading # and expects six digits: #ff8000 gives 255, 128, 0.
    const long v = std::strtol(hex.c_str() + 1, nullptr, 16);
    return qgen::Col{float((v >> 16) & 255), float((v >> 8) & 255), float(v & 255)};
}

// Path data of the commands the generator writes: M, L, Q, C and Z with
// absolute coordinates.
qgen::Path path_of(const std::string& d)
{
    qgen::Path p;
    std::istringstream in(d);
    std::string cmd;
    // Stream extraction skips spaces but not commas, so a comma between the numbers sets the fail
    // state.
    auto pt = [&] {
        qgen::Pt q;
        in >> q.x >> q.y;
        return q;
    };
    // Kept between rounds, so coordinates without a new letter repeat the last command: "L 1 2 3
    // 4" draws two lines.
    char op = 0;
    while (in >> std::ws && in.peek() != EOF) {
        if (std::isalpha(in.peek())) op = static_cast<char>(in.get());
        if (op == 'M') {
            p.move(pt());
        } else if (op == 'L') {
            p.line(pt());
        } else if (op == 'Q') {
            // The control point is read in its own statement because the order in which call
            // arguments are evaluated is unspecified; two pt() calls in one argument list could
            // swap the points.
            const qgen::Pt c = pt();
            p.quad(c, pt());
        } else if (op == 'C') {
            const qgen::Pt c1 = pt(), c2 = pt();
            p.cubic(c1, c2, pt());
        } else if (op == 'Z') {
            p.close();
            // Z takes no coordinates, so a number straight after it must not repeat the command
            // but end in the failure branch.
            op = 0;
        } else {
            ADD_FAILURE() << "unexpected path command " << op;
            // Nothing may have been consumed here, so going on could loop for ever.
            break;
        }
        // A failed read also ends the loop, because the next std::ws test sees the failed stream.
        EXPECT_FALSE(in.fail()) << "path data: " << d.substr(0, 40);
    }
    return p;
}

TEST(AssetsIcons, TheScalableIconIsPlainSvgThatDrawsTheLargestPng)
{
    const std::string svg = text_of(HICOLOR / "scalable" / "apps" / "quillax.svg");
    ASSERT_FALSE(svg.empty());
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_EQ(svg.find("href"), std::string::npos) << "nothing outside the file";

    // Well formed: every element closed, in order; only the elements the
    // icon needs.
    static const std::regex tag(R"re(<(/?)([a-zA-Z]+)([^<>]*?)(/?)>)re");
    // Names of the elements not yet closed, innermost last; each closing tag must match the last
    // one.
    std::vector<std::string> open;
    std::map<std::string, qgen::Paint> gradients;
    std::string gradient_id;
    std::vector<qgen::Col> stops;
    qgen::Drawing drawing;
    bool root = false;
    // The match groups are the leading slash of a closing tag, the name, the attributes and the
    // trailing slash of a self-closed element. The XML declaration doesn't match, since its ? is
    // not a letter.
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[2];
        const auto a = attributes((*it)[3]);
        if ((*it)[1] == "/") {
            ASSERT_FALSE(open.empty()) << "</" << name << "> closes nothing";
            ASSERT_EQ(open.back(), name);
            open.pop_back();
            // The opening tag stored the end points and cleared the stops; the colours can be
            // filled in only now, once both stops have been read.
            if (name == "linearGradient") {
                ASSERT_EQ(stops.size(), 2u);
                gradients[gradient_id].from = stops[0];
                gradients[gradient_id].to = stops[1];
            }
            continue;
        }
        static const std::regex known("svg|title|defs|linearGradient|stop|path");
        EXPECT_TRUE(std::regex_match(name, known)) << "<" << name << ">";
        if (name == "svg") {
            EXPECT_TRUE(open.empty());
            root = true;
            // at() throws when an attribute is missing, which GoogleTest reports as a failure of
            // this test.
            EXPECT_EQ(a.at("xmlns"), "http://www.w3.org/2000/svg");
            EXPECT_EQ(a.at("viewBox"), "0 0 256 256");
            EXPECT_EQ(a.at("width"), "256");
        } else {
            EXPECT_FALSE(open.empty()) << "<" << name << "> outside <svg>";
        }
        if (name == "linearGradient") {
            EXPECT_EQ(a.at("gradientUnits"), "userSpaceOnUse");
            gradient_id = a.at("id");
            stops.clear();
            qgen::Paint& g = gradients[gradient_id];
            g.gradient = true;
            g.p0 = {std::stof(a.at("x1")), std::stof(a.at("y1"))};
            g.p1 = {std::stof(a.at("x2")), std::stof(a.at("y2"))};
        }
        if (name == "stop") stops.push_back(colour(a.at("stop-color")));
        if (name == "path") {
            const std::string fill = a.at("fill");
            qgen::Paint paint = qgen::Paint::solid(qgen::Col{});
            if (fill.rfind("url(#", 0) == 0) {
                // Drops the five characters of "url(#" and the closing bracket: "url(#g1)" has 8
                // characters, so 2 are kept, "g1".
                const std::string id = fill.substr(5, fill.size() - 6);
                // A gradient therefore has to be defined before the first path that uses it.
                ASSERT_TRUE(gradients.count(id)) << fill;
                paint = gradients[id];
            } else {
                paint = qgen::Paint::solid(colour(fill));
            }
            // paint is a copy, so this opacity doesn't reach other paths that share the gradient.
            if (a.count("fill-opacity")) paint.opacity = std::stof(a.at("fill-opacity"));
            // Shapes are added in document order, the order in which SVG paints them.
            drawing.add(path_of(a.at("d")), paint);
        }
        // Self-closed elements have no closing tag to pop them, so they are not pushed.
        if ((*it)[4] != "/") open.push_back(name);
    }
    EXPECT_TRUE(root);
    EXPECT_TRUE(open.empty()) << "unclosed <" << (open.empty() ? "" : open.back()) << ">";

    // Drawn at 256 px, it is the 256 px PNG, to a rounding of the colours.
    const Png png = read_png(HICOLOR / "256x256" / "apps" / "quillax.png");
    // Stops here if the PNG couldn't be read, since the loop below indexes its pixels.
    ASSERT_EQ(png.w, 256);
    const std::vector<uint8_t> drawn = qgen::rasterize(drawing, 256);
    double err = 0;
    for (size_t i = 0; i < drawn.size(); ++i) err += std::abs(int(drawn[i]) - int(png.rgba[i]));
    // An average over all bytes, alpha included: with 256 x 256 x 4 = 262144 bytes, the
    // differences must add up to less than 131072.
    EXPECT_LT(err / double(drawn.size()), 0.5) << "mean difference per channel";
}

} // namespace
