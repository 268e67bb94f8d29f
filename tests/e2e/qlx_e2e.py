"""Shared pieces of the end-to-end runs: a player folder, the shipped
programs started in it, the X display (window search, focus, keys, the
window manager's close request, screenshots) and the data files decoded
to compare the screen with (PCX pictures, letter images, high.dat).

Each run script is started by CTest under xvfb-run with three arguments:
the folder of the programs, the folder of the data and a work folder.
"""

import ctypes
import ctypes.util
import os
import select
import shutil
import struct
import subprocess
import sys
import termios
import time

SCREEN_W, SCREEN_H = 640, 480


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def wait_for(cond, what, timeout):
    end = time.monotonic() + timeout
    while not cond():
        if time.monotonic() > end:
            raise Failure(f"{what}: not within {timeout} s")
        time.sleep(0.02)


def log(*args):
    print(*args, flush=True)


# ---- Data files -------------------------------------------------------------

def expand6(c8):
    """What the display shows for an 8-bit picture component: the picture's
    palette is cut to 6 bits (divided by 4) and shown at 8 bits again."""
    v = c8 >> 2
    return v * 255 // 63


class Picture:
    """An 8-bit single-plane PCX: width, height, indices row by row, and the
    palette as the display shows it (6-bit components expanded)."""

    def __init__(self, path):
        data = open(path, "rb").read()
        check(len(data) >= 128 + 769 and data[0] == 0x0A, f"{path}: not a PCX picture")
        xmin, ymin, xmax, ymax = struct.unpack_from("<4H", data, 4)
        self.width, self.height = xmax - xmin + 1, ymax - ymin + 1
        bpl = struct.unpack_from("<H", data, 66)[0]
        check(data[3] == 8 and data[65] == 1 and bpl >= self.width, f"{path}: not 8-bit one plane")
        check(data[-769] == 0x0C, f"{path}: no 256-colour palette")
        pal = data[-768:]
        self.palette = [tuple(expand6(pal[3 * i + k]) for k in range(3)) for i in range(256)]
        out = bytearray()
        need = bpl * self.height
        pos = 128
        end = len(data) - 769
        while len(out) < need and pos < end:
            b = data[pos]
            pos += 1
            if b >= 0xC0:
                out += bytes([data[pos]]) * (b & 0x3F)
                pos += 1
            else:
                out.append(b)
        check(len(out) >= need, f"{path}: picture data cut short")
        self.pixels = bytearray()
        for y in range(self.height):
            self.pixels += out[y * bpl:y * bpl + self.width]

    def index(self, x, y):
        return self.pixels[y * self.width + x]


def letter_images(path):
    """The 28 images of the letter file: A..Z, the wild letter, the bomb,
    each (width, height, indices)."""
    data = open(path, "rb").read()
    images, pos = [], 0
    while pos + 4 <= len(data) and len(images) < 28:
        w1, h1 = struct.unpack_from("<2H", data, pos)
        w, h = w1 + 1, h1 + 1
        images.append((w, h, data[pos + 4:pos + 4 + w * h]))
        pos += 4 + w * h
    check(len(images) == 28, f"{path}: {len(images)} letter images, not 28")
    return images


HIGH_SIZE = 190


def read_high(path):
    """high.dat as ten (name, score, words, level) entries."""
    data = open(path, "rb").read()
    check(len(data) == HIGH_SIZE, f"high.dat is {len(data)} bytes, not {HIGH_SIZE}")
    entries = []
    for i in range(10):
        name = data[11 * i:11 * i + 11].split(b"\0")[0].decode("latin-1")
        score = struct.unpack_from("<I", data, 110 + 4 * i)[0]
        words = struct.unpack_from("<h", data, 150 + 2 * i)[0]
        level = struct.unpack_from("<h", data, 170 + 2 * i)[0]
        entries.append((name, score, words, level))
    return entries


def make_high(entries):
    names = b"".join(n.encode().ljust(11, b"\0") for n, _, _, _ in entries)
    return (names + b"".join(struct.pack("<I", s) for _, s, _, _ in entries)
            + b"".join(struct.pack("<h", w) for _, _, w, _ in entries)
            + b"".join(struct.pack("<h", l) for _, _, _, l in entries))


# ---- Screenshots --------------------------------------------------------------

