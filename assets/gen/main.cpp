// qlxgen: writes every data file of the game into a folder, and the list of
// them (MANIFEST).
//   qlxgen DATA_DIR [PREVIEW_DIR [ICON_DIR]]
// With a preview folder it also writes PNG pictures of the artwork there,
// with an icon folder the desktop icons (ICON_DIR/hicolor/...); an empty
// PREVIEW_DIR writes no previews.
#include <cstdio>
#include <exception>

#include "assets/gen/icon.h"
#include "assets/gen/intro_art.h"
#include "assets/gen/music.h"
#include "assets/gen/output.h"
#include "assets/gen/play_art.h"
#include "assets/gen/sounds.h"
#include "assets/gen/tables.h"
#include "assets/gen/text.h"
#include "assets/gen/words.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: qlxgen DATA_DIR [PREVIEW_DIR [ICON_DIR]]\n");
        return 2;
    }
    try {
        const qgen::Output out(argv[1], argc >= 3 ? argv[2] : "", argc == 4 ? argv[3] : "");
        qgen::Fonts fonts;
        qgen::make_play_art(out, fonts);
        qgen::make_intro_art(out, fonts);
        qgen::make_icons(out, fonts);
        qgen::make_sounds(out);
        qgen::make_music(out);
        qgen::make_dictionary(out);
        qgen::make_tables(out);
        out.manifest();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qlxgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
