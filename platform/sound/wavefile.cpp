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

bool parse_wave(const uint8_t* data, size_t size, Pcm& out)
{
    out = Pcm{};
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
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !fmt) {
            fmt = chunk + 8;
            fmt_size = len;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !pcm) {
            pcm = chunk + 8;
            pcm_size = len;
        }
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

    const size_t bytes_per_frame = channels * bits / 8;
    const size_t frames = pcm_size / bytes_per_frame;
    out.rate = static_cast<int>(rate);
    out.samples.resize(frames * 2);
    int16_t* dst = out.samples.data();
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* src = pcm + f * bytes_per_frame;
        int16_t s[2];
        for (unsigned c = 0; c < channels; ++c)
            s[c] = bits == 8 ? static_cast<int16_t>((src[c] - 128) * 256) : static_cast<int16_t>(le16(src + 2 * c));
        dst[2 * f] = s[0];
        dst[2 * f + 1] = channels == 2 ? s[1] : s[0];
    }
    return true;
}

Pcm resample(const Pcm& in, int rate)
{
    if (in.rate == rate || in.frames() == 0) {
        Pcm same = in;
        same.rate = rate;
        return same;
    }
    const size_t n_in = in.frames();
    const size_t n_out = std::max<size_t>(1, static_cast<size_t>(static_cast<uint64_t>(n_in) * rate / in.rate));
    Pcm out;
    out.rate = rate;
    out.samples.resize(n_out * 2);
    const double step = static_cast<double>(in.rate) / rate;
    for (size_t i = 0; i < n_out; ++i) {
        const double pos = i * step;
        size_t a = static_cast<size_t>(pos);
        if (a >= n_in) a = n_in - 1;
        const size_t b = a + 1 < n_in ? a + 1 : a;
        const double t = pos - static_cast<double>(a);
        for (int c = 0; c < 2; ++c) {
            const double v = in.samples[2 * a + c] * (1.0 - t) + in.samples[2 * b + c] * t;
            out.samples[2 * i + c] = static_cast<int16_t>(v < 0 ? v - 0.5 : v + 0.5);
        }
    }
    return out;
}

} // namespace sound::detail
