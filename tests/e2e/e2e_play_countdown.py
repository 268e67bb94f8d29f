#!/usr/bin/env python3
"""The countdown to the next timed event is never seen half drawn: with
timed events at setting 3, the window's "NEXT EVENT" field is read back
from the X server as fast as it can be for 20 s while the first letter
falls. Every reading must show the number; one that shows the field's
unlit placeholder without it (the program drew the eights and had not yet
drawn the digits when the window was presented) fails the run."""

import time

import qlx_e2e as e
import xdisplay

# The countdown field: three digits of the 8 x 16 digit font at (205, 450).
FIELD = (205, 450, 24, 16)
UNLIT, LIT = 32, 52   # a segment off; a segment of the score colour (32 | 20) on
SECONDS = 20


def colours(rows):
    """The set of (red, green, blue) in rows as xdisplay reads them."""
    return {(row[i + 2], row[i + 1], row[i]) for row in rows for i in range(0, len(row), 4)}


def run(bin_dir, data_dir, work):
    pl = e.Player(bin_dir, data_dir, work, "play_countdown")
    pl.write("quillax2.cfg", "1 1 3\r\n")   # effects off, music off, an event every 30 s
    playscr = e.Picture(pl.data("playscr.pic"))
    lit, unlit = playscr.palette[LIT], playscr.palette[UNLIT]
    e.check(lit != unlit, "the play screen's palette does not tell lit from unlit segments")

    game = pl.start("QLXPLAY", "p")
    xd = xdisplay.XDisplay()
    try:
        game.find_window()
        game.wait_screen("play", lambda s: s.match_picture(playscr, 0, 0, src=(0, 0, 40, 480)) > 0.99,
                         timeout=10)
        read = lambda: xd.rows(game.window, *FIELD)
        first = xdisplay.wait_until(lambda: (lambda r: r and lit in colours(r))(read()), 10)
        e.check(first, "the countdown never showed a number")
        # Readings, blank ones, and the times the field was seen to change
        # and to turn blank.
        readings = blank = changes = turned_blank = 0
        last = None
        end = time.monotonic() + SECONDS
        while time.monotonic() < end:
            rows = read()
            e.check(rows is not None, "the window can no longer be read")
            seen = colours(rows)
            readings += 1
            is_blank = lit not in seen and unlit in seen
            blank += is_blank
            if rows != last:
                changes += 1
                turned_blank += is_blank
            last = rows
        e.check(game.proc.poll() is None, f"QLXPLAY ended during the sampling ({game.err()})")
    finally:
        xd.close()
        game.kill()
    e.log(f"{readings} readings of the countdown in {SECONDS} s, {blank} without its number; "
          f"the field changed {changes} times, {turned_blank} of them to the bare placeholder")
    e.check(readings >= 20 * SECONDS, f"only {readings} readings in {SECONDS} s")
    e.check(blank == 0, f"{blank} of {readings} readings ({100.0 * blank / readings:.2f} %) showed the "
                        "countdown's placeholder without its number")


if __name__ == "__main__":
    e.main(run)
