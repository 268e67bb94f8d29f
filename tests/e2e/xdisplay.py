"""The X display seen from outside a program, as the end-to-end checks that
sample the window and bench/run use it: the program's window found by its
process id, keys sent through XTEST, and the window's pixels read back
(XGetImage) fast enough to time a change to the millisecond. Xlib and
libXtst through ctypes (no extra Python packages).
"""

import ctypes
import ctypes.util
import threading
import time


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


IS_VIEWABLE = 2
ZPIXMAP = 2
XA_CARDINAL = 6
KEYSYMS = {"Down": 0xFF54, "Left": 0xFF51, "Right": 0xFF53, "Escape": 0xFF1B, "Return": 0xFF0D, "F1": 0xFFBE}


def _load():
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    t = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    vp, ul = ctypes.c_void_p, ctypes.c_ulong
    x.XOpenDisplay.restype = vp
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XCloseDisplay.argtypes = [vp]
    x.XDefaultRootWindow.restype = ul
    x.XDefaultRootWindow.argtypes = [vp]
    x.XInternAtom.restype = ul
    x.XInternAtom.argtypes = [vp, ctypes.c_char_p, ctypes.c_int]
    x.XQueryTree.argtypes = [vp, ul, ctypes.POINTER(ul), ctypes.POINTER(ul),
                             ctypes.POINTER(ctypes.POINTER(ul)), ctypes.POINTER(ctypes.c_uint)]
    x.XGetWindowProperty.argtypes = [vp, ul, ul, ctypes.c_long, ctypes.c_long, ctypes.c_int, ul,
                                     ctypes.POINTER(ul), ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ul), ctypes.POINTER(ul),
                                     ctypes.POINTER(ctypes.c_void_p)]
    x.XGetWindowAttributes.argtypes = [vp, ul, ctypes.POINTER(_XWindowAttributes)]
    x.XGetImage.restype = ctypes.POINTER(_XImage)
    x.XGetImage.argtypes = [vp, ul, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                            ul, ctypes.c_int]
    x.XFree.argtypes = [vp]
    x.XFetchName.argtypes = [vp, ul, ctypes.POINTER(ctypes.c_char_p)]
    x.XGetInputFocus.argtypes = [vp, ctypes.POINTER(ul), ctypes.POINTER(ctypes.c_int)]
    x.XSetErrorHandler.argtypes = [vp]
    x.XSetErrorHandler.restype = vp
    x.XKeysymToKeycode.restype = ctypes.c_ubyte
    x.XKeysymToKeycode.argtypes = [vp, ul]
    x.XFlush.argtypes = [vp]
    x.XSync.argtypes = [vp, ctypes.c_int]
    t.XTestFakeKeyEvent.argtypes = [vp, ctypes.c_uint, ctypes.c_int, ul]
    return x, t


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)


