// The credits screen: one screen of centred, coloured lines on the text
// console, left standing when the program ends.
#include "credits/qlxcred.h"

#include <cstring>

#include "platform/dos/dos.h"
#include "platform/runtime.h"

namespace qlx {

namespace {

const char* const SIGN_OFF = "See you next time - keep those letters falling!";

} // namespace

// The background comes before the foreground: 1, 14 gives yellow text on blue.
void centertext(int16_t bcolor, int16_t fcolor, const char* textstring)
{
    int n = static_cast<int>(std::strlen(textstring));
    // Half the width less half the length: the six letters of "Author" give 40 - 3 = 37 spaces.
    // From 80 characters on, p is zero or negative and no padding is printed.
    int p = 40 - n / 2;
    // The padding goes out before the colours are set, so the coloured bar covers the text alone.
    for (int i = 0; i < p; ++i) dos::cprintf("%c", ' ');
    dos::textcolor(fcolor);
    dos::textbackground(bcolor);
    dos::cprintf("%s\r\n", textstring);
    // Back to light grey on black, or the next line's padding would take on this line's
    // background.
    dos::textcolor(7);
    dos::textbackground(0);
}

int qlxcred_main(int, char**)
{
    plat::keep_text_screen(); // the run ends on this screen
    dos::clrscr();
    centertext(7, 1, "Quillax Credits, Etc.");
    dos::cprintf("\r\n\r\n");

    centertext(1, 14, "Author");
    centertext(0, 15, "Konrad Orv");
    dos::cprintf("\r\n");
    centertext(1, 14, "Original Introductory Music");
    centertext(0, 15, "Konrad Orv");
    dos::cprintf("\r\n");
    centertext(1, 14, "Canon in D Minor (play music)");
    centertext(0, 15, "Aurelio Fenwick");
    dos::cprintf("\r\n");
    centertext(1, 14, "Special Thanks To");
    centertext(0, 15, "Mirela Orv");
    centertext(0, 15, "Ilse Marwood");
    dos::cprintf("\r\n");

    centertext(1, 13, "THANKS FOR PLAYING QUILLAX!");
    dos::cprintf("\r\n");

    dos::textcolor(7);
    dos::textbackground(0);
    for (int i = 0; i < 3; ++i) dos::cprintf("%s\r\n", "");
    dos::cprintf("\r\n");

    centertext(7, 10, SIGN_OFF);
    dos::normvideo();
    return 0;
}

} // namespace qlx
