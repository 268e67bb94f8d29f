// The choice of the next letter and the look-alike flip.
#pragma once
#include <cstdint>
namespace qlx {

extern int16_t rotation;       // step of the five-step rotation, 1..5
extern char useword[5];        // the word drawn at step 1
extern int16_t letterused[26]; // how often each letter came up; > 1 = overused
extern int16_t totalused;      // cleared with the counters at start-up; read by no routine

uint8_t letter_handler();
uint8_t choose_letter();
uint8_t flipletter(uint8_t ch);
} // namespace qlx
