// 4-channel "M.K." ProTracker modules: samples, patterns and the writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qgen::mod {

// Rates at which the Amiga plays a sample at C-2 (period 428) and C-3.
constexpr double RATE_C2 = 7093789.2 / (428.0 * 2.0);
constexpr double RATE_C3 = RATE_C2 * 2.0;

struct Sample {
    std::string name;
    std::vector<int8_t> data; // even length
    int volume = 64;          // 0..64
    size_t loop_start = 0;    // in bytes, even
    size_t loop_len = 0;      // in bytes, even; 0 = no loop
};

struct Cell {
    int note = -1;  // 0..35 (C-1 .. B-3), -1 none
    int sample = 0; // 1..31, 0 none
    int effect = 0, param = 0;
};

struct Pattern {
    Cell cell[64][4];
};

struct Module {
    std::string title;
    std::vector<Sample> samples; // up to 31
    std::vector<Pattern> patterns;
    std::vector<int> order;
};

std::vector<uint8_t> write(const Module& m);

// Sample data from floats (-1..1), clipped, made even in length.
std::vector<int8_t> pcm8(const std::vector<float>& s);

} // namespace qgen::mod
