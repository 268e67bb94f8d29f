// Loading an effect: converted to the output's format in one pass, within
// a small multiple of what it becomes in memory, refused past 30 s, and
// sample for sample what the kit always made of it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "backend/headless/headless.h"
#include "platform/sound/sound.h"
#include "sound_fixtures.h"

using namespace soundtest;

// ---- What the heap holds at most ------------------------------------------------
// Every allocation of this test program is counted, so that a test can see
// the most the heap held while it loaded something. A sanitizer brings its
// own operator new: there the figures are not taken.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QLX_SANITIZER_ALLOCATOR
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QLX_SANITIZER_ALLOCATOR
#endif

namespace {
#ifdef QLX_SANITIZER_ALLOCATOR
// With a sanitizer's allocator the two counters below stay at zero, so load() reports a growth of
// 0 and the tests skip their memory limits.
constexpr bool kHeapCounted = false;
#else
constexpr bool kHeapCounted = true;
#endif
// Bytes asked for by live allocations, headers left out. Atomic because any thread of the program
// may allocate.
std::atomic<size_t> heap_now{0};
std::atomic<size_t> heap_peak{0};
} // namespace

#ifndef QLX_SANITIZER_ALLOCATOR
namespace {
// As large as the strictest ordinary alignment, so that the pointer handed out stays as well
// aligned as the one malloc returned.
constexpr size_t kHeader = alignof(std::max_align_t);

// Puts the requested size in a header in front of the block, which lets counted_free subtract the
// same number without being told it. Failure throws before either counter changes.
void* counted_alloc(size_t n)
{
    void* p = std::malloc(n + kHeader);
    if (!p) throw std::bad_alloc();
    *static_cast<size_t*>(p) = n;
    const size_t now = heap_now += n;
    size_t peak = heap_peak;
    // Raises the peak without a lock. A failed exchange reloads peak: with now 300 and peak 200,
    // if another thread stores 400 first, the loop sees 400 and stops instead of lowering it.
    while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {}
    return static_cast<char*>(p) + kHeader;
}
void counted_free(void* p) noexcept
{
    // Deleting null is legal and has no header to step back to.
    if (!p) return;
    char* block = static_cast<char*>(p) - kHeader;
    heap_now -= *reinterpret_cast<size_t*>(block);
    std::free(block);
}
} // namespace

// All these forms must be replaced together: a pointer from counted_alloc points past its header,
// so plain free() on it would be wrong. Memory taken directly with malloc is not counted.
void* operator new(size_t n) { return counted_alloc(n); }
void* operator new[](size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, size_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t) noexcept { counted_free(p); }
#endif

