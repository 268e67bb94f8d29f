// The keyboard controller as the backends drive it: every key event becomes
// its set-1 bytes, each left at port 60h for the interrupt 9 service.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/backend.h"

namespace dos::hw {

// A key press, auto-repeat or release from the machine's keyboard. The
// event's ascii / extended say what the console gets for it (the player's
// layout); when both are 0, the BIOS service falls back to a US keyboard.
void key_event(const plat::KeyEvent& ev);
// One byte from the keyboard: stored at port 60h, then interrupt 9 runs.
void key_byte(uint8_t byte);

// The BIOS type-ahead buffer (the console's pending keys). push returns
// false when it is full; pop gives ascii and scan code.
bool typeahead_push(uint8_t ascii, uint8_t scan);
bool typeahead_pop(uint8_t* ascii, uint8_t* scan);
bool typeahead_empty();

// The BIOS keyboard service that interrupt 9 starts with.
void bios_keyboard_service();

// The console found no key waiting: a wait for a fresh key may start here.
// Every key held down now is held over: until it is released, its
// auto-repeat puts nothing into the type-ahead buffer, so a key that was
// already down when a wait began never ends that wait, while a new press of
// any key does (and its own auto-repeat types as usual). The keyboard
// hardware knows which keys are down from every make and break byte it
// sends, whichever interrupt 9 service is installed.
void hold_over_keys();

// Vectors, ports, type-ahead buffer and BIOS shift state as at power-on.
void reset();

} // namespace dos::hw
