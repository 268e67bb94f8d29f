// Video set-up, the letter images and the play screen.
#pragma once
namespace qlx {
void setupvideo();
void loadletters();
void draw_screen();
}
