#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzzers beside this script: the
cases that once exhausted memory or kept the mixer busy, small enough to
mutate. Run it again after changing a case; the files are committed.

  wav/   valid effects at 1000 Hz: 2 s (44 frames out for each in) and
         31 s (refused: longer than 30 s)
  midi/  5000 notes on one tick of a 1 ms loop; 5000 notes 1 ns apart
  mod/   a piece of one row, 20 ms
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def wave(rate, frames):
    seed, data = 1, bytearray()
    for _ in range(frames):  # noise with a fixed seed, 8-bit mono
        seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
        data.append(seed >> 24)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def smf(division, track):
    track += b"\x00\xff\x2f\x00"
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, division)
            + b"MTrk" + struct.pack(">I", len(track)) + track)


def tempo(us_per_quarter):
    return b"\x00\xff\x51\x03" + us_per_quarter.to_bytes(3, "big")


def one_tick_loop(n):
    notes = b"".join(bytes((0, i % 128, 100)) for i in range(1, n))
    # 1 us a tick; a note-off 1000 ticks on makes the loop 1 ms long
    return smf(480, tempo(480) + b"\x00\x90\x3c\x64" + notes + b"\x87\x68\x3c\x00")


def nanosecond_apart(n):
    notes = b"".join(bytes((1, i % 128, 100)) for i in range(1, n))
    return smf(1000, tempo(1) + b"\x00\x90\x3c\x64" + notes)  # 1 ns a tick


def one_row_mod():
    song = bytearray(b"one row".ljust(20, b"\0"))
    song += b"square".ljust(22, b"\0") + struct.pack(">HBBHH", 32, 0, 64, 0, 32)
    for _ in range(30):
        song += bytes(22) + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    song += bytes((1, 127)) + bytes(128) + b"M.K."
    pattern = bytearray(64 * 4 * 4)
    pattern[0:4] = bytes((0x01, 0xAC, 0x10, 0x00))   # C-2 on channel 1
    pattern[8:12] = bytes((0, 0, 0x0F, 0x01))        # speed 1
    pattern[12:16] = bytes((0, 0, 0x0D, 0x00))       # pattern break: the song ends
    song += pattern + bytes([100] * 32 + [156] * 32)
    return bytes(song)


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data)


write("wav", "low_rate_2s.wav", wave(1000, 2000))
write("wav", "low_rate_31s.wav", wave(1000, 31000))
write("midi", "one_tick_loop.mid", one_tick_loop(5000))
write("midi", "nanosecond_apart.mid", nanosecond_apart(5000))
write("mod", "one_row.mod", one_row_mod())