class XDisplay:
    """One connection to the display named by the environment's DISPLAY
    (or name). Errors (a window that went away) are ignored: the calls that
    meet one give nothing."""

    def __init__(self, name=None):
        self.x, self.xtst = _load()
        self.dpy = self.x.XOpenDisplay(name.encode() if name else None)
        if not self.dpy:
            raise SystemExit(f"cannot open the X display {name or ''}")
        self.x.XSetErrorHandler(ctypes.cast(_ERROR_HANDLER, ctypes.c_void_p))
        self.root = self.x.XDefaultRootWindow(self.dpy)
        self.pid_atom = self.x.XInternAtom(self.dpy, b"_NET_WM_PID", 0)

    def close(self):
        if self.dpy:
            self.x.XCloseDisplay(self.dpy)
            self.dpy = None

    def _children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        kids, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(kids), ctypes.byref(n)):
            return []
        out = [kids[i] for i in range(n.value)]
        if kids:
            self.x.XFree(kids)
        return out

    def _pid(self, window):
        actual, fmt = ctypes.c_ulong(), ctypes.c_int()
        n, after, prop = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if self.x.XGetWindowProperty(self.dpy, window, self.pid_atom, 0, 1, 0, XA_CARDINAL,
                                     ctypes.byref(actual), ctypes.byref(fmt), ctypes.byref(n),
                                     ctypes.byref(after), ctypes.byref(prop)) != 0:
            return None
        pid = None
        if prop.value and n.value == 1 and fmt.value == 32:
            pid = ctypes.cast(prop, ctypes.POINTER(ctypes.c_ulong))[0]
        if prop.value:
            self.x.XFree(prop)
        return pid

    def viewable(self, window):
        attrs = _XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.dpy, window, ctypes.byref(attrs)):
            return False
        return attrs.map_state == IS_VIEWABLE

    def _name(self, window):
        name = ctypes.c_char_p()
        if not self.x.XFetchName(self.dpy, window, ctypes.byref(name)) or not name.value:
            return None
        value = name.value.decode("latin-1")
        self.x.XFree(name)
        return value

    def clients(self, title, window=None, depth=3, sizes=False):
        """The viewable client windows called title at any depth under the
        window manager's frames, as (window, pid) pairs, or with sizes as
        (window, pid, width, height)."""
        found = []
        for w in self._children(self.root if window is None else window):
            attrs = _XWindowAttributes()
            if not self.x.XGetWindowAttributes(self.dpy, w, ctypes.byref(attrs)) or attrs.map_state != IS_VIEWABLE:
                continue
            name = self._name(w)
            if name is not None:
                if name == title:
                    found.append((w, self._pid(w), attrs.width, attrs.height) if sizes else (w, self._pid(w)))
            elif depth > 1:
                found += self.clients(title, w, depth - 1, sizes)
        return found

    def focused(self):
        """The window that has the keyboard's focus (0 for none)."""
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        self.x.XGetInputFocus(self.dpy, ctypes.byref(focus), ctypes.byref(revert))
        return focus.value

    def window_of(self, pid):
        """The viewable top-level window of process pid, or None."""
        for w in self._children(self.root):
            if self._pid(w) == pid and self.viewable(w):
                return w
        return None

    def rows(self, window, x, y, w, h):
        """The window's pixels in the rectangle as h rows of bytes (32 bits
        a pixel as the server holds them), or None when it cannot be read."""
        img = self.x.XGetImage(self.dpy, window, x, y, w, h, 0xFFFFFFFF, ZPIXMAP)
        if not img:
            return None
        im = img.contents
        bpl, bpp = im.bytes_per_line, im.bits_per_pixel
        data = ctypes.string_at(im.data, bpl * im.height)
        self.x.XFree(im.data)
        self.x.XFree(img)
        if bpp != 32:
            return None
        return [data[r * bpl:r * bpl + 4 * w] for r in range(h)]

    def key(self, name, down):
        code = self.x.XKeysymToKeycode(self.dpy, KEYSYMS[name])
        self.keycode(code, down)

    def keycode(self, code, down):
        """A key by its place on the keyboard (the server's keycode),
        whatever the layout makes of it."""
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        self.x.XFlush(self.dpy)

    def tap(self, code, hold=0.05):
        self.keycode(code, True)
        time.sleep(hold)
        self.keycode(code, False)
        self.sync()

    def sync(self):
        self.x.XSync(self.dpy, 0)


def expected_rows(picture, x0, y0, w, h):
    """The rows of picture (a decoded PCX) in the rectangle as the server
    holds them on screen, each as its blue, green and red bytes."""
    out = []
    for y in range(y0, y0 + h):
        px = [picture.palette[picture.index(x, y)] for x in range(x0, x0 + w)]
        out.append((bytes(c[2] for c in px), bytes(c[1] for c in px), bytes(c[0] for c in px)))
    return out


def rows_match(rows, expected):
    """Share of rows that equal the expected ones (colour bytes only: the
    fourth byte of each pixel is padding)."""
    if not rows or not expected:
        return 0.0
    good = sum(1 for got, (b, g, r) in zip(rows, expected)
               if got[0::4] == b and got[1::4] == g and got[2::4] == r)
    return good / len(expected)


def wait_until(cond, timeout, interval=0.0005):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        v = cond()
        if v:
            return v
        time.sleep(interval)
    return None


class Watcher(threading.Thread):
    """Polls the window tree every 2 ms on a connection of its own, from
    outside as the player sees the screen: which windows called title were
    up, whose and how large. events: (time, frozenset of (window, pid,
    width, height)) at each change."""

    def __init__(self, title="Quillax"):
        super().__init__(daemon=True)
        self.title = title
        self.events = []
        self.stop = False

    def run(self):
        xd = XDisplay()
        last = None
        try:
            while not self.stop:
                now = frozenset(xd.clients(self.title, sizes=True))
                if now != last:
                    self.events.append((time.monotonic(), now))
                    last = now
                time.sleep(0.002)
        finally:
            xd.close()

    def finish(self):
        self.stop = True
        self.join(5)

    def pids_seen(self):
        out = []
        for _, wins in self.events:
            for _, pid, _, _ in wins:
                if pid not in out:
                    out.append(pid)
        return out

    def sizes_of(self, pid):
        """Every size a window of pid was seen at, in order."""
        out = []
        for _, wins in self.events:
            for _, p, w, h in wins:
                if p == pid and (not out or out[-1] != (w, h)):
                    out.append((w, h))
        return out

    def gaps(self):
        """Each stretch without any such window after the first one, in ms."""
        out, empty_since = [], None
        for t, wins in self.events[1:]:
            if not wins and empty_since is None:
                empty_since = t
            elif wins and empty_since is not None:
                out.append((t - empty_since) * 1000)
                empty_since = None
        return out
