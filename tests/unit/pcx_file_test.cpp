// PCX pictures on disk through the kit: pcxgetinfo, pcxput, pcxmake.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "backend/headless/headless.h"
#include "platform/dos/files.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/pcx.h"
#include "tests/support/program_runner.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Checks pcxgetinfo, pcxput and pcxmake with real files in a temporary folder and the headless
// screen. Pictures come from picture(), whose pixels follow a formula, so an expected screen value
// can be worked out from its place. This accessor gives a reference into the live screen, which
// lets a test both paint and read pixels; the row is the first index.
uint8_t& px(int x, int y) { return gfx::screen().pixels[y][x]; }

class PcxFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        qlxtest::reset_platform();
        // The process id keeps test programs running at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("qlx_pcx_file_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const char* name) const { return (dir / name).string(); }

    void write(const char* name, const Bytes& data) const
    {
        // The stream is a temporary, closed at the end of this statement, so the data is on disk
        // before the caller opens the file.
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }

    Bytes read(const char* name) const
    {
        std::ifstream f(path(name), std::ios::binary);
        // Stream buffer iterators take each byte as it is, white space included. A file that
        // cannot be opened gives an empty vector.
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }

    fs::path dir;
};

// A w x h picture whose pixel (x, y) is (x + 2y) mod 256, palette i -> (i, 255 - i, 4).
Bytes picture(int w, int h)
{
    Bytes p(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(x + 2 * y);
    RGB pal[256];
    for (int i = 0; i < 256; ++i) pal[i] = RGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 4};
    return gfx::pcx_encode(p.data(), w, h, pal);
}

TEST_F(PcxFile, GetinfoReadsSizeAndPaletteWithoutDrawing)
{
    write("pic.pic", picture(33, 17));
    int w = 0, h = 0, colours = 0;
    PaletteData pal{};
    // The version stands for drawing: if it is the same after the call, the screen was not
    // touched.
    const uint64_t v = gfx::screen().version;
    ASSERT_EQ(pcxgetinfo(path("pic.pic").c_str(), &w, &h, &colours, pal), PCX_OK);
    EXPECT_EQ(w, 33);
    EXPECT_EQ(h, 17);
    EXPECT_EQ(colours, 256);
    EXPECT_EQ(pal[255].r, 255); // 8-bit components as stored
    EXPECT_EQ(pal[255].g, 0);
    EXPECT_EQ(pal[1].g, 254);
    EXPECT_EQ(gfx::screen().version, v);
    EXPECT_EQ(pcxgetinfo(path("pic.pic").c_str(), nullptr, nullptr, nullptr, nullptr), PCX_OK);

    // Missing or not a picture: the caller's places stay as they were.
    w = -7;
    // Values that no successful call on this picture would give, so a write on the failing paths
    // shows.
    pal[3] = RGB{9, 9, 9};
    EXPECT_EQ(pcxgetinfo(path("none.pic").c_str(), &w, &h, &colours, pal), PCX_NOFILE);
    write("junk.pic", Bytes(300, 0x41));
    EXPECT_EQ(pcxgetinfo(path("junk.pic").c_str(), &w, &h, &colours, pal), PCX_BADFORMAT);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(pal[3].r, 9);
}

TEST_F(PcxFile, PutDrawsAtThePlaceAndClips)
{
    write("pic.pic", picture(100, 50));
    ASSERT_EQ(pcxput(SET, 40, 150, path("pic.pic").c_str()), PCX_OK);
    EXPECT_EQ(px(40, 150), 0);
    // The picture's last pixel, (99, 49), lands at 40 + 99 and 150 + 49; its value is 99 + 98 =
    // 197.
    EXPECT_EQ(px(139, 199), static_cast<uint8_t>(99 + 98));
    EXPECT_EQ(px(140, 150), 0);
    EXPECT_EQ(px(39, 150), 0);

    gfx::reset();
    ASSERT_EQ(pcxput(SET, 600, -10, path("pic.pic").c_str()), PCX_OK);
    EXPECT_EQ(px(600, 0), 20); // row 10 of the picture
    // From x = 600 only 40 columns fit, so the last one shown is picture column 39. Screen row 39
    // is picture row 49, giving 39 + 98 = 137.
    EXPECT_EQ(px(639, 39), static_cast<uint8_t>(39 + 98));

    drwfillbox(SET, 0x80, 0, 0, 639, 479);
    ASSERT_EQ(pcxput(OR_MODE, 0, 0, path("pic.pic").c_str()), PCX_OK);
    EXPECT_EQ(px(3, 0), 0x83);
}

