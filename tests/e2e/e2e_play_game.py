#!/usr/bin/env python3
"""A whole game in the real window, timed events off, sound effects on:
Down held until the pit is full, the game-over picture, a key, a name
typed on the new-high-score picture, the table, a key. Exit code 3, the
name and the score in high.dat, every screen checked against the colours
of its pictures, and the effects heard in the audio output."""

import qlx_e2e as e

# A table that any score above 5 leads.
OLD_TABLE = [("ANNA", 5, 2, 0), ("BERT", 4, 1, 0), ("CARL", 3, 1, 0), ("DORA", 2, 0, 0),
             ("EMIL", 1, 0, 0)] + [("", 0, 0, 0)] * 5
NAME = "tester"


def run(bin_dir, data_dir, work):
    pl = e.Player(bin_dir, data_dir, work, "play_game")
    pl.write("quillax2.cfg", "0 1 0\r\n")   # effects on, music off, no timed events
    pl.write("high.dat", e.make_high(OLD_TABLE))
    playscr = e.Picture(pl.data("playscr.pic"))
    tile = e.Picture(pl.data("t1.pic"))
    gameover = e.Picture(pl.data("gameover.pic"))
    newhigh = e.Picture(pl.data("qlxscore.pic"))
    table = e.Picture(pl.data("qlxblunk.pic"))
    letters = e.letter_images(pl.data("LET3D.DAT"))
    pal = playscr.palette

    game = pl.start("QLXPLAY", "p")
    try:
        game.find_window()

        # The play screen: its picture around the pit, the first pattern's
        # tile in the empty cells of the bottom row.
        def play_screen(s):
            return (s.match_picture(playscr, 0, 0, src=(0, 0, 40, 480)) > 0.99
                    and all(s.match_picture(tile, 40 * c, 400, pal, src=(0, 0, 40, 40)) > 0.99
                            for c in (1, 2, 9, 10)))
        game.wait_screen("play", play_screen, timeout=10)

        game.keydown("Down")

        def over(s):
            return s.match_picture(gameover, 40, 150, pal) > 0.99
        shot = game.wait_screen("gameover", over, timeout=60)
        # The pit was filled in the start column: its bottom cell shows a letter.
        bottom = max(shot.match_block(img, 200, 400, pal) for img in letters[:26])
        e.check(bottom == 1.0, f"the bottom cell of column 5 shows no letter image ({bottom:.3f})")
        e.check(shot.match_picture(playscr, 0, 0, src=(0, 0, 40, 480)) > 0.99,
                "the play screen's frame is gone under the game-over picture")
        # Letters have landed with the effects on (the music is off): heard.
        heard = sum(1 for v in game.audio_samples() if abs(v) > 64)
        e.check(heard > 100, f"the audio output is silent after the landings ({heard} loud samples)")
        game.keyup("Down")

        game.key("space")
        game.wait_screen("newhigh", lambda s: s.match_picture(newhigh, 0, 0, pal) > 0.95, timeout=10)
        game.key(*NAME)
        # The name is typed in colour 20 from x 258 on: its last letter shows.
        last = 258 + 8 * (len(NAME) - 1)
        game.wait_screen("name", lambda s: pal[20] in s.colours(last, 339, 8, 8)
                         and s.match_picture(newhigh, 0, 0, pal, src=(0, 0, 640, 300)) > 0.99, timeout=10)
        game.key("Return")

        def table_shown(s):
            first = NAME[0].upper()
            return (s.match_picture(table, 0, 0, src=(0, 0, 640, 150)) > 0.99
                    and s.match_block(letters[ord(first) - 65], 20, 160, table.palette) == 1.0)
        game.wait_screen("table", table_shown, timeout=10)
        game.key("space")
        code = game.wait(15)
    finally:
        game.kill()

    e.check(code == 3, f"exit code {code}, not 3 ({game.err()})")
    e.check(game.out() == b"", f"unexpected output with the effects on: {game.out()!r}")
    high = e.read_high(pl.path("high.dat"))
    e.check(high[0][0] == NAME.upper(), f"entry 0 is {high[0]}, not {NAME.upper()}")
    e.check(high[0][1] > OLD_TABLE[0][1], f"the new score {high[0][1]} is not above {OLD_TABLE[0][1]}")
    e.check(high[1:] == OLD_TABLE[:9], f"the old entries did not move down one place: {high[1:]}")
    e.log(f"score {high[0][1]}, words {high[0][2]}, level {high[0][3]}")


if __name__ == "__main__":
    e.main(run)
