#!/usr/bin/env python3
"""The game program without its one argument, or with two: the message
and exit code 10, before the sound output is opened; no file changes.
With standard output a file the message is shown in the window until a
key; with text forced onto standard output (QLX_TEXT=terminal) nothing
waits."""

import os

import qlx_e2e as e


def run(bin_dir, data_dir, work):
    pl = e.Player(bin_dir, data_dir, work, "play_args")
    before = sorted((f, pl.read(f)) for f in ("high.dat", "quillax.cfg"))
    for args, text in (([], "terminal"), (["message", "10"], "window")):
        game = pl.start("QLXPLAY", *args, audio=f"audio{len(args)}.raw", env={"QLX_TEXT": text})
        try:
            if text == "window":
                game.find_window()
                e.check(game.proc.poll() is None, "the message did not stay in the window")
                game.key("Return")
            code = game.wait(10)
        finally:
            game.kill()
        e.check(code == 10, f"QLXPLAY {args}: exit code {code}, not 10")
        e.check(game.out() == b"Please type QUILLAX to start the game.",
                f"QLXPLAY {args}: the output is {game.out()!r}")
        e.check(not os.path.exists(game.audio), f"QLXPLAY {args}: it opened the audio output")
    e.check(sorted((f, pl.read(f)) for f in ("high.dat", "quillax.cfg")) == before, "files changed")


if __name__ == "__main__":
    e.main(run)
