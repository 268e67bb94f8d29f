// The game's sound effects, synthesized, as RIFF WAVE PCM files.
#pragma once

#include "assets/gen/output.h"

namespace qgen {

constexpr int WAV_RATE = 22050;

// 16-bit mono PCM samples (-1..1, clipped) as a WAVE file.
std::vector<uint8_t> wave_file(const std::vector<float>& samples, int rate);

void make_sounds(const Output& out);

} // namespace qgen
