#!/usr/bin/env python3
"""A falling letter never stops for longer than a step however its thread
is held up. While the first letter falls at level 0 (a pixel every 66.7 ms)
under a window manager, the game is stopped for 5 ms a hundred times: by
SIGSTOP and SIGCONT at moments spread over its steps, and then, where gdb
can attach, at a hundred of its key queries (the moment after the fall
loop's clock read, which put it to sleep until the next input). The
letter's column is read back from the X server all the while: no two
changes of it may lie more than two steps apart (a column that stands
still for a second ends the watch), and it must have fallen about a pixel
a step. gdb is in scripts/install-deps; where it cannot attach, that half
is said to be left out."""

import os
import random
import select
import shutil
import signal
import subprocess
import time

import qlx_e2e as e
import xdisplay

STEP_S = (50 + 1000 / 60) / 1000   # a pixel at level 0: its interval and a frame
STOPS = 100
HOLD_S = 0.005

# gdb's own script: stops the game at a hundred of its key queries, a
# varying number apart, and holds it there for 5 ms each time.
GDB_SCRIPT = f"""
import random, time
import gdb
gdb.execute("set pagination off")
gdb.execute("set confirm off")
bp = gdb.Breakpoint("qlx::IsKeyReallyPressed", internal=True)
print("attached", flush=True)
rng = random.Random(20)
held = 0
for i in range({STOPS}):
    bp.ignore_count = rng.randrange(40)
    gdb.execute("continue")
    time.sleep({HOLD_S})
    held += 1
bp.delete()
print("held", held)
gdb.execute("detach")
"""


def column(xd, game):
    return xd.rows(game.window, 200, 40, 40, 400)


def watch(xd, game, until, act=None):
    """Reads the letter's column until until() holds or it has stood still
    for a second, calling act() between readings; gives the times at which
    it was seen to change, and the end."""
    changes = [time.monotonic()]
    last = column(xd, game)
    while not until() and time.monotonic() - changes[-1] < 1.0:
        if act:
            act()
        rows = column(xd, game)
        e.check(rows is not None, "the window can no longer be read")
        if rows != last:
            changes.append(time.monotonic())
            last = rows
    changes.append(time.monotonic())
    return changes


def judge(what, changes):
    """changes: the watch's start, the changes seen, its end."""
    seconds = changes[-1] - changes[0]
    gaps = [b - a for a, b in zip(changes, changes[1:])]
    longest = max(gaps)
    rate = (len(changes) - 2) / seconds
    e.log(f"{what}: {len(changes)} steps seen in {seconds:.2f} s ({rate:.1f} a second, "
          f"{1 / STEP_S:.1f} expected), longest {1000 * longest:.0f} ms without a step")
    e.check(longest <= 2 * STEP_S + HOLD_S + 0.01,
            f"{what}: the letter stood still for {1000 * longest:.0f} ms (a step is {1000 * STEP_S:.1f} ms)")
    e.check(rate >= 0.85 / STEP_S, f"{what}: only {rate:.1f} steps a second")


def held_by_signals(xd, game):
    rng = random.Random(7)
    stops = [0]
    next_stop = [time.monotonic() + 0.1]

    def act():
        now = time.monotonic()
        if now < next_stop[0]:
            return
        os.kill(game.pid, signal.SIGSTOP)
        while time.monotonic() < now + HOLD_S:
            pass
        os.kill(game.pid, signal.SIGCONT)
        stops[0] += 1
        next_stop[0] = time.monotonic() + rng.uniform(0.02, 0.06)

    changes = watch(xd, game, lambda: stops[0] >= STOPS, act)
    judge(f"{STOPS} stops by signal", changes)


def held_by_gdb(xd, game, work):
    if shutil.which("gdb") is None:
        e.log("no gdb: the stops at the key queries are left out")
        return
    script = os.path.join(work, "hold.py")
    with open(script, "w") as f:
        f.write(GDB_SCRIPT)
    gdb = subprocess.Popen(["gdb", "-q", "-nx", "-batch", "-p", str(game.pid), "-x", script],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    said = b""
    try:
        # gdb holds the game while it reads its symbols: the watch starts
        # once its breakpoint is set.
        end = time.monotonic() + 20
        while b"attached" not in said and gdb.poll() is None and time.monotonic() < end:
            ready, _, _ = select.select([gdb.stdout], [], [], 0.1)
            if ready:
                said += os.read(gdb.stdout.fileno(), 4096)
        changes = []
        if b"attached" in said:
            start = time.monotonic()
            changes = watch(xd, game, lambda: gdb.poll() is not None or time.monotonic() - start > 30)
    finally:
        if gdb.poll() is None:
            gdb.kill()
        rest, _ = gdb.communicate()
        said = (said + rest).decode("utf-8", "replace")
    if "attached" not in said:
        # No ptrace here (a container that forbids it, say): nothing measured.
        e.log(f"gdb could not attach to the game: {said.strip()[-300:]}")
        return
    judge(f"{STOPS} stops at key queries", changes)
    e.check(f"held {STOPS}" in said, "the game stopped making key queries while gdb held it at them")


def run(bin_dir, data_dir, work):
    pl = e.Player(bin_dir, data_dir, work, "play_held_up")
    pl.write("quillax2.cfg", "1 1 0\r\n")   # effects, music and timed events off: level 0, no keys
    playscr = e.Picture(pl.data("playscr.pic"))
    with e.WindowManager():
        game = pl.start("QLXPLAY", "p")
        xd = xdisplay.XDisplay()
        try:
            game.find_window()
            game.wait_screen("play", lambda s: s.match_picture(playscr, 0, 0, src=(0, 0, 40, 480)) > 0.99,
                             timeout=10)
            held_by_signals(xd, game)
            held_by_gdb(xd, game, pl.dir)
            e.check(game.proc.poll() is None, f"QLXPLAY ended ({game.err()})")
        finally:
            xd.close()
            game.kill()


if __name__ == "__main__":
    e.main(run)
