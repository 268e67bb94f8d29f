/*
 * Turns a Module in memory into the bytes of a module file: title, 31 sample headers, order table,
 * tag, pattern cells and last the raw sample data. Lengths are stored as big-endian counts of
 * 16-bit words, so write() insists on even sample data, which pcm8() provides. Input that breaks a
 * checked limit throws, and no partial result is returned.
 */
#include "assets/gen/modfile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qgen::mod {

namespace {

// Three octaves of twelve notes; a smaller period sounds higher, and each octave halves it: 856,
// 428, 214. Index 12 is the 428 behind RATE_C2.
const uint16_t PERIODS[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
                              302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

void put_name(std::vector<uint8_t>& out, const std::string& s, size_t n)
{
    for (size_t i = 0; i < n; ++i) out.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}

void put16be(std::vector<uint8_t>& out, size_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v & 0xFF));
}

} // namespace

std::vector<int8_t> pcm8(const std::vector<float>& s)
{
    std::vector<int8_t> d;
    d.reserve(s.size() + 1);
    // Full scale is 127, so -1.0 gives -127; 1.2 would give 152 and is clipped to 127.
    for (float v : s) d.push_back(int8_t(std::clamp(int(std::lround(v * 127.0f)), -128, 127)));
    if (d.size() % 2) d.push_back(0);
    return d;
}

std::vector<uint8_t> write(const Module& m)
{
    if (m.samples.size() > 31 || m.order.empty() || m.order.size() > 128)
        throw std::runtime_error("module out of bounds: " + m.title);
    std::vector<uint8_t> out;
    put_name(out, m.title, 20);
    for (size_t i = 0; i < 31; ++i) {
        if (i < m.samples.size()) {
            const Sample& s = m.samples[i];
            // 131070 bytes are 65535 words, the most a 16-bit length can hold.
            if (s.data.size() % 2 || s.data.size() > 131070) throw std::runtime_error("bad sample length: " + s.name);
            put_name(out, s.name, 22);
            put16be(out, s.data.size() / 2);
            out.push_back(0); // finetune
            out.push_back(uint8_t(std::clamp(s.volume, 0, 64)));
            // A loop of one word at 0 means no loop, so a real one needs at least two words.
            if (s.loop_len >= 4) {
                put16be(out, s.loop_start / 2);
                put16be(out, s.loop_len / 2);
            } else {
                put16be(out, 0);
                put16be(out, 1);
            }
        } else {
            // Empty slots still take their full 30 bytes, as the fields after them sit at fixed
            // offsets.
            put_name(out, "", 22);
            put16be(out, 0);
            out.push_back(0);
            out.push_back(0);
            put16be(out, 0);
            put16be(out, 1);
        }
    }
    out.push_back(uint8_t(m.order.size()));
    out.push_back(127);
    int max_pat = 0;
    for (size_t i = 0; i < 128; ++i) {
        const int p = i < m.order.size() ? m.order[i] : 0;
        max_pat = std::max(max_pat, p);
        out.push_back(uint8_t(p));
    }
    if (size_t(max_pat) >= m.patterns.size()) throw std::runtime_error("order names a missing pattern: " + m.title);
    out.insert(out.end(), {'M', '.', 'K', '.'});
    for (const Pattern& p : m.patterns)
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 4; ++c) {
                const Cell& e = p.cell[r][c];
                // Period 0 means no new note. A note above 35 also gets 0 here, so the table is
                // not overrun before the throw.
                const unsigned period = e.note >= 0 && e.note < 36 ? PERIODS[e.note] : 0;
                if (e.note >= 36) throw std::runtime_error("note out of range in " + m.title);
                // The sample number is split over two bytes: sample 0x12, period 0x1AC, effect 0xC
                // and param 0x20 give 11 AC 2C 20 in hex.
                out.push_back(uint8_t((e.sample & 0xF0) | ((period >> 8) & 0x0F)));
                out.push_back(uint8_t(period & 0xFF));
                out.push_back(uint8_t(((e.sample & 0x0F) << 4) | (e.effect & 0x0F)));
                out.push_back(uint8_t(e.param & 0xFF));
            }
    for (const Sample& s : m.samples)
        for (int8_t v : s.data) out.push_back(uint8_t(v));
    return out;
}

} // namespace qgen::mod
