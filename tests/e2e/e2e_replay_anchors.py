#!/usr/bin/env python3
"""Two of the regression anchors (tests/replays) watched as a player
watches them, through the driving script: quillax --replay FILE --speed=N
in the window, fast-forward, shows the same pictures as quillax --verify
FILE finds headless (their digest), ends on the game's final screen with
its score across the foot, and closes with a key."""

import os
import re
import subprocess
import time

import qlx_e2e as e

ANCHORS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "replays")
PLAYED = ("level3", "held")


def digest_of(text):
    m = re.search(r"digest ([0-9a-f]{16})", text)
    e.check(m is not None, f"no digest in {text!r}")
    return m.group(1)


def run(bin_dir, data_dir, work):
    home = os.path.join(work, "anchors_home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, XDG_DATA_HOME=home, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="disk",
               SDL_DISKAUDIOFILE=os.path.join(work, "anchors_audio.raw"))
    quillax = os.path.join(bin_dir, "quillax")
    for name in PLAYED:
        anchor = os.path.join(ANCHORS, f"{name}.qlr")
        r = subprocess.run([quillax, "--verify", anchor], env=env, capture_output=True, text=True, timeout=60)
        e.check(r.returncode == 0, f"{name}: --verify: {r.stdout} {r.stderr}")
        headless = digest_of(r.stdout)
        score = re.search(r"score (\d+)", r.stdout).group(1)

        out = os.path.join(work, f"anchors_{name}.out")
        started = time.monotonic()
        with open(out, "wb") as f:
            proc = subprocess.Popen([quillax, "--replay", anchor, "--speed=64"], env=env, stdout=f,
                                    stderr=subprocess.STDOUT)
        try:
            e.wait_for(lambda: b"recorded game ended" in open(out, "rb").read() or proc.poll() is not None,
                       f"{name}: the end of the recording", 90)
            text = open(out, "rb").read().decode()
            e.check("as recorded" in text, f"{name}: the window's playing parted: {text}")
            e.check(digest_of(text) == headless, f"{name}: digest {digest_of(text)} in the window, {headless} headless")
            e.check(f"score {score}," in text, f"{name}: the score said is not {score}: {text}")
            e.log(f"{name}: played back in {time.monotonic() - started:.1f} s, digest {headless}")
            # The script runs the game as a child of its own: its window by name.
            ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quillax$"],
                                 capture_output=True, text=True, timeout=10).stdout.split()
            e.check(ids, f"{name}: no window at the end")
            e.xdotool("windowfocus", "--sync", ids[0])
            e.xdotool("key", "space")
            e.check(proc.wait(10) == 0, f"{name}: the final screen did not close with a key")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


if __name__ == "__main__":
    e.main(run)
