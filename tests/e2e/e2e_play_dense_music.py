#!/usr/bin/env python3
"""A game whose m1.mus asks far more of the music player than any tune
does (a million notes on one tick of a 1 ms loop; a million notes a
nanosecond apart), with the music on and the real audio thread playing it
(SDL's disk driver): the play screen comes, the output keeps its pace, and
Esc ends the game with exit code 1 and the goodbye message within 2 s."""

import os
import struct
import time

import qlx_e2e as e

NOTES = 1_000_000


def varlen(v):
    out = [v & 0x7F]
    while v > 0x7F:
        v >>= 7
        out.append(0x80 | (v & 0x7F))
    return bytes(reversed(out))


def smf(division, events):
    track = b"".join(events) + b"\x00\xff\x2f\x00"
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, division)
            + b"MTrk" + struct.pack(">I", len(track)) + track)


def tempo(us_per_quarter):
    return b"\x00\xff\x51\x03" + us_per_quarter.to_bytes(3, "big")


def one_tick_loop():
    """Every note on the first tick; the tune goes round each millisecond
    (480 ticks a quarter at 480 us a quarter: 1 us a tick)."""
    notes = b"".join(bytes((0, i % 128, 100)) for i in range(1, NOTES))
    return smf(480, [tempo(480), b"\x00\x90\x3c\x64", notes, varlen(1000) + b"\x90\x3c\x00"])


def nanosecond_apart():
    """A note every tick of 1 ns (1000 ticks a quarter at 1 us a quarter)."""
    notes = b"".join(bytes((1, i % 128, 100)) for i in range(1, NOTES))
    return smf(1000, [tempo(1), b"\x00\x90\x3c\x64", notes])


def run(bin_dir, data_dir, work):
    playscr = None
    for name, tune in (("one_tick", one_tick_loop()), ("nanosecond", nanosecond_apart())):
        pl = e.Player(bin_dir, data_dir, work, f"dense_music_{name}")
        pl.write("quillax2.cfg", "1 0 0\r\n")   # effects off, music on, no timed events
        os.remove(pl.path("m1.mus"))           # the shipped tune is a link into the data
        pl.write("m1.mus", tune)
        playscr = playscr or e.Picture(pl.data("playscr.pic"))

        game = pl.start("QLXPLAY", "p")
        try:
            game.find_window()
            game.wait_screen("play", lambda s: s.match_picture(playscr, 0, 0, src=(0, 0, 40, 480)) > 0.99,
                             timeout=15)
            # The tune is under way and the audio thread keeps up with the
            # output (two samples a frame, 44100 frames a second).
            before = len(game.audio_samples())
            time.sleep(0.5)
            frames = (len(game.audio_samples()) - before) // 2
            e.check(frames > 0.4 * 0.5 * 44100, f"{name}: {frames} frames reached the output in 0.5 s")
            game.keydown("Escape")
            asked = time.monotonic()
            code = game.wait(30)
            took = time.monotonic() - asked
            game.keyup("Escape")
        finally:
            game.kill()
        e.log(f"{name}: ended {took:.2f} s after Esc")
        e.check(code == 1, f"{name}: exit code {code}, not 1 ({game.err()})")
        e.check(took < 2.0, f"{name}: the game took {took:.1f} s to end after Esc")
        e.check(game.out() == b"Thanks for playing Quillax.\n", f"{name}: the output is {game.out()!r}")


if __name__ == "__main__":
    e.main(run)
