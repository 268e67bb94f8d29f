#!/usr/bin/env python3
"""Text mode in the real window, standard output a file as from a desktop
launch: the credits in their colours and the 8 x 16 font, the 25 lines
centred, the cursor below them; the window stays until a key, or until it
is closed. Then the sound question without a sound device: shown in the
window and answered there, the game starts, Esc ends it with its goodbye,
and standard output holds the same text without codes."""

import os
import re
import time

import qlx_e2e as e

TOP = 40  # the 400 text lines centred in 480
COLOURS = {1: (0, 0, 170), 7: (170, 170, 170), 10: (85, 255, 85), 13: (255, 85, 255),
           14: (255, 255, 85), 15: (255, 255, 255), 0: (0, 0, 0)}
QUESTION = ["Sound Blaster not found at 0220h",
            "Do you wish to force Sound Blaster sound effects?",
            "( Hit 'Y' for yes; any other key for no )"]


def text_font():
    """The font's art as the source draws it: character -> 16 rows."""
    src = os.path.join(os.path.dirname(__file__), "..", "..", "platform", "gfx", "textfont.cpp")
    art = open(src).read()
    font = {}
    for m in re.finditer(r"\{'(\\.|.)', \{((?:\s*\"[.X]{8}\",?){16})\}\}", art):
        font[m.group(1)[-1]] = re.findall(r"[.X]{8}", m.group(2))
    e.check(len(font) == 95, f"{len(font)} glyphs read from {src}")
    return font


def cell_matches(shot, font, col, row, ch, fg, bg):
    x0, y0 = col * 8, TOP + row * 16
    for y, bits in enumerate(font[ch]):
        for x, b in enumerate(bits):
            if shot.pixel(x0 + x, y0 + y) != COLOURS[fg if b == "X" else bg]:
                return False
    return True


def line_matches(shot, font, row, text, fg, bg, col=None):
    col = 40 - len(text) // 2 if col is None else col
    return all(cell_matches(shot, font, col + i, row, ch, fg, bg) for i, ch in enumerate(text))


def run(bin_dir, data_dir, work):
    pl = e.Player(bin_dir, data_dir, work, "text_window")
    pl.write("quillax2.cfg", "1 1 0\r\n")  # what the launcher leaves: effects, music and events off
    font = text_font()

    # ---- The credits, ended by a key ----------------------------------------
    cred = pl.start("QLXCRED", audio="cred.raw")
    try:
        cred.find_window()

        def credits_shown(s):
            return (line_matches(s, font, 0, "Quillax Credits, Etc.", 1, 7)
                    and line_matches(s, font, 3, "Author", 14, 1)
                    and line_matches(s, font, 4, "Konrad Orv", 15, 0)
                    and line_matches(s, font, 16, "THANKS FOR PLAYING QUILLAX!", 13, 1))
        shot = cred.wait_screen("credits", credits_shown, timeout=10)
        pl.keep_png(shot)
        e.check(shot.colours(0, 0, 640, TOP) == {COLOURS[0]}, "the band above the text is not black")
        e.check(shot.colours(0, 480 - TOP, 640, TOP) == {COLOURS[0]}, "the band below the text is not black")
        sign_off = shot.colours(0, TOP + 22 * 16, 640, 16)
        e.check(sign_off == {COLOURS[0], COLOURS[10], COLOURS[7]},
                f"the sign-off is not light green on light grey: {sign_off}")
        # The cursor: an underline on lines 13 and 14 of line 24's first cell.
        cursor = [shot.colours(0, TOP + 23 * 16 + y, 8, 1) for y in range(16)]
        e.check(cursor[13] == cursor[14] == {COLOURS[7]} and cursor[12] == {COLOURS[0]},
                f"no cursor below the last line: {cursor}")
        time.sleep(1.0)
        e.check(cred.proc.poll() is None, "the credits did not wait")
        cred.key("space")
        code = cred.wait(5)
    finally:
        cred.kill()
    e.check(code == 0, f"the credits ended with {code} ({cred.err()})")
    out = cred.out()
    e.check(b"\x1b" not in out, f"codes in the credits' standard output: {out[:80]!r}")
    e.check(b"THANKS FOR PLAYING QUILLAX!\r\n" in out, f"the credits' text is not on standard output: {out!r}")

    # ---- The credits, ended by closing the window ----------------------------
    cred = pl.start("QLXCRED", audio="cred2.raw")
    try:
        cred.find_window()
        cred.wait_screen("credits-2", lambda s: line_matches(s, font, 0, "Quillax Credits, Etc.", 1, 7), timeout=10)
        e.request_close(cred.window)
        code = cred.wait(5)
    finally:
        cred.kill()
    e.check(code == 0, f"closed, the credits ended with {code}")

    # ---- The sound question, answered in the window ---------------------------
    playscr = e.Picture(pl.data("playscr.pic"))
    game = pl.start("QLXPLAY", "p", env={"SDL_AUDIODRIVER": "none"}, audio="play.raw")
    try:
        game.find_window()
        shot = game.wait_screen("question", lambda s: all(
            line_matches(s, font, row, text, 7, 0, col=0) for row, text in enumerate(QUESTION)), timeout=10)
        pl.keep_png(shot)
        game.key("n")
        game.wait_screen("play", lambda s: s.match_picture(playscr, 0, 0, src=(0, 0, 40, 480)) > 0.99,
                         timeout=10)
        game.key("Escape")
        code = game.wait(10)
    finally:
        game.kill()
    e.check(code == 1, f"the game ended with {code} ({game.err()})")
    expected = ("\n".join(QUESTION) + "\nThanks for playing Quillax.\n").encode()
    e.check(game.out() == expected, f"the game's standard output is {game.out()!r}")


if __name__ == "__main__":
    e.main(run)
