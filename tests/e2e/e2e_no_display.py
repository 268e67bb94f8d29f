#!/usr/bin/env python3
"""The game and the launcher with an X display that is not there: each
prints its own message, then SDL's reason on a line of its own, and ends
with exit code 1."""

import os

import qlx_e2e as e


def absent_display():
    """A display number no X server here has taken."""
    n = 700
    while os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
        n += 1
    return f":{n}"


def run(bin_dir, data_dir, work):
    pl = e.Player(bin_dir, data_dir, work, "no_display")
    display = absent_display()
    for program, arg in (("QLXPLAY", "p"), ("QLXINTRO", "h")):
        prog = pl.start(program, arg, env={"DISPLAY": display, "SDL_AUDIODRIVER": "dummy"})
        code = prog.wait(20)
        e.check(code == 1, f"{program}: exit code {code}, not 1")
        want = ("Fatal Error: Unable to initialize Super VGA card\n"
                f"SDL: x11 not available (DISPLAY={display})\n").encode()
        e.check(prog.out() == want, f"{program}: the output is {prog.out()!r}, not {want!r}")


if __name__ == "__main__":
    e.main(run)
