#!/usr/bin/env python3
"""SIGTERM, SIGINT and SIGHUP to the driving script, as a session manager,
timeout or a closed terminal sends them, while the real programs run: in
the main menu (SIGTERM), during play (SIGINT) and in the high-score view
(SIGHUP). Each time the run ends at once, its programs with it (none is
left running), with 128 + the signal: the programs die of these signals
(one that ended itself on the signal would give the run its own exit code
instead, which tests/script/quillax_script_test.sh checks); nothing runs
after it. Then the script's own message from the desktop: with a damaged
data file, QLXMSG's window shows it until a key, and the run ends with 1."""

import os
import shutil
import signal
import subprocess
import time

import qlx_e2e as e
import xdisplay


def descendants(pid):
    """The process ids below pid, children first."""
    out = []
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{tid}/children") as f:
                for child in f.read().split():
                    out.append(int(child))
                    out += descendants(int(child))
    except OSError:
        pass
    return out


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False


class Run:
    """The driving script of the build, started as a desktop menu does."""

    def __init__(self, bin_dir, work, name, data=None):
        self.home = os.path.join(work, name)
        shutil.rmtree(self.home, ignore_errors=True)
        os.makedirs(self.home)
        script = os.path.join(bin_dir, "quillax")
        if data:  # a copy of the build tree with its own data folder
            tree = os.path.join(work, name + "-tree")
            shutil.rmtree(tree, ignore_errors=True)
            os.makedirs(os.path.join(tree, "bin"))
            for f in ("quillax", "QLXINTRO", "QLXPLAY", "QLXCRED", "QLXMSG"):
                shutil.copy2(os.path.join(bin_dir, f), os.path.join(tree, "bin", f))
            shutil.copytree(data, os.path.join(tree, "data"))
            self.data = os.path.join(tree, "data")
            script = os.path.join(tree, "bin", "quillax")
        env = dict(os.environ, XDG_DATA_HOME=self.home, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="disk",
                   SDL_DISKAUDIOFILE=os.path.join(self.home, "audio.raw"))
        env.pop("QLX_TEXT", None)
        self.err_path = os.path.join(self.home, "run.err")
        self.proc = subprocess.Popen([script, "--no-intro"], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=open(self.err_path, "wb"))

    def err(self):
        return open(self.err_path, "rb").read().decode("utf-8", "replace").strip()


def run(bin_dir, data_dir, work):
    menu = e.Picture(os.path.join(data_dir, "main.pic"))
    playscr = e.Picture(os.path.join(data_dir, "playscr.pic"))
    table = e.Picture(os.path.join(data_dir, "qlxblunk.pic"))
    xd = xdisplay.XDisplay()

    def shows(picture, src=(0, 0, None, None)):
        def test():
            wins = xd.clients("Quillax")
            rows = xd.rows(wins[0][0], 0, 0, e.SCREEN_W, e.SCREEN_H) if wins else None
            if not rows:
                return False
            data = b"".join(rows)
            rgb = bytearray(len(data) // 4 * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
            return e.Shot(bytes(rgb), None).match_picture(picture, 0, 0, src=src) > 0.99
        return test

    def focus():
        wins = xd.clients("Quillax")
        e.check(bool(wins), "no window to type in")
        e.xdotool("windowfocus", "--sync", wins[0][0])

    cases = [
        ("SIGTERM", signal.SIGTERM, "the main menu", []),
        ("SIGINT", signal.SIGINT, "play", ["1"]),
        ("SIGHUP", signal.SIGHUP, "the high-score view", ["3"]),
    ]
    try:
        for name, sig, where, keys in cases:
            r = Run(bin_dir, work, f"signals-{name}")
            try:
                e.wait_for(shows(menu), f"{name}: the menu", 15)
                for k in keys:
                    focus()
                    e.xdotool("key", k)
                if where == "play":
                    e.wait_for(shows(playscr, (0, 0, 40, 480)), f"{name}: the play screen", 20)
                elif where == "the high-score view":
                    e.wait_for(shows(table, (0, 0, 640, 150)), f"{name}: the high scores", 20)
                tree = descendants(r.proc.pid)
                e.check(tree, f"{name}: no program runs under the script")
                sent = time.monotonic()
                r.proc.send_signal(sig)
                try:
                    code = r.proc.wait(5)
                except subprocess.TimeoutExpired:
                    raise e.Failure(f"{name} in {where}: the run did not end within 5 s")
                took = time.monotonic() - sent
                e.wait_for(lambda: not any(alive(p) for p in tree), f"{name}: its programs gone", 5)
            finally:
                if r.proc.poll() is None:
                    r.proc.kill()
                    r.proc.wait()
            e.check(code == 128 + sig, f"{name} in {where}: the run ended with {code}, not {128 + sig} "
                                       f"({r.err()})")
            time.sleep(0.2)
            e.check(not xd.clients("Quillax"), f"{name} in {where}: a window is still up")
            e.log(f"{name} in {where}: the run and its programs ended in {took * 1000:.0f} ms, exit code {code}")

        # The script's own message, where the player looks.
        r = Run(bin_dir, work, "message", data=data_dir)
        with open(os.path.join(r.data, "playscr.pic"), "r+b") as f:
            f.truncate(1000)
        try:
            e.wait_for(lambda: bool(xd.clients("Quillax")), "the message's window", 10)
            time.sleep(0.5)
            e.check(r.proc.poll() is None, "the run ended without waiting for a key")
            wins = xd.clients("Quillax")
            rows = xd.rows(wins[0][0], 0, 40, e.SCREEN_W, 16)  # the first text line
            lit = sum(1 for row in rows for i in range(0, len(row), 4) if row[i:i + 3] != b"\0\0\0")
            e.check(lit > 200, f"the message's first line is not on the window ({lit} lit pixels)")
            focus()
            e.xdotool("key", "space")
            code = r.proc.wait(5)
        finally:
            if r.proc.poll() is None:
                r.proc.kill()
                r.proc.wait()
        e.check(code == 1, f"the damaged data: exit code {code}, not 1")
        size = os.path.getsize(os.path.join(data_dir, "playscr.pic"))
        said = f"playscr.pic (1000 bytes, {size:,} expected)"
        e.check(r.err().endswith(f"is damaged: {said}"), f"standard error says {r.err()!r}, not ... {said}")
        e.log(f"the damaged data said in the window and on standard error: {r.err()}")
    finally:
        xd.close()


if __name__ == "__main__":
    e.main(run)
