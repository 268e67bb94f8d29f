// Start-up helpers of the game program.
#pragma once
#include <cstdint>
namespace qlx {
void seed_rand();

// What the start-up has installed so far, so that a fatal exit can take it
// down again: the sound kit's output (after the sound set-up) and the game's
// keyboard driver (after SetGameKeys).
extern int16_t soundstarted;
extern int16_t gamekeysset;
// Before a fatal exit of the start-up (after its message is shown): removes
// the keyboard driver when it is installed and shuts the sound kit down when
// it was started. Every fatal exit of the game program calls it.
void shutdown_for_exit();
// A fatal error of the start-up: the message printed as it stands, the
// start-up taken down (shutdown_for_exit), exit code 1; the message stays
// in the window for the player to read (plat::keep_text_screen).
[[noreturn]] void fatal(const char* message);
} // namespace qlx
