// The one look of the game: midnight-blue gradients, brushed steel panels,
// gold lettering and ivory letter tiles.
#pragma once

#include <string>

#include "assets/gen/image.h"
#include "assets/gen/text.h"

namespace qgen::theme {

constexpr Col NIGHT_TOP = rgb(8, 10, 40);
constexpr Col NIGHT_BOTTOM = rgb(44, 12, 64);
constexpr Col STEEL_LIGHT = rgb(196, 204, 226);
constexpr Col STEEL = rgb(118, 126, 156);
constexpr Col STEEL_DARK = rgb(40, 42, 64);
constexpr Col GOLD_LIGHT = rgb(255, 236, 140);
constexpr Col GOLD = rgb(244, 184, 52);
constexpr Col GOLD_DARK = rgb(150, 80, 10);
constexpr Col INK = rgb(232, 232, 244); // light text on the dark panels
constexpr Col CYAN = rgb(110, 210, 255);
constexpr Col SHADOW = rgb(0, 0, 8);

// The night gradient over a whole canvas, with a soft glow at the top.
void night(Canvas& c);
// A raised steel panel with a bevel.
void panel(Canvas& c, int x0, int y0, int x1, int y1, int depth = 3);
// A sunken black well around a field (the rectangle given is the black).
void well(Canvas& c, int x0, int y0, int x1, int y1, int depth = 2);
// Chrome-and-fire logo text, for the game's name.
void logo(Canvas& c, Fonts& f, int px, const std::string& text, int x, int y, Align align = Align::Center);
// What logo() would paint, outline and shadow included, laid into `into`.
void logo_cover(Mask& into, Fonts& f, int px, const std::string& text, int x, int y, Align align = Align::Center);

} // namespace qgen::theme
