#!/usr/bin/env python3
"""The game program without its one argument, or with two: the message
and exit code 10, before the sound output is opened; no file changes."""

import os

import qlx_e2e as e


def run(bin_dir, data_dir, work):
    pl = e.Player(bin_dir, data_dir, work, "play_args")
    before = sorted((f, pl.read(f)) for f in ("high.dat", "quillax.cfg"))
    for args in ([], ["message", "10"]):
        game = pl.start("QLXPLAY", *args, audio=f"audio{len(args)}.raw")
        code = game.wait(10)
        e.check(code == 10, f"QLXPLAY {args}: exit code {code}, not 10")
        e.check(game.out() == b"Please type QUILLAX to start the game.",
                f"QLXPLAY {args}: the output is {game.out()!r}")
        e.check(not os.path.exists(game.audio), f"QLXPLAY {args}: it opened the audio output")
    e.check(sorted((f, pl.read(f)) for f in ("high.dat", "quillax.cfg")) == before, "files changed")


if __name__ == "__main__":
    e.main(run)
