/*
 * Locates the samples inside a WAVE file's bytes, then resamples them to 16-bit stereo. Parsing
 * copies nothing: WaveData points into the caller's buffer, which must outlive the conversion. The
 * caller sizes the output with converted_frames, two int16_t per frame, before convert_wave fills
 * it.
 */
#include "platform/sound/wavefile.h"

#include <algorithm>
#include <cstring>

namespace sound::detail {

namespace {

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

} // namespace

bool parse_wave(const uint8_t* data, size_t size, WaveData& out)
{
    out = WaveData{};
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;

    const uint8_t* fmt = nullptr;
    size_t fmt_size = 0;
    const uint8_t* pcm = nullptr;
    size_t pcm_size = 0;
    size_t at = 12;
    while (at + 8 <= size) {
        const uint8_t* chunk = data + at;
        const size_t len = le32(chunk + 4);
        if (len > size - at - 8) return false; // cut short
        // The first chunk of each kind wins; later duplicates are skipped.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !fmt) {
            fmt = chunk + 8;
            fmt_size = len;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !pcm) {
            pcm = chunk + 8;
            pcm_size = len;
        }
        // Chunks are padded to an even length: 5 bytes of data advance by 14. A missing pad byte
        // at the file's end merely ends the loop.
        at += 8 + len + (len & 1);
    }
    if (!fmt || !pcm || fmt_size < 16) return false;

    uint16_t tag = le16(fmt);
    const unsigned channels = le16(fmt + 2);
    const uint32_t rate = le32(fmt + 4);
    const unsigned bits = le16(fmt + 14);
    if (tag == kFormatExtensible && fmt_size >= 40) tag = le16(fmt + 24); // the sub-format's first two bytes
    if (tag != kFormatPcm || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < 1000 ||
        rate > 192000)
        return false;

    out.rate = static_cast<int>(rate);
    out.channels = channels;
    out.bits = bits;
    out.samples = pcm;
    // Division drops a partial last frame: 10 bytes of 16-bit stereo give 2 frames.
    out.frames = pcm_size / (channels * bits / 8);
    return true;
}

size_t converted_frames(const WaveData& in, int rate)
{
    // An empty WaveData has rate 0, so this return also keeps the division below from seeing it.
    if (in.frames == 0 || in.rate == rate) return in.frames;
    // A sound with any frames keeps at least one, even when 1 frame at 44100 Hz goes to 22050.
    return std::max<size_t>(1, static_cast<size_t>(static_cast<uint64_t>(in.frames) * rate / in.rate));
}

void convert_wave(const WaveData& in, int rate, int16_t* out)
{
    const size_t bytes_per_frame = in.channels * in.bits / 8;
    // Frame f of the file as a stereo pair.
    auto frame = [&](size_t f, int16_t s[2]) {
        const uint8_t* src = in.samples + f * bytes_per_frame;
        // 8-bit samples are centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        for (unsigned c = 0; c < in.channels; ++c)
            s[c] = in.bits == 8 ? static_cast<int16_t>((src[c] - 128) * 256) : static_cast<int16_t>(le16(src + 2 * c));
        if (in.channels == 1) s[1] = s[0];
    };
    const size_t n_out = converted_frames(in, rate);
    if (in.rate == rate) {
        for (size_t f = 0; f < n_out; ++f) frame(f, out + 2 * f);
        return;
    }
    const double step = static_cast<double>(in.rate) / rate;
    for (size_t i = 0; i < n_out; ++i) {
        // From 22050 to 44100 Hz step is 0.5, so output frame 3 lies at 1.5, halfway between file
        // frames 1 and 2.
        const double pos = i * step;
        size_t a = static_cast<size_t>(pos);
        if (a >= in.frames) a = in.frames - 1;
        // The last frame has no successor and is blended with itself.
        const size_t b = a + 1 < in.frames ? a + 1 : a;
        const double t = pos - static_cast<double>(a);
        int16_t sa[2], sb[2];
        frame(a, sa);
        frame(b, sb);
        for (int c = 0; c < 2; ++c) {
            const double v = sa[c] * (1.0 - t) + sb[c] * t;
            // The cast truncates towards zero, so half is added away from zero first: -2.5 becomes
            // -3.
            out[2 * i + c] = static_cast<int16_t>(v < 0 ? v - 0.5 : v + 0.5);
        }
    }
}

} // namespace sound::detail
