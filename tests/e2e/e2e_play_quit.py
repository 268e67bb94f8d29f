#!/usr/bin/env python3
"""Esc during a game in the real window, with the sound effects and the
music off: a letter dropped with the keypad's Down lands in the bottom
row of the start column, the audio output stays silent, and Esc ends the
game with exit code 1 and the goodbye message, without touching the high
scores."""

import time

import qlx_e2e as e

KP_DOWN = "88"


def run(bin_dir, data_dir, work):
    pl = e.Player(bin_dir, data_dir, work, "play_quit")
    pl.write("quillax2.cfg", "1 1 0\r\n")   # effects off, music off, no timed events
    high_before = pl.read("high.dat")
    playscr = e.Picture(pl.data("playscr.pic"))
    letters = e.letter_images(pl.data("LET3D.DAT"))
    pal = playscr.palette

    game = pl.start("QLXPLAY", "p")
    try:
        game.find_window()
        game.wait_screen("play", lambda s: s.match_picture(playscr, 0, 0, src=(0, 0, 40, 480)) > 0.99,
                         timeout=10)
        # The keypad's 2, Down with NumLock off, by its X key code: keysym
        # names would choose the grey key or the digit.
        game.keydown(KP_DOWN)
        game.wait_screen("landed", lambda s: max(s.match_block(img, 200, 400, pal)
                                                 for img in letters[:26]) == 1.0, timeout=15)
        game.keyup(KP_DOWN)
        time.sleep(0.6)   # the click would be out by now
        samples = game.audio_samples()
        e.check(len(samples) > 0, "nothing reached the audio output")
        loud = sum(1 for v in samples if v != 0)
        e.check(loud == 0, f"{loud} non-zero samples with the effects and the music off")
        game.keydown("Escape")
        code = game.wait(10)
        game.keyup("Escape")
    finally:
        game.kill()

    e.check(code == 1, f"exit code {code}, not 1 ({game.err()})")
    e.check(game.out() == b"Thanks for playing Quillax.\n", f"the output is {game.out()!r}")
    e.check(pl.read("high.dat") == high_before, "high.dat changed")


if __name__ == "__main__":
    e.main(run)
