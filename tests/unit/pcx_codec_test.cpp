// PCX decoding and encoding, without the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/pcx.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 128-byte header of an 8-bit one-plane RLE picture.
Bytes header(int w, int h, int bpl)
{
    Bytes b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    b[8] = static_cast<uint8_t>((w - 1) & 0xFF);
    b[9] = static_cast<uint8_t>((w - 1) >> 8);
    b[10] = static_cast<uint8_t>((h - 1) & 0xFF);
    b[11] = static_cast<uint8_t>((h - 1) >> 8);
    b[65] = 1;
    b[66] = static_cast<uint8_t>(bpl & 0xFF);
    b[67] = static_cast<uint8_t>(bpl >> 8);
    return b;
}

void append_palette(Bytes& b)
{
    b.push_back(0x0C);
    for (int i = 0; i < 256; ++i) {
        b.push_back(static_cast<uint8_t>(i));
        b.push_back(static_cast<uint8_t>(255 - i));
        b.push_back(static_cast<uint8_t>(i / 2));
    }
}

// Decodes from a heap buffer of exactly the data's size, so that a read past
// its end is caught by the address sanitizer.
bool decode(const Bytes& data, gfx::PcxImage& img)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[data.size()]);
    std::memcpy(exact.get(), data.data(), data.size());
    return gfx::pcx_decode(exact.get(), data.size(), img);
}

TEST(PcxCodec, HandMadeFixture)
{
    // 3 x 2, scan lines of 4 bytes (one pad byte each):
    //   row 0: C2 05 = 05 05, C1 C8 = C8 (a literal of C0h and above), 00 pad
    //   row 1: 09 literal, C3 0A = 0A 0A and the pad
    Bytes f = header(3, 2, 4);
    for (uint8_t b : {0xC2, 0x05, 0xC1, 0xC8, 0x00, 0x09, 0xC3, 0x0A}) f.push_back(b);
    append_palette(f);

    gfx::PcxImage img;
    ASSERT_TRUE(decode(f, img));
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(img.pixels, (Bytes{0x05, 0x05, 0xC8, 0x09, 0x0A, 0x0A}));
    EXPECT_TRUE(img.complete);
    EXPECT_EQ(img.valid_pixels, 6u);
    ASSERT_TRUE(img.has_palette);
    EXPECT_EQ(img.palette[200].r, 200);
    EXPECT_EQ(img.palette[200].g, 55);
    EXPECT_EQ(img.palette[200].b, 100);

    gfx::PcxImage info;
    ASSERT_TRUE(gfx::pcx_info(f.data(), f.size(), info));
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    EXPECT_TRUE(info.pixels.empty());
    EXPECT_TRUE(info.has_palette);
    EXPECT_EQ(std::memcmp(info.palette, img.palette, sizeof img.palette), 0);
}

TEST(PcxCodec, RunsOf63AndRunsAcrossScanLines)
{
    // 70 x 2: FF 11 is a run of 63; C9 22, a run of 9, ends line 0 and goes
    // on into line 1, as some writers do.
    Bytes f = header(70, 2, 70);
    for (uint8_t b : {0xFF, 0x11, 0xC9, 0x22, 0xFF, 0x22, 0xC4, 0x22, 0xC1, 0xFF}) f.push_back(b);
    gfx::PcxImage img;
    ASSERT_TRUE(decode(f, img));
    ASSERT_EQ(img.pixels.size(), 140u);
    for (int x = 0; x < 139; ++x) EXPECT_EQ(img.pixels[static_cast<size_t>(x)], x < 63 ? 0x11 : 0x22) << x;
    EXPECT_EQ(img.pixels[139], 0xFF);
    EXPECT_TRUE(img.complete);
    EXPECT_FALSE(img.has_palette); // no 0x0C palette: black
    EXPECT_EQ(img.palette[5].r, 0);
}

TEST(PcxCodec, RoundTripOfOddSizes)
{
    for (auto [w, h] : {std::pair{1, 1}, {7, 5}, {641, 3}, {64, 64}, {200, 1}}) {
        Bytes px(static_cast<size_t>(w * h));
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = static_cast<uint8_t>(i % 97 < 70 ? 0xC0 + (i / 70) % 64 : i * 7); // long runs and C0h+ bytes
        RGB pal[256];
        for (int i = 0; i < 256; ++i) pal[i] = RGB{static_cast<uint8_t>(i), 3, static_cast<uint8_t>(255 - i)};

        const Bytes file = gfx::pcx_encode(px.data(), w, h, pal);
        gfx::PcxImage img;
        ASSERT_TRUE(decode(file, img)) << w << "x" << h;
        EXPECT_EQ(img.width, w);
        EXPECT_EQ(img.height, h);
        EXPECT_EQ(img.pixels, px) << w << "x" << h;
        EXPECT_TRUE(img.has_palette);
        EXPECT_EQ(std::memcmp(img.palette, pal, sizeof pal), 0);
        // Header fields that other readers rely on.
        EXPECT_EQ(file[1], 5);
        EXPECT_EQ(file[66] | (file[67] << 8), w + (w & 1));
        EXPECT_EQ(file[file.size() - 769], 0x0C);
    }
}