class Shot:
    """The window's 640 x 480 pixels as RGB triples."""

    def __init__(self, rgb, path):
        self.rgb, self.path = rgb, path

    def pixel(self, x, y):
        i = 3 * (y * SCREEN_W + x)
        return tuple(self.rgb[i:i + 3])

    def match_picture(self, pic, x0, y0, palette=None, src=(0, 0, None, None)):
        """Share of the pixels of pic (or of its part src = (sx, sy, w, h))
        drawn at (x0, y0) that show the colour its index has in palette
        (default: the picture's own)."""
        pal = palette or pic.palette
        sx, sy, w, h = src
        w = pic.width - sx if w is None else w
        h = pic.height - sy if h is None else h
        good = total = 0
        for y in range(h):
            for x in range(w):
                X, Y = x0 + x, y0 + y
                if not (0 <= X < SCREEN_W and 0 <= Y < SCREEN_H):
                    continue
                total += 1
                if self.pixel(X, Y) == pal[pic.index(sx + x, sy + y)]:
                    good += 1
        return good / total if total else 0.0

    def match_block(self, block, x0, y0, palette):
        w, h, px = block
        good = sum(1 for y in range(h) for x in range(w)
                   if self.pixel(x0 + x, y0 + y) == palette[px[y * w + x]])
        return good / (w * h)

    def colours(self, x0, y0, w, h):
        return {self.pixel(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w)}


# ---- X display ----------------------------------------------------------------

class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessage), ("pad", ctypes.c_long * 24)]


def _xlib():
    name = ctypes.util.find_library("X11") or "libX11.so.6"
    x = ctypes.CDLL(name)
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(_XEvent)]
    for f in ("XSync", "XCloseDisplay"):
        getattr(x, f).argtypes = [ctypes.c_void_p] + ([ctypes.c_int] if f == "XSync" else [])
    return x


def request_close(window):
    """What a window manager sends when the user closes a window:
    WM_PROTOCOLS / WM_DELETE_WINDOW."""
    x = _xlib()
    dpy = x.XOpenDisplay(None)
    check(dpy, "cannot open the X display")
    ev = _XEvent()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.window = window
    ev.xclient.message_type = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.l[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    ev.xclient.l[1] = 0  # CurrentTime
    x.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev))
    x.XSync(dpy, 0)
    x.XCloseDisplay(dpy)


def xdotool(*args, timeout=15):
    r = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=timeout)
    check(r.returncode == 0, f"xdotool {' '.join(map(str, args))}: {r.stderr.strip()}")
    return r.stdout


def set_layout(layout):
    """The keyboard layout of the display (setxkbmap), checked: the server
    must have another client connected, or it resets to its default one
    when setxkbmap disconnects."""
    r = subprocess.run(["setxkbmap", layout], capture_output=True, text=True, timeout=20)
    check(r.returncode == 0, f"setxkbmap {layout}: {r.stderr.strip()}")
    q = subprocess.run(["setxkbmap", "-query"], capture_output=True, text=True, timeout=20)
    check(f"layout:     {layout}" in q.stdout, f"the layout is not {layout}: {q.stdout.strip()}")


def geometry(window):
    """The window's inside as the X server has it: (x, y, width, height)."""
    r = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True, timeout=10)
    check(r.returncode == 0, f"xwininfo: {r.stderr.strip()}")
    fields = {}
    for line in r.stdout.splitlines():
        key, _, value = line.strip().partition(":")
        fields[key] = value.strip()
    return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


