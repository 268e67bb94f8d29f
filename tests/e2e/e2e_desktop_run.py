#!/usr/bin/env python3
# xvfb: -screen 0 1024x768x24
"""A run started the way a desktop menu starts it (the driving script,
standard input /dev/null, output to a file, no terminal), under openbox
and the server's normal key repeat, watched from outside: the window
is there while the launcher is still in its text-mode waits (its empty
text screen, black), before the menu; the game follows; after Esc in the
game the next launcher's window takes the focus, so a "3" typed at once,
to whatever window has the focus, reaches its menu and opens the high
scores; Esc, Esc: the credits, a key, and the run ends with 0. Every
switch between two programs is logged with how long no window was up
(bench/desktop measures it; nothing here asserts a time)."""

import os
import shutil
import subprocess
import time

import qlx_e2e as e
import xdisplay


def run(bin_dir, data_dir, work):
    home = os.path.join(work, "desktop_home")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    menu = e.Picture(os.path.join(data_dir, "main.pic"))
    playscr = e.Picture(os.path.join(data_dir, "playscr.pic"))
    table = e.Picture(os.path.join(data_dir, "qlxblunk.pic"))
    env = dict(os.environ, XDG_DATA_HOME=home, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="disk",
               SDL_DISKAUDIOFILE=os.path.join(work, "desktop_audio.raw"))
    env.pop("QLX_TEXT", None)
    xd = xdisplay.XDisplay()
    watcher = xdisplay.Watcher()
    with e.WindowManager("openbox"):
        watcher.start()
        out = open(os.path.join(work, "desktop_run.out"), "wb")
        started = time.monotonic()
        run = subprocess.Popen([os.path.join(bin_dir, "quillax"), "--no-intro"], env=env,
                               stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)

        def current():
            wins = xd.clients("Quillax")
            return wins[0][0] if wins else None

        def shot():
            """The Quillax window's picture now (None when there is none,
            or it went as it was read)."""
            w = current()
            rows = xd.rows(w, 0, 0, e.SCREEN_W, e.SCREEN_H) if w else None
            if not rows:
                return None
            data = b"".join(rows)
            rgb = bytearray(len(data) // 4 * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
            return e.Shot(bytes(rgb), None)

        def wait_screen(label, test, timeout):
            end = time.monotonic() + timeout
            while time.monotonic() < end:
                e.check(run.poll() is None, f"the run ended (code {run.returncode}) waiting for {label}")
                s = shot()
                if s and test(s):
                    return s
                time.sleep(0.05)
            raise e.Failure(f"{label} did not appear within {timeout} s")

        def focus_on_it(what):
            e.wait_for(lambda: current() is not None and xd.focused() == current(),
                       f"the focus on {what}'s window", 5)

        def key(name):
            # To whatever window has the focus, as the player types.
            subprocess.run(["xdotool", "key", name], check=True, timeout=10)

        try:
            # The launcher's window is up before its menu: its text screen.
            e.wait_for(lambda: current() is not None, "the first window", 10)
            first = (time.monotonic() - started) * 1000
            s = shot()
            e.check(s is not None and len(s.colours(0, 0, 640, 480)) <= 2,
                    "the first window is not the launcher's empty text screen")
            e.log(f"first window {first:.0f} ms after the start, the text screen on it")
            wait_screen("menu", lambda s: s.match_picture(menu, 0, 0) > 0.99, 15)
            # Not a speed: the launcher's text-mode waits alone are 2 s, and
            # the window stood through them.
            before_menu = time.monotonic() - started - first / 1000
            e.check(before_menu > 1.5, f"the window came only {before_menu:.1f} s before the menu")
            focus_on_it("the launcher")
            key("1")
            wait_screen("play", lambda s: s.match_picture(playscr, 0, 0, src=(0, 0, 40, 480)) > 0.99, 20)
            focus_on_it("the game")
            game_pid = watcher.pids_seen()[-1]
            # Esc to the game (again until it has ended: the game reads keys
            # only once its play has begun, a moment after the play screen
            # shows), then "3" at once to whatever has the focus: the next
            # launcher, in its text-mode waits, takes it.
            end = time.monotonic() + 10
            while watcher.pids_seen()[-1] == game_pid:
                e.check(time.monotonic() < end, "the game did not end on Esc within 10 s")
                key("Escape")
                t = time.monotonic() + 0.5
                while time.monotonic() < t and watcher.pids_seen()[-1] == game_pid:
                    time.sleep(0.005)
            key("3")
            wait_screen("high-scores", lambda s: s.match_picture(table, 0, 0, src=(0, 0, 640, 150)) > 0.99, 20)
            focus_on_it("the high scores")
            key("space")
            wait_screen("menu-again", lambda s: s.match_picture(menu, 0, 0) > 0.99, 20)
            focus_on_it("the launcher")
            key("Escape")
            time.sleep(1.0)  # the credits
            focus_on_it("the credits")
            key("space")
            code = run.wait(15)
        finally:
            if run.poll() is None:
                run.kill()
                run.wait()
            watcher.finish()
            xd.close()
    e.check(code == 0, f"the run ended with {code}, not 0")
    pids = watcher.pids_seen()
    e.check(len(pids) == 6, f"{len(pids)} programs showed a window, not 6 (launcher, game, launcher, "
                            "high scores, launcher, credits)")
    e.log("no window between programs for " + ", ".join(f"{g:.0f}" for g in watcher.gaps()) + " ms")


if __name__ == "__main__":
    e.main(run)
