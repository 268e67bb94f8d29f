// RIFF WAVE reading and the conversion of its samples to the output format.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sound::detail {

// Where a WAVE's samples are and how they are laid out; they stay in the
// file's bytes until converted.
struct WaveData {
    int rate = 0;
    unsigned channels = 0; // 1 or 2
    unsigned bits = 0;     // 8 (unsigned) or 16 (signed)
    const uint8_t* samples = nullptr;
    size_t frames = 0; // whole frames only
};

// Finds the samples of a PCM RIFF WAVE (8-bit unsigned or 16-bit signed,
// mono or stereo). False for anything else, including a file cut short.
bool parse_wave(const uint8_t* data, size_t size, WaveData& out);

// How many frames the sound lasts at rate.
size_t converted_frames(const WaveData& in, int rate);

// Writes the sound at rate as interleaved stereo 16-bit frames, in one pass
// (linear interpolation between the file's frames): converted_frames(in,
// rate) of them, nothing more is allocated.
void convert_wave(const WaveData& in, int rate, int16_t* out);

} // namespace sound::detail