class WindowManager:
    """A window manager on the display, for what only a window manager does:
    full screen, decorations, placement, the focus of new windows. evilwm
    is small; openbox is one a desktop may have, with focus-stealing rules
    of its own."""

    COMMANDS = {"evilwm": ["evilwm", "-fn", "fixed"],  # the X server's built-in font: no font package
                "openbox": ["openbox", "--sm-disable"]}

    def __init__(self, name="evilwm"):
        self.name = name

    def __enter__(self):
        check(shutil.which(self.name) is not None, f"{self.name} is missing (scripts/install-deps installs it)")
        self.proc = subprocess.Popen(self.COMMANDS[self.name], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        time.sleep(0.3)
        check(self.proc.poll() is None, f"{self.name} ended at once (code {self.proc.returncode})")
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait(10)


# ---- Programs in a player folder -------------------------------------------------

class Player:
    """A player folder as the driving script lays it out: the read-only data
    linked, the writable files (settings, high scores) copied."""

    def __init__(self, bin_dir, data_dir, work, name):
        self.bin_dir, self.data_dir = bin_dir, data_dir
        self.dir = os.path.join(work, name)
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        for f in sorted(os.listdir(data_dir)):
            src = os.path.join(data_dir, f)
            if not os.path.isfile(src):
                continue
            if f.endswith(".cfg") or f == "high.dat":
                shutil.copyfile(src, os.path.join(self.dir, f))
            else:
                os.symlink(src, os.path.join(self.dir, f))
        self.shots = 0

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def data(self, name):
        return os.path.join(self.data_dir, name)

    def start(self, program, *args, audio="audio.raw", env=None, tty=False):
        return Program(self, program, list(args), audio, env or {}, tty)

    def start_game_on_terminal(self, check_raw=False):
        """QLXPLAY on a pseudo-terminal with no sound device: the sound
        question is answered "n" there (after checking the terminal went
        raw, if asked), then the play screen is waited for. Gives the
        program and the terminal's mode from before it asked."""
        playscr = Picture(self.data("playscr.pic"))
        # "none" names no audio driver: no device is found.
        game = self.start("QLXPLAY", "p", env={"SDL_AUDIODRIVER": "none"}, tty=True)
        try:
            mode_before = game.terminal_mode()
            game.read_terminal(b"( Hit 'Y' for yes; any other key for no )")
            if check_raw:
                # The key is read raw, without echo: the terminal is changed now.
                wait_for(lambda: game.terminal_mode() != mode_before, "the terminal in raw mode", 5)
            # The program empties its waiting keys before it reads the
            # answer, so a key typed while it still does so is gone: answer
            # again until the window shows.
            for attempt in range(10):
                game.type_terminal(b"n")
                try:
                    game.find_window(timeout=2)
                    break
                except Failure:
                    if attempt == 9:
                        raise
            game.wait_screen("play", lambda s: s.match_picture(playscr, 0, 0, src=(0, 0, 40, 480)) > 0.99,
                             timeout=10)
        except BaseException:
            game.kill()
            raise
        return game, mode_before

    def screenshot(self, window, label):
        """The window's contents now, kept beside the run as raw RGB
        (keep_png makes a PNG of it)."""
        self.shots += 1
        raw = self.path(f"shot{self.shots:02d}-{label}.rgb")
        r = subprocess.run(["import", "-window", str(window), "-depth", "8", f"rgb:{raw}"],
                           capture_output=True, text=True, timeout=20)
        check(r.returncode == 0, f"import: {r.stderr.strip()}")
        rgb = open(raw, "rb").read()
        check(len(rgb) == SCREEN_W * SCREEN_H * 3,
              f"the window is not {SCREEN_W} x {SCREEN_H} ({len(rgb)} bytes of RGB)")
        return Shot(rgb, raw)

    def keep_png(self, shot):
        png = shot.path[:-4] + ".png"
        subprocess.run(["convert", "-size", f"{SCREEN_W}x{SCREEN_H}", "-depth", "8",
                        f"rgb:{shot.path}", png], capture_output=True, timeout=20)
        return png


class Program:
    """One shipped program running in the player folder, its output
    captured, its sound going to a file through SDL's disk driver."""

    def __init__(self, player, program, args, audio, env_extra, tty):
        self.player = player
        env = dict(os.environ)
        env["SDL_VIDEODRIVER"] = "x11"
        env["SDL_AUDIODRIVER"] = "disk"
        self.audio = player.path(audio)
        env["SDL_DISKAUDIOFILE"] = self.audio
        env.update(env_extra)
        self.out_path = player.path(f"{program}.out")
        self.err_path = player.path(f"{program}.err")
        # With tty, standard input and output are a terminal that the test
        # types on and reads (master); otherwise no input and a file.
        self.master = self.tty = None
        if tty:
            self.master, self.tty = os.openpty()
            stdin = stdout = self.tty
        else:
            stdin, stdout = subprocess.DEVNULL, open(self.out_path, "wb")
        self.proc = subprocess.Popen([os.path.join(player.bin_dir, program), *args], cwd=player.dir,
                                     env=env, stdin=stdin, stdout=stdout,
                                     stderr=open(self.err_path, "wb"))
        self.window = None
        self.name = program
        self.terminal = b""

    def read_terminal(self, until, timeout=10):
        """What the program wrote on its terminal, once it holds until."""
        end = time.monotonic() + timeout
        while until not in self.terminal and time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    self.terminal += os.read(self.master, 4096)
                except OSError:
                    break
        check(until in self.terminal, f"{self.name} did not write {until!r} on its terminal "
                                      f"(it wrote {self.terminal!r})")
        return self.terminal

    def type_terminal(self, data):
        os.write(self.master, data)

    def terminal_mode(self):
        return termios.tcgetattr(self.tty)

    @property
    def pid(self):
        return self.proc.pid

    def find_window(self, timeout=20):
        """Waits for the program's visible window and gives it the focus."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            check(self.proc.poll() is None, f"{self.name} ended (code {self.proc.returncode}) "
                                            f"before showing its window: {self.err()}")
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                               capture_output=True, text=True, timeout=10)
            ids = r.stdout.split()
            if ids:
                self.window = int(ids[0])
                # A window that is hidden again at once (a switch back to
                # text mode) cannot take the focus: look again.
                try:
                    f = subprocess.run(["xdotool", "windowfocus", "--sync", str(self.window)],
                                       capture_output=True, text=True, timeout=5)
                    if f.returncode == 0:
                        return self.window
                except subprocess.TimeoutExpired:
                    pass
            time.sleep(0.05)
        raise Failure(f"{self.name} showed no window within {timeout} s")

    def focus(self):
        xdotool("windowfocus", "--sync", self.window)

    def key(self, *keys, delay=60):
        self.focus()
        xdotool("key", "--delay", delay, *keys)

    def keydown(self, key):
        self.focus()
        xdotool("keydown", key)

    def keyup(self, key):
        xdotool("keyup", key)

    def shot(self, label):
        return self.player.screenshot(self.window, label)

    def wait_screen(self, label, test, timeout=30, interval=0.15):
        """Screenshots until test(shot) holds; the last one is kept as a PNG."""
        end = time.monotonic() + timeout
        last = None
        while time.monotonic() < end:
            check(self.proc.poll() is None,
                  f"{self.name} ended (code {self.proc.returncode}) while waiting for {label}")
            if last:
                os.remove(last.path)
            last = self.shot(label)
            if test(last):
                return last
            time.sleep(interval)
        png = self.player.keep_png(last) if last else "none"
        raise Failure(f"{label} did not appear within {timeout} s (last screen: {png})")

    def wait(self, timeout=20):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise Failure(f"{self.name} did not end within {timeout} s")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def out(self):
        if self.master is not None:
            while select.select([self.master], [], [], 0)[0]:
                try:
                    chunk = os.read(self.master, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                self.terminal += chunk
            return self.terminal
        return open(self.out_path, "rb").read()

    def err(self):
        return open(self.err_path, "rb").read().decode("utf-8", "replace").strip()

    def audio_samples(self, max_bytes=None):
        """The samples written so far by the disk driver (signed 16-bit)."""
        if not os.path.exists(self.audio):
            return []
        data = open(self.audio, "rb").read(max_bytes)
        data = data[:len(data) // 2 * 2]
        return struct.unpack(f"<{len(data) // 2}h", data)


def main(run):
    """Runs run(bin_dir, data_dir, work) and reports its outcome."""
    if len(sys.argv) != 4:
        print(f"usage: {sys.argv[0]} BIN_DIR DATA_DIR WORK_DIR", file=sys.stderr)
        sys.exit(2)
    for tool in ("xdotool", "import", "convert"):
        if shutil.which(tool) is None:
            print(f"missing tool: {tool} (scripts/install-deps installs it)", file=sys.stderr)
            sys.exit(1)
    if not os.environ.get("DISPLAY"):
        print("no X display: run under xvfb-run", file=sys.stderr)
        sys.exit(1)
    bin_dir, data_dir, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    started = time.monotonic()
    try:
        run(bin_dir, data_dir, work)
    except Failure as e:
        print(f"FAILED: {e}", file=sys.stderr, flush=True)
        sys.exit(1)
    log(f"passed in {time.monotonic() - started:.1f} s")
