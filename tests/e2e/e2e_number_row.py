#!/usr/bin/env python3
"""The number row on a French (AZERTY) layout, where the key marked 1
types '&' unshifted: the launcher takes it as the digit all the same. In
the main menu the key marked 2 opens the options, there the key marked 2
switches the sound off (Esc writes it to quillax2.cfg), and the key marked
1 starts a game (exit code 5). Keys are sent by their place on the
keyboard, as the player presses them, not by what they type."""

import qlx_e2e as e
import xdisplay

# The server's keycodes of the number row's keys marked 1 and 2, and of Esc.
KEY_1, KEY_2, KEY_ESC = 10, 11, 9


def run(bin_dir, data_dir, work):
    # A client stays connected, or the server resets to its own layout when
    # setxkbmap, its only client, goes.
    xd = xdisplay.XDisplay()
    e.set_layout("fr")
    pl = e.Player(bin_dir, data_dir, work, "number_row")
    menu = e.Picture(pl.data("main.pic"))
    options = e.Picture(pl.data("options.pic"))
    pal = menu.palette

    def menu_shown(s):
        return s.match_picture(menu, 0, 0) > 0.99

    def options_shown(s):
        return s.match_picture(options, 33, 263, pal, src=(33, 0, None, None)) > 0.99

    launcher = pl.start("QLXINTRO", "h")
    try:
        launcher.find_window()
        launcher.wait_screen("menu", menu_shown, timeout=15)
        launcher.focus()
        xd.tap(KEY_2)
        launcher.wait_screen("options", options_shown, timeout=10)
        xd.tap(KEY_2)
        xd.tap(KEY_ESC)
        launcher.wait_screen("menu-again", menu_shown, timeout=10)
        e.check(pl.read("quillax2.cfg") == b"1 0 1\r\n",
                f"quillax2.cfg is {pl.read('quillax2.cfg')!r}: the key marked 2 did not switch the sound off")
        xd.tap(KEY_1)
        code = launcher.wait(15)
    finally:
        launcher.kill()
        xd.close()
    e.check(code == 5, f"exit code {code}, not 5: the key marked 1 did not start a game ({launcher.err()})")


if __name__ == "__main__":
    e.main(run)
