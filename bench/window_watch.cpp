// Watches the X window tree from outside, as a player sees the screen: every
// millisecond or so it looks for the viewable client windows (those with a
// WM_NAME, at any depth under the window manager's frames) and prints a line
// when one appears, changes its place or size, or goes:
//
//   MONOTONIC_MS shown|moved|gone WINDOW PID WxH+X+Y NAME
//
// MONOTONIC_MS is CLOCK_MONOTONIC in milliseconds (Python's time.monotonic()
// on Linux), so a driver can set it against the moment it started a
// program. PID is _NET_WM_PID (0 when unset). It runs until killed, or for
// the seconds given as its first argument; "ready" is printed once it
// watches.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

struct Seen {
    unsigned long pid = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0;
    std::string name;
    bool operator==(const Seen&) const = default;
};

double now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; } // a window gone between two calls

unsigned long pid_of(Display* d, Window w, Atom pid_atom)
{
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* prop = nullptr;
    unsigned long pid = 0;
    if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &prop) == Success &&
        prop && n == 1 && format == 32)
        pid = *reinterpret_cast<unsigned long*>(prop);
    if (prop) XFree(prop);
    return pid;
}

// The viewable windows with a name under w, down to depth levels.
void collect(Display* d, Window root, Window w, int depth, Atom pid_atom, std::map<Window, Seen>& out)
{
    Window r = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &r, &parent, &kids, &n)) return;
    std::vector<Window> children(kids, kids + n);
    if (kids) XFree(kids);
    for (Window c : children) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, c, &a) || a.map_state != IsViewable) continue;
        char* name = nullptr;
        if (XFetchName(d, c, &name) && name) {
            Seen s;
            s.name = name;
            XFree(name);
            s.pid = pid_of(d, c, pid_atom);
            Window child = 0;
            XTranslateCoordinates(d, c, root, 0, 0, &s.x, &s.y, &child);
            s.w = static_cast<unsigned>(a.width);
            s.h = static_cast<unsigned>(a.height);
            out[c] = s;
            continue; // a client: its own children are its business
        }
        if (depth > 1) collect(d, root, c, depth - 1, pid_atom, out);
    }
}

void print(double t, const char* what, Window w, const Seen& s)
{
    std::printf("%.1f %s 0x%lx %lu %ux%u+%d+%d %s\n", t, what, w, s.pid, s.w, s.h, s.x, s.y, s.name.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "window_watch: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    const Window root = DefaultRootWindow(d);
    const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
    const double end = seconds > 0 ? now_ms() + seconds * 1e3 : 0;
    std::map<Window, Seen> before;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        std::map<Window, Seen> now;
        collect(d, root, root, 3, pid_atom, now);
        const double t = now_ms();
        for (const auto& [w, s] : now) {
            const auto it = before.find(w);
            if (it == before.end())
                print(t, "shown", w, s);
            else if (!(it->second == s))
                print(t, "moved", w, s);
        }
        for (const auto& [w, s] : before)
            if (!now.count(w)) print(t, "gone", w, s);
        before.swap(now);
        if (end > 0 && t >= end) break;
        const timespec pause{0, 500'000};
        nanosleep(&pause, nullptr);
    }
    XCloseDisplay(d);
    return 0;
}
