#!/usr/bin/env python3
# xvfb: -screen 0 1024x768x24
"""A game played in the window by keys, under the X server's normal key
repeat (held keys repeat), is recorded as the driving script records it.
The checker plays it back headless and seals it: the same pictures, by
their digest. Played back in the window it shows them again, the same
digest, whatever keys the viewer presses (they are not the game's); Space
pauses it on a whole picture, and Esc or the window's close ends it at
once."""

import os
import re
import subprocess
import time
import zlib

import qlx_e2e as e


def varint(b, i):
    v = shift = 0
    while True:
        c = b[i]
        i += 1
        v |= (c & 0x7F) << shift
        shift += 7
        if not c & 0x80:
            return v, i


def key_repeats(path):
    """How many auto-repeats of a held key the recording holds (HACKING.md,
    "The recording format": its input section, inflated, item by item)."""
    data = open(path, "rb").read()
    body, i, items = data[12:-4], 0, b""
    while i < len(body):
        tag = body[i]
        n, i = varint(body, i + 1)
        if tag == ord("S"):
            _, j = varint(body, i)
            items = zlib.decompress(body[j:i + n])
        i += n
    repeats, i = 0, 0
    skip_text = lambda i: sum(varint(items, i))  # noqa: E731  (a length and its bytes)
    while i < len(items):
        c = items[i]
        i += 1
        if c < 0x40:
            continue
        if c < 0x80:
            i += 1
        elif c == 0x80 or c == 0x84 or c == 0x85:
            _, i = varint(items, i)
        elif c == 0x81:
            _, i = varint(items, i)
            i += 1
        elif c == 0x82:
            _, i = varint(items, i)
            _, i = varint(items, i)
            flags = items[i]
            i += 1 + bool(flags & 4) + bool(flags & 8)
            repeats += bool(flags & 2)
        elif c == 0x8B:
            _, i = varint(items, i)
            repeats += 1
        elif c == 0x83:
            _, i = varint(items, i)
            i += 1
        elif c == 0x86:
            i += 2
        elif c == 0x87:
            i = skip_text(i)
        elif c == 0x88:
            i = skip_text(i)
            status = items[i]
            i += 1
            if status == 0:
                _, i = varint(items, i)
            elif status == 1:
                i = skip_text(i)
        elif c in (0x89, 0x8A):
            i = skip_text(i) + 1
            _, i = varint(items, i)
        else:
            raise e.Failure(f"{path}: item {c:#x} unknown")
    return repeats


def checker(pl, *args):
    r = subprocess.run([os.path.join(pl.bin_dir, "QLXCHECK"), *args], cwd=pl.dir, capture_output=True,
                       text=True, timeout=60)
    return r.returncode, r.stdout, r.stderr


def digest_of(text):
    m = re.search(r"digest ([0-9a-f]{16})", text)
    e.check(m is not None, f"no digest in {text!r}")
    return m.group(1)


def play_back(pl, speed, during=None):
    """The recording in the window; during(program) runs while it plays.
    Gives the program and what it printed once its final screen showed."""
    game = pl.start("QLXPLAY", "replay", env={"QLX_REPLAY": "replays/last.qlr", "QLX_REPLAY_SPEED": str(speed)})
    game.find_window()
    if during:
        during(game)
    e.wait_for(lambda: b"recorded game ended" in game.out() or game.proc.poll() is not None,
               "the end of the recording", 60)
    return game


def run(bin_dir, data_dir, work):
    pl = e.Player(bin_dir, data_dir, work, "replay_window")
    pl.write("quillax2.cfg", "0 0 3\r\n")  # effects, music and every timed event
    playscr = e.Picture(pl.data("playscr.pic"))

    game = pl.start("QLXPLAY", "play", env={"QLX_RECORD": "replays/last.qlr"})
    try:
        game.find_window()
        game.wait_screen("play", lambda s: s.match_picture(playscr, 0, 0, src=(0, 0, 40, 480)) > 0.99,
                         timeout=10)
        # Held long enough for the server to repeat them.
        for key, held in (("Left", 1.2), ("Down", 2.5), ("Right", 1.0), ("Return", 0.8), ("Down", 3.0),
                          ("F2", 0.1), ("Left", 0.3), ("Down", 3.0)):
            game.keydown(key)
            time.sleep(held)
            game.keyup(key)
            time.sleep(0.2)
        game.key("e", "x", "F2")
        time.sleep(0.5)
        game.key("Escape")
        e.check(game.wait() == 1, "the game did not end by Esc")
    finally:
        game.kill()
    recording = pl.path("replays/last.qlr")
    e.check(os.path.exists(recording), "the game left no recording")
    size = os.path.getsize(recording)
    repeats = key_repeats(recording)
    e.log(f"recorded: {size} bytes, {repeats} auto-repeats of held keys")
    e.check(repeats >= 20, "the held keys did not repeat: not the server's normal key repeat?")

    code, out, err = checker(pl, "--seal", "replays/last.qlr")
    e.check(code == 0, f"the checker could not seal the recording: {err}")
    headless = digest_of(out)
    code, out, err = checker(pl, "replays/last.qlr")
    e.check(code == 0 and "plays as recorded" in out, f"the sealed recording does not verify: {out} {err}")
    e.check(digest_of(out) == headless, "the checker gives another digest the second time")

    # In the window at 4 times its speed, with the viewer pressing keys
    # that the game would take: nothing changes.
    def viewer(g):
        time.sleep(0.5)
        g.key("Left", "Right", "Down", "Return", "a", "F1")

    shown = play_back(pl, 4, viewer)
    out = shown.out().decode()
    e.check("as recorded" in out, f"the window's playing parted from the recording: {out} {shown.err()}")
    e.check(digest_of(out) == headless, f"the window showed digest {digest_of(out)}, headless {headless}")
    final = shown.shot("final")
    e.check(final.match_picture(playscr, 460, 0, src=(460, 0, 170, 50)) > 0.99, "the final screen is not the game's")
    shown.key("space")
    e.check(shown.wait() == 0, "the final screen did not close with a key")

    # Paused, the picture stands still; Esc ends the playing at once.
    paused = pl.start("QLXPLAY", "replay", env={"QLX_REPLAY": "replays/last.qlr"})
    try:
        paused.find_window()
        time.sleep(1.0)
        paused.key("space")
        time.sleep(0.5)
        a = paused.shot("paused-a")
        time.sleep(1.0)
        b = paused.shot("paused-b")
        e.check(a.rgb == b.rgb, "the picture moved while paused")
        paused.key("space")
        time.sleep(0.5)
        started = time.monotonic()
        paused.key("Escape")
        e.check(paused.wait(5) == 0, "Esc did not end the playing with exit code 0")
        e.check(time.monotonic() - started < 2, "Esc took long to end the playing")
        e.check(b"recorded game ended" not in paused.out(), "a playing ended by Esc claims the end")
    finally:
        paused.kill()

    # The window closed ends it as well: exit code 0, and no complaint.
    closed = pl.start("QLXPLAY", "replay", env={"QLX_REPLAY": "replays/last.qlr"})
    try:
        closed.find_window()
        time.sleep(1.0)
        e.request_close(closed.window)
        e.check(closed.wait(5) == 0, "closing the window did not end the playing with exit code 0")
        e.check(closed.err() == "", f"closing the window was taken for a fault: {closed.err()}")
    finally:
        closed.kill()


if __name__ == "__main__":
    e.main(run)
