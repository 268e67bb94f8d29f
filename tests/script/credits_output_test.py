#!/usr/bin/env python3
"""The shipped credits program where its text goes, no display needed: on
a pseudo-terminal it writes its colours and ends at once, leaving the text
there; with NO_COLOR set it writes no colour; into a pipe (text forced
there, or wanted in a window that no display can show) it writes the text
plain and ends at once."""

import os
import pty
import select
import subprocess
import sys
import time

TITLE = b"Quillax Credits, Etc."


def environment(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "NO_COLOR", "QLX_TEXT", "SDL_VIDEODRIVER")}
    env.update(extra)
    return env


def on_terminal(program, env):
    """What the program writes on a pseudo-terminal, and its exit code."""
    master, slave = pty.openpty()
    started = time.monotonic()
    proc = subprocess.Popen([program], stdin=slave, stdout=slave, stderr=slave, env=env)
    os.close(slave)
    out = b""
    while True:
        ready, _, _ = select.select([master], [], [], 5)
        if not ready:
            break
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the program has ended and closed its side
            break
        if not chunk:
            break
        out += chunk
    code = proc.wait(5)
    os.close(master)
    return out, code, time.monotonic() - started


def into_pipe(program, env):
    started = time.monotonic()
    r = subprocess.run([program], stdin=subprocess.DEVNULL, capture_output=True, env=env, timeout=10)
    return r.stdout, r.returncode, time.monotonic() - started


def main():
    program = sys.argv[1]
    failures = []

    def check(cond, what):
        if not cond:
            failures.append(what)
            print(f"FAILED: {what}", flush=True)

    cases = [
        ("a terminal", on_terminal, environment(), True, True),
        ("a terminal with NO_COLOR", on_terminal, environment(NO_COLOR="1"), False, True),
        ("a pipe, QLX_TEXT=terminal", into_pipe, environment(QLX_TEXT="terminal"), False, False),
        ("a pipe without a display", into_pipe, environment(), False, False),
    ]
    for what, run, env, colour, clear in cases:
        out, code, seconds = run(program, env)
        check(code == 0, f"{what}: exit code {code}")
        check(seconds < 4, f"{what}: took {seconds:.1f} s: something waited")
        check(TITLE in out and b"THANKS FOR PLAYING QUILLAX!" in out, f"{what}: the text is missing: {out!r}")
        check((b"\x1b[0;34;47m" in out) == colour, f"{what}: colour codes {'missing' if colour else 'written'}")
        check((b"\x1b[2J" in out) == clear, f"{what}: clear-screen code {'missing' if clear else 'written'}")
        if not colour:
            check(b"\x1b[0" not in out, f"{what}: an attribute code was written: {out[:120]!r}")
    if failures:
        sys.exit(1)
    print("all credits output checks passed")


if __name__ == "__main__":
    main()