namespace {

class EffectLoad : public KitTest {
protected:
    // Loads content as an effect; the most the heap grew meanwhile.
    uint8_t* load(const std::string& content, uint32_t* length, size_t* heap_grew = nullptr)
    {
        // Written before the baseline is taken, so making the file does not count as growth. The
        // rising number gives each load a file of its own.
        const std::string path = put("fx" + std::to_string(++n) + ".dat", content);
        const size_t before = heap_now;
        // Starting the peak at the current level forgets earlier highs and keeps the subtraction
        // below from going under zero.
        heap_peak = before;
        uint8_t* w = LoadWave(path.c_str(), length);
        if (heap_grew) *heap_grew = heap_peak - before;
        return w;
    }
    int n = 0;
};

// Order-sensitive hash whose multiplication wraps at 64 bits. The recorded fingerprints depend on
// both constants, so changing either invalidates the whole table.
uint64_t fnv1a(const uint8_t* p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

} // namespace

TEST_F(EffectLoad, ALowRateEffectNeedsLittleMoreThanItsConvertedSize)
{
    // 25 s at 1000 Hz: 25 KB of file, 4.4 MB at 44100 Hz stereo.
    const std::string file = noise_wav(1000, 1, 8, 25000);
    uint32_t length = 0;
    size_t grew = 0;
    ASSERT_NE(load(file, &length, &grew), nullptr);
    // Four bytes a frame, two channels of 16 bits: 4,410,000 bytes.
    EXPECT_EQ(length, 25u * 44100 * 4);
    if (kHeapCounted) {
        // The limit is 4,410,000 + 4 * 25,044 + 65,536 = 4,575,712 bytes, so a second full-size
        // buffer, about 8.8 MB in all, would fail.
        EXPECT_LE(grew, length + 4 * file.size() + 65536) << "converted through a copy";
    }
}

TEST_F(EffectLoad, AHugeLowRateEffectIsRefusedWithoutConvertingIt)
{
    // 4 MB at 1000 Hz would be 70 minutes, 740 MB at 44100 Hz stereo.
    const std::string file = noise_wav(1000, 1, 8, 4u << 20);
    // Starts at 1 so that the 0 expected below must have been written by LoadWave.
    uint32_t length = 1;
    size_t grew = 0;
    EXPECT_EQ(load(file, &length, &grew), nullptr);
    EXPECT_EQ(length, 0u);
    if (kHeapCounted) {
        // About 16.8 MB, far under the 740 MB a conversion would take.
        EXPECT_LE(grew, 4 * file.size()) << "more than reading the file takes";
    }
}

TEST_F(EffectLoad, ThirtySecondsIsTheLongestEffect)
{
    // Pairs of exactly 30 s and just over. At 192000 Hz the excess is 5 frames because one output
    // frame spans about 4.35 file frames, so a single extra one would not fill another.
    struct Case {
        int rate, channels, bits;
        size_t frames; // of the file
        bool loads;
    } cases[] = {
        {44100, 1, 8, 30 * 44100, true},   {44100, 1, 8, 30 * 44100 + 1, false},
        {1000, 1, 8, 30000, true},         {1000, 1, 8, 30001, false},
        {22050, 2, 16, 30 * 22050, true},  {22050, 2, 16, 30 * 22050 + 1, false},
        {192000, 1, 8, 30 * 192000, true}, {192000, 1, 8, 30 * 192000 + 5, false},
    };
    for (const Case& c : cases) {
        uint32_t length = 0;
        uint8_t* w = load(noise_wav(c.rate, c.channels, c.bits, c.frames), &length);
        EXPECT_EQ(w != nullptr, c.loads) << c.rate << " Hz, " << c.frames << " frames";
        if (c.loads) {
            // The length is the same 5,292,000 bytes at each rate, since it depends on the
            // duration and the output format only.
            EXPECT_EQ(length, 30u * 44100 * 4) << c.rate << " Hz";
        }
        sound::shutdown(); // frees what was loaded
    }
}

TEST_F(EffectLoad, EveryLayoutAndRateConvertsAsItAlwaysDid)
{
    // Fingerprints of the converted samples of a third of a second of
    // noise, taken from the converter this one replaced.
    struct Case {
        // Output rate expected. The 22050 rows must stay last, because nothing in the loop sets
        // the rate back to 44100.
        int out, rate, channels, bits;
        // Bytes, from whole output frames rounded down: 8000 Hz gives 2673 file frames, 14734.9 at
        // 44100 Hz, so 14734 * 4 = 58936.
        uint32_t length;
        uint64_t hash;
    } cases[] = {
        {44100, 1000, 1, 8, 59976, 0x5e5ca90842a40cbbull},  {44100, 1000, 1, 16, 59976, 0xaa0992cde168ba87ull},
        {44100, 1000, 2, 8, 59976, 0x3b0c16551359a2feull},  {44100, 1000, 2, 16, 59976, 0x598d750e2b6844b7ull},
        {44100, 8000, 1, 8, 58936, 0x6d05192059bf7f5full},  {44100, 8000, 1, 16, 58936, 0x88d065897054990bull},
        {44100, 8000, 2, 8, 58936, 0xae4f476fd25ea177ull},  {44100, 8000, 2, 16, 58936, 0x1638defc9c1f5f47ull},
        {44100, 11025, 1, 8, 58912, 0xdfe70354d1cb7983ull}, {44100, 11025, 1, 16, 58912, 0x7ad5f9550d75c7c7ull},
        {44100, 11025, 2, 8, 58912, 0x21e9a0b93cdf918full}, {44100, 11025, 2, 16, 58912, 0xd39705d08f84cda9ull},
        {44100, 22050, 1, 8, 58856, 0x60b019020d1e398bull}, {44100, 22050, 1, 16, 58856, 0x41725fa196f451dfull},
        {44100, 22050, 2, 8, 58856, 0x11ba47ae7865f5e0ull}, {44100, 22050, 2, 16, 58856, 0xd126a209334e6b13ull},
        {44100, 44100, 1, 8, 58828, 0x0990a224033d2463ull}, {44100, 44100, 1, 16, 58828, 0xae9abf67684f4463ull},
        {44100, 44100, 2, 8, 58828, 0xf599f8a1e0af38abull}, {44100, 44100, 2, 16, 58828, 0x08d35a6b96627ecfull},
        {44100, 48000, 1, 8, 58824, 0xcc206e872124d033ull}, {44100, 48000, 1, 16, 58824, 0x3c09e0976e34f8ebull},
        {44100, 48000, 2, 8, 58824, 0xa9f5dee8e59b090aull}, {44100, 48000, 2, 16, 58824, 0x6dd8fdd424c882f0ull},
        {22050, 1000, 1, 8, 29988, 0xc1ff212fdde624efull},  {22050, 1000, 1, 16, 29988, 0x9de491d574d13ba3ull},
        {22050, 1000, 2, 8, 29988, 0xa1f9cfec31591893ull},  {22050, 1000, 2, 16, 29988, 0x74eac911b2ea46f7ull},
        {22050, 8000, 1, 8, 29468, 0x07b897c77c24f4efull},  {22050, 8000, 1, 16, 29468, 0x5bba7901bc53e61bull},
        {22050, 8000, 2, 8, 29468, 0xee87b491f15d274dull},  {22050, 8000, 2, 16, 29468, 0x2473c6050767d0fbull},
        {22050, 11025, 1, 8, 29456, 0x512543e06d30baebull}, {22050, 11025, 1, 16, 29456, 0x9b5c44657f0e31afull},
        {22050, 11025, 2, 8, 29456, 0x98ee3a36711eb6e2ull}, {22050, 11025, 2, 16, 29456, 0x4a479f754959d2a7ull},
        {22050, 22050, 1, 8, 29428, 0x485c4c5f53c89a6bull}, {22050, 22050, 1, 16, 29428, 0x6c21276dd2626bc3ull},
        {22050, 22050, 2, 8, 29428, 0x5d6f71d19f5ea036ull}, {22050, 22050, 2, 16, 29428, 0x83ccf53d324ba14aull},
        {22050, 44100, 1, 8, 29412, 0xf2b459938938b88bull}, {22050, 44100, 1, 16, 29412, 0x826ff96ba70750e3ull},
        {22050, 44100, 2, 8, 29412, 0x8a649ac8b4cb05ecull}, {22050, 44100, 2, 16, 29412, 0x21430a5241bae8dcull},
        {22050, 48000, 1, 8, 29412, 0x98303929f8cefad7ull}, {22050, 48000, 1, 16, 29412, 0x758433635334587bull},
        {22050, 48000, 2, 8, 29412, 0xad908db825767147ull}, {22050, 48000, 2, 16, 29412, 0x1d9c2581f5e66d3full},
    };
    for (const Case& c : cases) {
        if (c.out == 22050) SetSampleRate(22000); // the output's rate, with no output open
        uint32_t length = 0;
        // The seed comes from the layout, 1000 + 1 + 8 = 1009 for the first row, so changing it or
        // the frame count changes the hashes.
        uint8_t* w = load(noise_wav(c.rate, c.channels, c.bits, c.rate / 3 + 7, c.rate + c.channels + c.bits), &length);
        // Must stop the test here, as the hash below reads through w.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(length, c.length) << c.rate << " Hz to " << c.out;
        EXPECT_EQ(fnv1a(w, length), c.hash)
            << c.rate << " Hz, " << c.channels << " ch, " << c.bits << " bits to " << c.out;
    }
}
