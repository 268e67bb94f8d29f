// RIFF WAVE reading and the conversion of its samples to the output format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound::detail {

// Interleaved stereo 16-bit frames at a rate.
struct Pcm {
    int rate = 0;
    std::vector<int16_t> samples;
    size_t frames() const { return samples.size() / 2; }
};

// Reads a PCM RIFF WAVE (8-bit unsigned or 16-bit signed, mono or stereo)
// into out. False for anything else, including a file cut short.
bool parse_wave(const uint8_t* data, size_t size, Pcm& out);

// The same sound at another rate (linear interpolation).
Pcm resample(const Pcm& in, int rate);

} // namespace sound::detail
