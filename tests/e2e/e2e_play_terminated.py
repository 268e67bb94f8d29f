#!/usr/bin/env python3
"""The shipped programs ended by a signal in the real window: SIGTERM to a
game while its letter falls (the terminal raw since the sound question),
SIGHUP to the launcher asleep in its menu (waiting for keys alone). Each
ends by itself at once with exit code 128 + the signal, the terminal back
as it was, its files whole and nothing left beside them."""

import os
import signal
import time

import qlx_e2e as e

SHIPPED = None


def strays(pl):
    """Files of the player folder that no program of the run makes."""
    made = {"QLXPLAY.out", "QLXPLAY.err", "QLXINTRO.out", "QLXINTRO.err", "audio.raw", "window.state",
            "quillax2.cfg", "temp2.swp"}
    return sorted(f for f in os.listdir(pl.dir)
                  if f not in SHIPPED and f not in made and not f.startswith("shot"))


def ended_by(program, sig):
    sent = time.monotonic()
    os.kill(program.pid, sig)
    code = program.wait(5)
    return code, time.monotonic() - sent


def run(bin_dir, data_dir, work):
    global SHIPPED
    SHIPPED = set(os.listdir(data_dir))
    pl = e.Player(bin_dir, data_dir, work, "play_terminated")
    pl.write("quillax2.cfg", "0 0 3\r\n")
    high_before = pl.read("high.dat")

    game, mode_before = pl.start_game_on_terminal(check_raw=True)
    try:
        time.sleep(0.5)  # a letter falling
        code, seconds = ended_by(game, signal.SIGTERM)
        mode_after = game.terminal_mode()
    finally:
        game.kill()
    e.check(code >= 0, f"the game died of signal {-code} ({game.err()[-400:]})")
    e.check(code == 128 + signal.SIGTERM, f"the game's exit code {code}, not 143 ({game.err()[-400:]})")
    e.check(mode_after == mode_before, "the terminal was not restored")
    e.check(pl.read("high.dat") == high_before, "high.dat changed")
    e.log(f"game: SIGTERM, exit code {code} after {seconds * 1000:.0f} ms")

    menu = e.Picture(pl.data("main.pic"))
    launcher = pl.start("QLXINTRO", "h")
    try:
        launcher.find_window()
        launcher.wait_screen("menu", lambda s: s.match_picture(menu, 0, 0) > 0.99, timeout=15)
        time.sleep(1.5)  # asleep, waiting for a key
        code, seconds = ended_by(launcher, signal.SIGHUP)
    finally:
        launcher.kill()
    e.check(code == 128 + signal.SIGHUP, f"the launcher's exit code {code}, not 129 ({launcher.err()[-400:]})")
    e.check(pl.read("quillax2.cfg") == b"0 0 1\r\n", f"quillax2.cfg is {pl.read('quillax2.cfg')!r}")
    e.check(strays(pl) == [], f"left in the player folder: {strays(pl)}")
    e.log(f"launcher: SIGHUP in the menu, exit code {code} after {seconds * 1000:.0f} ms")


if __name__ == "__main__":
    e.main(run)
