// The window's size and mode, kept between the programs of a run and from
// one run to the next in the file window.state of the working directory
// (the player folder): lines of key=value.
//
//   width=1280
//   height=960
//   scale=2
//   fullscreen=0
//   display=0
//   x=312
//   y=40
//
// x and y are where the window's frame had its top left corner on the
// desktop, as the window system reports it (X11; under Wayland no program
// knows or chooses where its window goes, and none is kept). A file that
// cannot be read, or holds a line that is not key=value with a number in
// its range, is damaged and gives the defaults; a key that is missing gives
// its own default, and an unknown key is passed over.
#pragma once

#include <string>

namespace sdlb {

struct WindowState {
    int width = 0, height = 0; // the windowed size; 0 when not known
    int scale = 0;             // the whole-number scale of the picture; 0 when not known
    bool fullscreen = false;
    int display = -1;    // the display's index; -1 when not known
    bool placed = false; // x and y are known
    int x = 0, y = 0;    // the frame's top left corner on the desktop

    bool has_size() const { return width > 0 && height > 0; }
    bool operator==(const WindowState&) const = default;
};

constexpr const char* WINDOW_STATE_FILE = "window.state";

// The state that text holds (defaults when it is damaged).
WindowState parse_window_state(const std::string& text);
std::string format_window_state(const WindowState& s);

// The file, read defensively; written whole (the old contents or the new,
// never a part). False when the file cannot be written.
WindowState load_window_state();
bool save_window_state(const WindowState& s);

// The largest whole-number scale of the 640 x 480 picture whose window
// covers at most 80 % of a usable desktop of w x h and leaves a margin on
// every side for the window's frame; at least 1.
int first_run_scale(int usable_w, int usable_h);

// The scale at which a window of w x h shows the picture (at least 1).
int scale_for_size(int w, int h);

// What QLX_WINDOW asks of this run: 1 full screen, 0 a window, -1 nothing.
int window_mode_override(const char* value);

} // namespace sdlb
