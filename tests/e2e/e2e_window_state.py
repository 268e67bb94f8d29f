#!/usr/bin/env python3
# xvfb: -screen 0 1920x1080x24 -ardelay 60000
"""The window keeps its state across program switches, with a window
manager on a 1920 x 1080 screen. On a first run the launcher's window is
1280 x 960 (the largest whole scale in about 80 % of the desktop). Resized
and moved there, then "1": the game's window opens at that size and in
that place. Alt+Enter in the game, Esc: the launcher opens in full screen,
never shown at its windowed size as it opens or as it closes (watched from
outside); Alt+Enter there gives the kept window back. Started with
QLX_WINDOW=window (the script's --window), it opens as a window of the kept
size, and the kept state stays full screen."""

import subprocess
import time

import qlx_e2e as e
import xdisplay

SIZE = (1500, 1000)
PLACE = (60, 30)


def state(pl):
    try:
        text = pl.read("window.state").decode()
    except FileNotFoundError:
        return {}
    return dict(line.split("=", 1) for line in text.split())


def size_of(prog):
    return e.geometry(prog.window)[2:]


def look(pl, prog, label):
    """A picture of the whole window, whatever its size, kept for a look."""
    png = pl.path(f"{label}.png")
    subprocess.run(["import", "-window", str(prog.window), png], capture_output=True, timeout=20)
    return png


def launcher_opens(pl, size, what, label, env=None):
    """The launcher without its introduction opens at size, and is seen at
    no other size while it is up; Esc quits it."""
    watcher = xdisplay.Watcher()
    watcher.start()
    launcher = pl.start("QLXINTRO", "h", audio=f"{label}.raw", env=env)
    try:
        launcher.find_window()
        e.wait_for(lambda: size_of(launcher) == size, f"the launcher in {what}", 10)
        time.sleep(1)
        e.log(f"the launcher opened in {what}: {look(pl, launcher, label)}")
        launcher.key("Escape")
        code = launcher.wait(10)
        time.sleep(0.1)
    finally:
        launcher.kill()
        watcher.finish()
    e.check(code == 3, f"the launcher ended with {code}, not 3")
    seen = watcher.sizes_of(launcher.pid)
    e.check(seen == [size], f"the launcher in {what} was seen at {seen}, not {size} alone")


def launcher_leaves_full_screen(pl, place):
    """Opened in full screen, Alt+Enter gives the kept window back: its
    size, and (within a frame's border) the place it was moved to."""
    launcher = pl.start("QLXINTRO", "h", audio="leave-full-screen.raw")
    try:
        launcher.find_window()
        e.wait_for(lambda: size_of(launcher) == (1920, 1080), "the launcher in full screen", 10)
        time.sleep(0.5)
        launcher.key("alt+Return")
        e.wait_for(lambda: size_of(launcher) == SIZE, f"the launcher back in a window of {SIZE}", 10)
        e.wait_for(lambda: state(pl).get("fullscreen") == "0", "the window kept", 10)
        # Window managers differ on whether a move asked of a managed window
        # places its frame or its inside: within a frame's border of it.
        near = lambda: all(abs(a - b) <= 8 for a, b in zip(e.geometry(launcher.window)[:2], place))  # noqa: E731
        e.wait_for(near, f"the window back at {place}", 10)
        e.check(state(pl).get("width") == str(SIZE[0]), f"window.state holds {state(pl)}")
        launcher.key("alt+Return")
        e.wait_for(lambda: state(pl).get("fullscreen") == "1", "full screen kept again", 10)
        launcher.key("Escape")
        code = launcher.wait(10)
    finally:
        launcher.kill()
    e.check(code == 3, f"the launcher ended with {code}, not 3")


def run(bin_dir, data_dir, work):
    pl = e.Player(bin_dir, data_dir, work, "window_state")
    with e.WindowManager():
        launcher = pl.start("QLXINTRO", "h")
        try:
            launcher.find_window()
            e.wait_for(lambda: size_of(launcher) == (1280, 960), "the first run's window at 1280 x 960", 10)
            first_place = e.geometry(launcher.window)[:2]
            e.xdotool("windowsize", launcher.window, *SIZE)
            e.wait_for(lambda: state(pl).get("width") == str(SIZE[0]), "the new size kept", 10)
            e.check(size_of(launcher) == SIZE, f"the launcher's window is {size_of(launcher)}")
            e.xdotool("windowmove", launcher.window, *PLACE)
            e.wait_for(lambda: e.geometry(launcher.window)[:2] != first_place, "the window moved", 10)
            place = e.geometry(launcher.window)[:2]
            time.sleep(0.7)  # kept half a second after the last change
            look(pl, launcher, "launcher-resized")
            launcher.key("1")
            code = launcher.wait(20)
        finally:
            launcher.kill()
        e.check(code == 5, f"the launcher ended with {code}, not 5 ({launcher.err()})")
        kept = state(pl)
        e.check({k: kept.get(k) for k in ("width", "height", "scale", "fullscreen", "display")} ==
                {"width": "1500", "height": "1000", "scale": "2", "fullscreen": "0", "display": "0"},
                f"window.state holds {kept}")
        e.check("x" in kept and "y" in kept, f"window.state keeps no place: {kept}")

        game = pl.start("QLXPLAY", "p")
        try:
            game.find_window()
            e.check(size_of(game) == SIZE, f"the game's window is {size_of(game)}, not the launcher's {SIZE}")
            e.check(e.geometry(game.window)[:2] == place,
                    f"the game's window is at {e.geometry(game.window)[:2]}, not the launcher's {place}")
            time.sleep(1)
            e.log(f"the game's window opened at {size_of(game)}: {look(pl, game, 'game-kept-size')}")
            game.key("alt+Return")
            e.wait_for(lambda: size_of(game) == (1920, 1080), "the game in full screen", 10)
            e.wait_for(lambda: state(pl).get("fullscreen") == "1", "full screen kept", 10)
            game.key("Escape")
            code = game.wait(20)
        finally:
            game.kill()
        e.check(code == 1, f"the game ended with {code}, not 1 ({game.err()})")

        launcher_opens(pl, (1920, 1080), "full screen", "launcher-full-screen")
        launcher_leaves_full_screen(pl, place)
        launcher_opens(pl, SIZE, f"a window of {SIZE}", "launcher-window-asked", {"QLX_WINDOW": "window"})
        e.check(state(pl).get("fullscreen") == "1", f"the run's --window was kept: {state(pl)}")


if __name__ == "__main__":
    e.main(run)
