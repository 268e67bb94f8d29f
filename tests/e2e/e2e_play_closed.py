#!/usr/bin/env python3
"""The window closed by the window system during a game: exit code 0 at
once, the terminal back as it was, high.dat untouched. No sound device
here, so the sound question comes on the terminal first and puts it into
raw mode; it is answered there."""

import qlx_e2e as e


def run(bin_dir, data_dir, work):
    pl = e.Player(bin_dir, data_dir, work, "play_closed")
    pl.write("quillax2.cfg", "0 0 3\r\n")
    high_before = pl.read("high.dat")

    game, mode_before = pl.start_game_on_terminal(check_raw=True)
    try:
        game.keydown("Down")
        e.request_close(game.window)
        code = game.wait(5)
        game.keyup("Down")
        mode_after = game.terminal_mode()
    finally:
        game.kill()

    e.check(code == 0, f"exit code {code}, not 0 ({game.err()})")
    e.check(mode_after == mode_before, "the terminal was not restored")
    e.check(pl.read("high.dat") == high_before, "high.dat changed")


if __name__ == "__main__":
    e.main(run)
