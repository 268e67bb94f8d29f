// The game's sound set-up, its effects and its tune.
#pragma once
#include "platform/sound/sound.h"
#include <cstdint>
namespace qlx {
extern uint8_t* clicksound;
extern uint8_t* bombsound;
extern uint8_t* crushitsound;
extern uint8_t* crushedsound;
extern uint8_t* wheesound;
extern uint32_t soundlength[6]; // entries 0..4: the five effects above; 5 unused
extern midi* mid1;
void qlxmodsetup();
void setupcommonsounds();
void qlxwavplay2(const char* filename);
} // namespace qlx
