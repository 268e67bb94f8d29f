// Cost per call of the graphics kit's heavier operations. Prints one line
// per operation: the mean time per call over a fixed run.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/gfx/gfx.h"
#include "platform/gfx/pcx.h"

#include "bench/measure.h"

int main()
{
    namespace fs = std::filesystem;
    // The process id keeps two runs at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("qlx_bench_gfx_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string picture = (dir / "full.pic").string();
    const std::string saved = (dir / "temp.swp").string();

    // A full-screen picture with both runs and literal bytes, like artwork.
    gfx::Screen& s = gfx::screen();
    // A checkerboard of 16-pixel tiles: where the tile numbers differ in their lowest bit the
    // bytes climb by one per pixel, elsewhere they are all 40. Row 0 starts with sixteen 40s, then
    // 16, 17, 18 and so on.
    for (int y = 0; y < gfx::SCREEN_H; ++y)
        for (int x = 0; x < gfx::SCREEN_W; ++x)
            s.pixels[y][x] = static_cast<uint8_t>(((x / 16) ^ (y / 16)) & 1 ? (x + y) & 0xFF : 40);
    // Must come before the measurements, as pcxput and pcxgetinfo read this file. The timed
    // pcxmake writes to the other name and leaves it alone.
    pcxmake(0, 0, 639, 479, picture.c_str());

    std::vector<uint8_t> block(blksize(40, 40));
    // Corners are inclusive, so 40 to 79 is 40 pixels a side, matching the buffer's size.
    blkget(40, 40, 79, 79, block.data());
    std::vector<uint8_t> save(blksize(40, 40));
    std::vector<uint8_t> band(blksize(640, 101));

    measure("pcxput 640x480 (file read + decode)", 200, [&] { pcxput(SET, 0, 0, picture.c_str()); });
    measure("pcxgetinfo 640x480", 200, [&] {
        PaletteData pal;
        pcxgetinfo(picture.c_str(), nullptr, nullptr, nullptr, pal);
    });
    measure("pcxmake 640x480 (encode + write)", 200, [&] { pcxmake(0, 0, 639, 479, saved.c_str()); });
    measure("blkput 40x40 mode 1", 200000, [&] { blkput(SET, 200, 200, block.data()); });
    measure("blkget 40x40", 200000, [&] { blkget(200, 200, 239, 239, block.data()); });
    // Fills save, which the spriteput measurement after it draws; swapped, that one would draw a
    // buffer of zeros.
    measure("spritegap 40x40 (save + draw)", 200000, [&] { spritegap(15, 200, 40, block.data(), save.data()); });
    measure("spriteput 40x40 mode 1, transparent 15", 200000, [&] { spriteput(SET, 15, 200, 40, save.data()); });
    // Rows 140 to 240 inclusive make the 101 that band was sized for.
    measure("blkget + blkput 640x101", 5000, [&] {
        blkget(0, 140, 639, 240, band.data());
        blkput(SET, 0, 140, band.data());
    });
    measure("drwstring 14 chars 8x8", 200000, [&] { drwstring(SET, 15, 0, " WORD    00123", 475, 238); });
    measure("drwfillbox 640x480", 5000, [&] { drwfillbox(SET, 3, 0, 0, 639, 479); });

    fs::remove_all(dir);
    return 0;
}
