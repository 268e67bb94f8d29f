// Small data files for running the game in a test folder: letter images of
// one colour each, plain pictures, a dictionary given by the test, settings;
// every other file the generator ships (its MANIFEST) as shipped.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/pcx.h"

namespace game_fixture {

// The colour of letter image i (0 = A ... 26 wild, 27 bomb) in the fixture.
constexpr uint8_t letter_colour(int i) { return static_cast<uint8_t>(100 + i); }
constexpr uint8_t SCREEN_COLOUR = 1;   // the play picture
constexpr uint8_t TILE_COLOUR = 2;     // the top-left 40 x 40 of the pattern
constexpr uint8_t PATTERN_REST = 3;    // the rest of the pattern picture
constexpr uint8_t QUESTION_COLOUR = 4; // question, crusher and game-over pictures

// Written as a new file: never through a link to a shipped file.
inline void write_bytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes)
{
    std::error_code ec;
    std::filesystem::remove(p, ec);
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_text(const std::filesystem::path& p, const std::string& text)
{
    std::error_code ec;
    std::filesystem::remove(p, ec);
    std::ofstream out(p, std::ios::binary);
    out << text;
}

inline std::string read_text(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A palette whose entry i is (i, 255 - i, 4 * (i % 64)) in 8 bits.
inline std::vector<RGB> test_palette()
{
    std::vector<RGB> pal(256);
    for (int i = 0; i < 256; ++i)
        pal[i] = RGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(4 * (i % 64))};
    return pal;
}

inline void write_picture(const std::filesystem::path& p, int w, int h, uint8_t colour, uint8_t tile = 0,
                          int tilesize = 0)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h, colour);
    for (int y = 0; y < tilesize && y < h; ++y)
        for (int x = 0; x < tilesize && x < w; ++x) px[static_cast<size_t>(y) * w + x] = tile;
    auto pal = test_palette();
    write_bytes(p, gfx::pcx_encode(px.data(), w, h, pal.data()));
}

// 28 images of 40 x 40, image i all letter_colour(i).
inline std::vector<uint8_t> letter_file()
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 28; ++i) {
        bytes.insert(bytes.end(), {39, 0, 39, 0});
        bytes.insert(bytes.end(), 1600, letter_colour(i));
    }
    return bytes;
}

// The names of the generator's MANIFEST in data, one a line; only the first
// field of a line counts (a line may go on with the file's size and sum).
inline std::vector<std::string> shipped_files(const std::filesystem::path& data)
{
    std::vector<std::string> names;
    std::ifstream in(data / "MANIFEST");
    for (std::string line; std::getline(in, line);) {
        const std::string name = line.substr(0, line.find_first_of(" \t\r"));
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// Every shipped file in dir as shipped: copied, since tests write over
// some of them.
inline void put_shipped_files(const std::filesystem::path& dir, const std::filesystem::path& data)
{
    for (const std::string& name : shipped_files(data)) {
        std::error_code ec;
        std::filesystem::copy_file(data / name, dir / name, std::filesystem::copy_options::overwrite_existing, ec);
    }
}

// Every file the game reads, in dir: the fixture's own below, the rest as
// shipped. words: the dictionary, any order.
inline void write_game_data(const std::filesystem::path& dir, std::initializer_list<const char*> words,
                            const std::string& settings = "1 1 0\r\n")
{
    put_shipped_files(dir, QLX_DATA_DIR);
    write_bytes(dir / "LET3D.DAT", letter_file());
    write_picture(dir / "playscr.pic", 640, 480, SCREEN_COLOUR);
    write_picture(dir / "t1.pic", 80, 80, PATTERN_REST, TILE_COLOUR, 40);
    for (const char* name : {"t2.pic", "t3.pic", "t4.pic", "t5.pic", "t6.pic"})
        write_picture(dir / name, 80, 80, PATTERN_REST, TILE_COLOUR, 40);
    for (const char* name : {"bombques.pic", "crushqu.pic", "crusher.pic"})
        write_picture(dir / name, 400, 40, QUESTION_COLOUR);
    write_picture(dir / "gameover.pic", 400, 100, QUESTION_COLOUR);
    std::vector<uint8_t> explo;
    for (int k = 0; k < 25; ++k) {
        explo.insert(explo.end(), {39, 0, 39, 0});
        explo.insert(explo.end(), 1600, static_cast<uint8_t>(200 + k));
    }
    write_bytes(dir / "explo.dat", explo);
    std::map<int, std::string> files;
    for (int n = 1; n <= 26; ++n) files[n];
    for (const char* w : words) files[w[0] - 'a' + 1] += std::string(w) + "\n";
    for (auto& [n, text] : files) write_text(dir / ("d" + std::to_string(n) + ".dat"), text);
    write_text(dir / "quillax2.cfg", settings);
}

} // namespace game_fixture
