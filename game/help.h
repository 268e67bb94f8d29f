// The help screen, the sound and music switches and the background patterns.
#pragma once
#include <cstdint>
namespace qlx {
extern int16_t patternrotation;
void helpscreen();
void switchsound();
void switchmusic();
void changepattern();
} // namespace qlx