TEST_F(PcxFile, MissingShortOrCorruptFilesDrawOnlyWhatIsValid)
{
    // A background other than 0 tells pixels left alone from pixels drawn as black.
    drwfillbox(SET, 0xEE, 0, 0, 639, 479);
    const uint64_t v = gfx::screen().version;
    EXPECT_EQ(pcxput(SET, 0, 0, path("none.pic").c_str()), PCX_NOFILE);
    write("empty.pic", {});
    EXPECT_EQ(pcxput(SET, 0, 0, path("empty.pic").c_str()), PCX_BADFORMAT);
    Bytes bad = picture(10, 10);
    bad[3] = 1; // 1 bit per pixel
    write("bad.pic", bad);
    EXPECT_EQ(pcxput(SET, 0, 0, path("bad.pic").c_str()), PCX_BADFORMAT);
    EXPECT_EQ(gfx::screen().version, v);
    EXPECT_EQ(px(0, 0), 0xEE);

    // Cut in the middle of row 20 of a 640 x 480 picture: rows 0 to 19 and
    // the start of row 20 drawn, the rest of the screen left alone.
    Bytes full = picture(640, 480);
    // Binary search on the file length: hi stays at a length that holds enough pixels, and lo
    // moves past each length that does not. Neighbouring pixels differ, so there are no runs and
    // the shortest cut holds exactly 20 * 640 + 100 = 12,900 pixels. That is why (99, 20) is drawn
    // below and (100, 20) is not.
    size_t lo = 129, hi = full.size(); // the shortest cut holding 20 * 640 + 100 pixels
    gfx::PcxImage img;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        ASSERT_TRUE(gfx::pcx_info(full.data(), mid, img));
        if (img.valid_pixels >= 20 * 640 + 100)
            hi = mid;
        else
            lo = mid + 1;
    }
    const Bytes cut(full.begin(), full.begin() + static_cast<long>(lo));
    write("cut.pic", cut);
    // The result reports the damage even though the valid pixels were drawn, so a failure code
    // does not mean an unchanged screen.
    EXPECT_EQ(pcxput(SET, 0, 0, path("cut.pic").c_str()), PCX_BADFORMAT);
    EXPECT_EQ(px(639, 19), static_cast<uint8_t>(639 + 38));
    EXPECT_EQ(px(99, 20), static_cast<uint8_t>(99 + 40));
    EXPECT_EQ(px(100, 20), 0xEE);
    EXPECT_EQ(px(0, 21), 0xEE);
    EXPECT_EQ(px(639, 479), 0xEE);
}

TEST_F(PcxFile, MakeThenPutGivesTheScreenBack)
{
    ASSERT_EQ(res640(), 1);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) px(x, y) = static_cast<uint8_t>((x / 7) ^ (y * 3));
    PaletteData pal;
    for (int i = 0; i < 256; ++i) pal[i] = RGB{static_cast<uint8_t>(i % 64), static_cast<uint8_t>(63 - i % 64), 21};
    palset(pal, 0, 255);

    ASSERT_EQ(pcxmake(0, 0, 639, 479, path("temp.swp").c_str()), PCX_OK);
    Bytes before(&gfx::screen().pixels[0][0], &gfx::screen().pixels[0][0] + 640 * 480);
    // Wiped first, so that the match below can only come from the file.
    drwfillbox(SET, 0, 0, 0, 639, 479);
    ASSERT_EQ(pcxput(SET, 0, 0, path("temp.swp").c_str()), PCX_OK);
    EXPECT_EQ(Bytes(&gfx::screen().pixels[0][0], &gfx::screen().pixels[0][0] + 640 * 480), before);

    // The palette is stored in 8 bits (63 is 255); divided by 4 as the
    // programs do, it is the 6-bit palette again.
    PaletteData back{};
    ASSERT_EQ(pcxgetinfo(path("temp.swp").c_str(), nullptr, nullptr, nullptr, back), PCX_OK);
    EXPECT_EQ(back[63].r, 255);
    for (int i = 0; i < 256; ++i) {
        // For example, 63 is stored as 255, and 255 / 4 gives 63 again; 21 comes back from any
        // stored value from 84 to 87.
        ASSERT_EQ(back[i].r / 4, pal[i].r) << i;
        ASSERT_EQ(back[i].g >> 2, pal[i].g) << i;
        ASSERT_EQ(back[i].b / 4, 21) << i;
    }
}

TEST_F(PcxFile, MakeOfAnOddRectangle)
{
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) px(x, y) = static_cast<uint8_t>(x + y);
    // Corners in either order, both included, clipped to the screen.
    ASSERT_EQ(pcxmake(12, 419, 0, 0, path("a.pic").c_str()), PCX_OK);
    int w = 0, h = 0;
    pcxgetinfo(path("a.pic").c_str(), &w, &h, nullptr, nullptr);
    // Both corners count: 12 - 0 + 1 = 13 columns and 419 - 0 + 1 = 420 rows.
    EXPECT_EQ(w, 13);
    EXPECT_EQ(h, 420);
    ASSERT_EQ(pcxmake(630, 470, 700, 500, path("b.pic").c_str()), PCX_OK);
    const Bytes b = read("b.pic");
    gfx::PcxImage img;
    ASSERT_TRUE(gfx::pcx_decode(b.data(), b.size(), img));
    EXPECT_EQ(img.width, 10);
    EXPECT_EQ(img.height, 10);
    // Clipping leaves columns 630 to 639 and rows 470 to 479. Index 99 is the last of these 100
    // pixels, screen place (639, 479), with value 1118 mod 256 = 94.
    EXPECT_EQ(img.pixels[99], static_cast<uint8_t>(639 + 479));

    EXPECT_EQ(pcxmake(0, 0, 9, 9, path("no/such/dir.pic").c_str()), PCX_WRITEFAIL);
    // This rectangle lies wholly left of the screen, so clipping leaves nothing to save and no
    // file may appear.
    EXPECT_EQ(pcxmake(-20, 0, -10, 9, path("off.pic").c_str()), PCX_WRITEFAIL);
    EXPECT_FALSE(fs::exists(path("off.pic")));
}

TEST_F(PcxFile, FailedWriteKeepsThePreviousPicture)
{
    ASSERT_EQ(pcxmake(0, 0, 9, 9, path("keep.pic").c_str()), PCX_OK);
    const Bytes before = read("keep.pic");
    // Armed only after the first picture is saved, so the failure hits the second pcxmake. That
    // one saves a larger rectangle, 20 x 20 instead of 10 x 10, so a replaced or half-written file
    // would differ from the bytes kept in before.
    dos::fail_next_writes(1); // the disk fills up while it is written
    EXPECT_EQ(pcxmake(0, 0, 19, 19, path("keep.pic").c_str()), PCX_WRITEFAIL);
    EXPECT_EQ(read("keep.pic"), before);
}

} // namespace
