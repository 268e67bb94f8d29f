#!/usr/bin/env python3
"""The launcher in the real window, started without its introduction
("h"): the main menu; "2" opens the options, "6" and "7" move the marker
of the timed events, Esc writes quillax2.cfg and goes back; "3" saves the
menu screen as temp2.swp and ends with exit code 15. Started again, Esc
quits with exit code 3."""

import qlx_e2e as e

# Marker rows of the options menu: (field, value) -> y of its "o" at x 22.
MARKERS = {("sound", 0): 313, ("sound", 1): 329, ("music", 0): 362, ("music", 1): 377,
           ("events", 0): 410, ("events", 1): 425, ("events", 2): 440, ("events", 3): 455}


def marked(shot, pal):
    """The marked value of each field: the rows whose marker cell shows the
    marker's black background."""
    black = pal[0]
    found = {}
    for (field, value), y in MARKERS.items():
        if black in shot.colours(22, y, 8, 8):
            e.check(field not in found, f"two markers for {field}")
            found[field] = value
    return found


def run(bin_dir, data_dir, work):
    pl = e.Player(bin_dir, data_dir, work, "launcher")
    saved_before = pl.read("quillax.cfg")
    e.check(saved_before.split() == [b"0", b"0", b"1"], f"unexpected shipped quillax.cfg {saved_before!r}")
    menu = e.Picture(pl.data("main.pic"))
    options = e.Picture(pl.data("options.pic"))
    pal = menu.palette

    def menu_shown(s):
        return s.match_picture(menu, 0, 0) > 0.99

    def options_shown(s):
        # Right of the marker column the panel is the picture as it stands.
        return s.match_picture(options, 33, 263, pal, src=(33, 0, None, None)) > 0.99

    launcher = pl.start("QLXINTRO", "h")
    try:
        launcher.find_window()
        launcher.wait_screen("menu", menu_shown, timeout=15)
        launcher.key("2")
        shot = launcher.wait_screen("options", options_shown, timeout=10)
        e.check(marked(shot, pal) == {"sound": 0, "music": 0, "events": 1},
                f"markers {marked(shot, pal)} do not show quillax.cfg 0 0 1")
        launcher.key("6", "7")
        launcher.wait_screen("options-7", lambda s: options_shown(s) and marked(s, pal) == {
            "sound": 0, "music": 0, "events": 2}, timeout=10)
        launcher.key("Escape")
        launcher.wait_screen("menu-again", menu_shown, timeout=10)
        e.check(pl.read("quillax2.cfg") == b"0 0 2\r\n", f"quillax2.cfg is {pl.read('quillax2.cfg')!r}")
        e.check(pl.read("quillax.cfg") == saved_before, "quillax.cfg changed without S")
        launcher.key("3")
        code = launcher.wait(10)
    finally:
        launcher.kill()
    e.check(code == 15, f"exit code {code}, not 15 ({launcher.err()})")
    saved = e.Picture(pl.path("temp2.swp"))
    e.check((saved.width, saved.height) == (640, 420), f"temp2.swp is {saved.width} x {saved.height}")
    same = sum(1 for i in range(640 * 420) if saved.pixels[i] == menu.pixels[i]) / (640 * 420)
    e.check(same > 0.99, f"temp2.swp does not hold the menu screen ({same:.3f} of its pixels)")

    launcher = pl.start("QLXINTRO", "h", audio="audio2.raw")
    try:
        launcher.find_window()
        launcher.wait_screen("menu-quit", menu_shown, timeout=15)
        launcher.key("Escape")
        code = launcher.wait(10)
    finally:
        launcher.kill()
    e.check(code == 3, f"exit code {code}, not 3 ({launcher.err()})")
    # The main menu put the saved settings back into the play settings.
    e.check(pl.read("quillax2.cfg") == b"0 0 1\r\n", f"quillax2.cfg is {pl.read('quillax2.cfg')!r}")


if __name__ == "__main__":
    e.main(run)
