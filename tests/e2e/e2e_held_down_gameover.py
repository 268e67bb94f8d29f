#!/usr/bin/env python3
# xvfb: -screen 0 1024x768x24
"""A game ended the way most games end, under the X server's normal key
repeat: Down held from the start until 5 s after the pit is full. The
game-over picture is still on screen then, and after Down is let go; one
tap of the space bar moves on to the new-high-score picture. A letter held
there types again and again, as far as the name goes; Enter, the table, a
key: exit code 3 with that name in high.dat. The keyboard has a Russian
layout: the letter key, sent by its place, types a Cyrillic letter, and the
name gets the Latin letter of that place."""

import time

import qlx_e2e as e
import xdisplay

KEY_A = 38  # the server's keycode of the key in the place of A

LOW_TABLE = [("", 0, 0, 0)] * 10  # any score above 0 earns a place


def run(bin_dir, data_dir, work):
    pl = e.Player(bin_dir, data_dir, work, "held_down_gameover")
    pl.write("quillax2.cfg", "1 1 0\r\n")   # effects and music off, no timed events
    pl.write("high.dat", e.make_high(LOW_TABLE))
    playscr = e.Picture(pl.data("playscr.pic"))
    gameover = e.Picture(pl.data("gameover.pic"))
    newhigh = e.Picture(pl.data("qlxscore.pic"))
    table = e.Picture(pl.data("qlxblunk.pic"))
    pal = playscr.palette

    def over(s):
        return s.match_picture(gameover, 40, 150, pal) > 0.99

    xd = xdisplay.XDisplay()  # connected, so the server keeps the layout
    e.set_layout("ru")
    game = pl.start("QLXPLAY", "p")
    try:
        game.find_window()
        game.wait_screen("play", lambda s: s.match_picture(playscr, 0, 0, src=(0, 0, 40, 480)) > 0.99,
                         timeout=10)
        game.keydown("Down")
        game.wait_screen("gameover", over, timeout=60)
        full = time.monotonic()
        # The server repeats Down 25 times a second all this while.
        time.sleep(5)
        shot = game.shot("gameover-5s-held")
        pl.keep_png(shot)
        e.check(over(shot), "the game-over picture is gone while Down is held")
        game.keyup("Down")
        time.sleep(0.5)
        e.check(over(game.shot("gameover-released")), "the game-over picture is gone after Down was let go")
        e.log(f"game-over picture still up {time.monotonic() - full:.1f} s after the pit was full")

        game.key("space")
        shot = game.wait_screen("newhigh", lambda s: s.match_picture(newhigh, 0, 0, pal) > 0.95, timeout=10)
        pl.keep_png(shot)
        # Held for 1.5 s: the press, then the repeats after 660 ms; the name
        # takes nine letters.
        game.focus()
        xd.keycode(KEY_A, True)
        time.sleep(1.5)
        xd.keycode(KEY_A, False)
        xd.sync()
        game.key("Return")
        game.wait_screen("table", lambda s: s.match_picture(table, 0, 0, src=(0, 0, 640, 150)) > 0.99,
                         timeout=10)
        game.key("space")
        code = game.wait(15)
    finally:
        game.kill()
        xd.close()

    e.check(code == 3, f"exit code {code}, not 3 ({game.err()})")
    high = e.read_high(pl.path("high.dat"))
    e.check(high[0][0] == "A" * 9, f"entry 0 is {high[0]}: a held letter does not repeat in the name as its Latin letter")


if __name__ == "__main__":
    e.main(run)
