#!/usr/bin/env python3
"""The window killed by the window system during a game (xkill: the
program's display connection is cut): the program ends by itself at once
with exit code 0 (the window is gone: the whole run stops), the terminal
back as it was and high.dat untouched."""

import subprocess

import qlx_e2e as e


def run(bin_dir, data_dir, work):
    pl = e.Player(bin_dir, data_dir, work, "play_killed")
    pl.write("quillax2.cfg", "0 0 3\r\n")
    high_before = pl.read("high.dat")

    game, mode_before = pl.start_game_on_terminal()
    try:
        subprocess.run(["xdotool", "windowkill", str(game.window)], capture_output=True, timeout=10)
        code = game.wait(5)
        mode_after = game.terminal_mode()
    finally:
        game.kill()

    e.check(code >= 0, f"the program died of signal {-code} ({game.err()[-400:]})")
    e.check(code == 0, f"exit code {code}, not 0 ({game.err()[-400:]})")
    e.check(mode_after == mode_before, "the terminal was not restored")
    e.check(pl.read("high.dat") == high_before, "high.dat changed")
    e.log(f"exit code {code}")


if __name__ == "__main__":
    e.main(run)
