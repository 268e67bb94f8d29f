// SDL key events as PC keys: character keys by the character they type in
// the player's layout, all other keys by their position.
#pragma once

#include <SDL.h>

#include "platform/backend.h"

namespace sdlb {

// The PC key and console key for an SDL key event; pckey 0 for a key the
// PC keyboard does not have.
plat::KeyEvent key_event_from_sdl(const SDL_KeyboardEvent& ev);

// What SDL's text input reported right after a key press: the character
// the press typed in the player's layout (its shifted characters included),
// which replaces the guess made from the key alone. Only for a press that
// types a character; a Ctrl combination keeps its control code, and a key
// of the number row pressed without Shift or AltGr its digit.
void apply_typed_text(plat::KeyEvent& k, const char* text, Uint16 mod);

// Parts of the above, for the tests.
int pckey_from_sdl(SDL_Scancode sc, SDL_Keycode sym);

} // namespace sdlb
