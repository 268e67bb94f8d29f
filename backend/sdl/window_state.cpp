/*
 * Turns the window's remembered size, scale, mode, display and place into short key=value text and
 * back, and works out whole-number scales for the window. Loading hands the file's bytes to the
 * parser, which takes them line by line and falls back to a default state as soon as one known key
 * has a bad value. Saving writes only the parts that are set and replaces the whole file. The
 * scale and mode functions at the end keep no state and touch no file.
 */
#include "backend/sdl/window_state.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/dos/files.h"
#include "platform/gfx/gfx.h"

namespace sdlb {

namespace {

constexpr size_t MAX_FILE_BYTES = 4096;
constexpr int MAX_SIDE = 32768; // no display is larger
constexpr int MAX_SCALE = 64;
constexpr int MAX_DISPLAY = 63;

// A decimal number of at most nine digits, nothing else; -1 when it is not.
int parse_number(const std::string& s)
{
    // Nine digits are at most 999,999,999, which fits an int; a tenth could overflow it.
    if (s.empty() || s.size() > 9) return -1;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// key=value into s; false when the line is damaged. seen_x and seen_y
// say whether the line was the place's.
bool apply_line(const std::string& line, WindowState& s, bool& seen_x, bool& seen_y)
{
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = line.substr(0, eq);
    static constexpr const char* known[] = {"width", "height", "scale", "fullscreen", "display", "x", "y"};
    // Tested before the value is parsed, so an unknown key may carry any text without spoiling the
    // file.
    if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return key == k; }))
        return true; // a key of a later version
    const std::string value = line.substr(eq + 1);
    if (key == "x" || key == "y") { // a place may lie left of or above the first display
        // The sign is taken off first because parse_number uses -1 for failure: "-120" gives 120
        // and is stored as -120, while "-" and "--5" are rejected.
        const bool minus = !value.empty() && value[0] == '-';
        const int v = parse_number(minus ? value.substr(1) : value);
        if (v < 0 || v > MAX_SIDE) return false;
        (key == "x" ? s.x : s.y) = minus ? -v : v;
        (key == "x" ? seen_x : seen_y) = true;
        return true;
    }
    const int v = parse_number(value);
    if (v < 0) return false;
    if (key == "width") {
        if (v < gfx::SCREEN_W || v > MAX_SIDE) return false;
        s.width = v;
    } else if (key == "height") {
        if (v < gfx::SCREEN_H || v > MAX_SIDE) return false;
        s.height = v;
    } else if (key == "scale") {
        if (v < 1 || v > MAX_SCALE) return false;
        s.scale = v;
    } else if (key == "fullscreen") {
        if (v > 1) return false;
        s.fullscreen = v == 1;
    } else if (key == "display") {
        if (v > MAX_DISPLAY) return false;
        s.display = v;
    }
    return true;
}

} // namespace

WindowState parse_window_state(const std::string& text)
{
    if (text.size() > MAX_FILE_BYTES || text.find('\0') != std::string::npos) return {};
    WindowState s;
    bool seen_x = false, seen_y = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // For a last line without a newline this goes past the end of the text, which ends the
        // loop.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // One damaged line discards the values already read as well, so a half-valid state is
        // never returned. When a key is repeated, its last value wins.
        if (!apply_line(line, s, seen_x, seen_y)) return {};
    }
    // A size or a place without its other half is none.
    if (!s.has_size()) s.width = s.height = 0;
    // With x=10 and no y line, placed is false and x goes back to 0.
    s.placed = seen_x && seen_y;
    if (!s.placed) s.x = s.y = 0;
    return s;
}

std::string format_window_state(const WindowState& s)
{
    std::string out;
    if (s.has_size()) {
        out += "width=" + std::to_string(s.width) + "\n";
        out += "height=" + std::to_string(s.height) + "\n";
    }
    if (s.scale > 0) out += "scale=" + std::to_string(s.scale) + "\n";
    out += std::string("fullscreen=") + (s.fullscreen ? "1" : "0") + "\n";
    if (s.display >= 0) out += "display=" + std::to_string(s.display) + "\n";
    if (s.placed) out += "x=" + std::to_string(s.x) + "\ny=" + std::to_string(s.y) + "\n";
    return out;
}

WindowState load_window_state()
{
    const dos::MachineFiles machine;
    std::vector<uint8_t> bytes;
    // A file that cannot be read, as on a first run, gives the default state, not an error.
    if (!dos::read_file(WINDOW_STATE_FILE, MAX_FILE_BYTES, bytes)) return {};
    return parse_window_state(std::string(bytes.begin(), bytes.end()));
}

// False when the file could not be replaced; Window::keep_state ignores this and counts the state
// as written.
bool save_window_state(const WindowState& s)
{
    const dos::MachineFiles machine;
    const std::string text = format_window_state(s);
    return dos::replace_file(WINDOW_STATE_FILE, text.data(), text.size());
}

// The largest scale that passes both tests, and 1 even when the desktop is too small for that. On
// 1920 x 1080, scale 2 passes (960 * 20 = 19,200 against 1080 * 19 = 20,520) and scale 3 fails
// (28,800), so the result is 2. Both tests only get harder as k grows, so the first failure ends
// the search.
int first_run_scale(int usable_w, int usable_h)
{
    int best = 1;
    for (int k = 2; k <= MAX_SCALE; ++k) {
        const int64_t w = int64_t{gfx::SCREEN_W} * k, h = int64_t{gfx::SCREEN_H} * k;
        // The frame's margin: 5 % of each side of the desktop.
        const bool fits = w * 20 <= int64_t{usable_w} * 19 && h * 20 <= int64_t{usable_h} * 19;
        // At most four fifths of the desktop's area: on 1366 x 1100 scale 2 fits each side but
        // fails here, 6,144,000 against 6,010,400. At large k these products exceed 32 bits, hence
        // int64_t.
        const bool small_enough = w * h * 5 <= int64_t{usable_w} * usable_h * 4;
        if (!fits || !small_enough) break;
        best = k;
    }
    return best;
}

// The tighter side decides: 1500 x 700 gives min(2, 1) = 1. A size below one screen still gives 1.
int scale_for_size(int w, int h) { return std::max(1, std::min(w / gfx::SCREEN_W, h / gfx::SCREEN_H)); }

// The match is exact, case included; any other text, the empty one too, gives -1, which leaves the
// kept mode in force.
int window_mode_override(const char* value)
{
    if (value == nullptr) return -1;
    if (std::strcmp(value, "fullscreen") == 0) return 1;
    if (std::strcmp(value, "window") == 0) return 0;
    return -1;
}

} // namespace sdlb