TEST(PcxCodec, TruncatedFileDecodesWhatItHolds)
{
    Bytes px(50 * 20);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 13 + i / 50);
    const Bytes full = gfx::pcx_encode(px.data(), 50, 20, nullptr);
    const size_t pixel_bytes = full.size() - 128 - 769;

    for (size_t keep : {size_t{0}, size_t{1}, pixel_bytes / 3, pixel_bytes - 1}) {
        Bytes cut(full.begin(), full.begin() + static_cast<long>(128 + keep));
        gfx::PcxImage img;
        ASSERT_TRUE(decode(cut, img)) << keep;
        EXPECT_FALSE(img.complete);
        EXPECT_FALSE(img.has_palette);
        ASSERT_EQ(img.pixels.size(), px.size());
        EXPECT_LT(img.valid_pixels, px.size());
        for (size_t i = 0; i < px.size(); ++i)
            ASSERT_EQ(img.pixels[i], i < img.valid_pixels ? px[i] : 0) << keep << " " << i;
    }

    // A cut just after a run's count byte: the count is ignored.
    Bytes f = header(4, 1, 4);
    f.push_back(0xC4);
    gfx::PcxImage img;
    ASSERT_TRUE(decode(f, img));
    EXPECT_EQ(img.valid_pixels, 0u);
}

TEST(PcxCodec, PixelBytesAreNotTakenForAPalette)
{
    // 40 x 40 of literal bytes 01 0C 01 0C ...: cut files and a file without
    // a palette where a 0Ch pixel byte lands where the palette marker would be.
    Bytes px(1600, 0x0C);
    for (size_t i = 0; i < px.size(); i += 2) px[i] = 0x01;
    const Bytes full = gfx::pcx_encode(px.data(), 40, 40, nullptr);

    Bytes cut = full;
    cut.resize(128 + 1200);
    while (cut[cut.size() - 769] != 0x0C) cut.pop_back();
    Bytes no_palette = full;
    no_palette.resize(full.size() - 769);
    ASSERT_EQ(no_palette[no_palette.size() - 769], 0x0C);

    for (const Bytes* f : {&cut, &no_palette}) {
        gfx::PcxImage img;
        ASSERT_TRUE(decode(*f, img));
        EXPECT_FALSE(img.has_palette);
        EXPECT_EQ(img.palette[1].r, 0);
    }
}

TEST(PcxCodec, RejectsWhatIsNoEightBitPicture)
{
    const Bytes good = gfx::pcx_encode(Bytes(4, 1).data(), 2, 2, nullptr);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    for (const Case& c :
         {Case{"manufacturer", 0, 0x0B}, Case{"encoding", 2, 0}, Case{"bits per pixel", 3, 4}, Case{"planes", 65, 3},
          Case{"xmax below xmin", 4, 9}, Case{"ymax below ymin", 6, 9}, Case{"bytes per line below width", 66, 1}}) {
        Bytes bad = good;
        bad[c.at] = c.value;
        gfx::PcxImage img;
        EXPECT_FALSE(decode(bad, img)) << c.what;
        EXPECT_FALSE(gfx::pcx_info(bad.data(), bad.size(), img)) << c.what;
    }
    gfx::PcxImage img;
    EXPECT_FALSE(decode(Bytes(good.begin(), good.begin() + 127), img)); // shorter than a header
    EXPECT_FALSE(decode(header(65535, 65535, 65535), img));             // absurd size
    EXPECT_FALSE(gfx::pcx_decode(nullptr, 0, img));
}

TEST(PcxCodec, MakeBlockLayout)
{
    Bytes px(40 * 40, 9);
    const Bytes b = gfx::make_block(px.data(), 40, 40);
    ASSERT_EQ(b.size(), 1604u);
    EXPECT_EQ((Bytes{b[0], b[1], b[2], b[3]}), (Bytes{39, 0, 39, 0}));
    EXPECT_EQ(b[4], 9);
    const Bytes wide = gfx::make_block(Bytes(640 * 101).data(), 640, 101);
    EXPECT_EQ(wide.size(), 64644u);
    EXPECT_EQ((Bytes{wide[0], wide[1], wide[2], wide[3]}), (Bytes{0x7F, 0x02, 100, 0}));
}

} // namespace
