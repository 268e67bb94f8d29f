// The music: the game's tune as a Standard MIDI File and the launcher's
// three pieces as 4-channel ProTracker modules with synthesized samples.
#pragma once

#include "assets/gen/output.h"

namespace qgen {

std::vector<uint8_t> canon_midi();
void make_music(const Output& out); // m1.mus and the three modules

// The modules, one by one (mods.cpp).
std::vector<uint8_t> intro_mod();   // qlxmus.mus
std::vector<uint8_t> menu_mod();    // qlxmus2.mus
std::vector<uint8_t> fanfare_mod(); // qlxmus3.mus

} // namespace qgen
