// Playing a recording back: the program runs as it ran, handed the recorded
// answers at the recorded steps, while the player checks every picture
// against the recording and stops the run where it parts from it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/backend.h"
#include "platform/dos/keyboard.h"
#include "platform/end_signal.h"
#include "platform/gfx/gfx.h"
#include "platform/pckeys.h"
#include "platform/replay/session.h"
#include "platform/runtime.h"
#include "platform/timing.h"

namespace plat::replay {

namespace {

constexpr double RETRACE_MS = 1000.0 / FRAMES_PER_S;
constexpr double MIN_SPEED = 1.0 / 16, MAX_SPEED = 64;
// Behind the recording's time by more than this (a machine held up), the
// playing goes on from where it is instead of rushing to catch up.
constexpr uint64_t CATCH_UP_US = 250'000;
constexpr uint64_t PAUSED_WAKE_US = 100'000;
// Between two answers or keys a recorded program takes a few steps each
// time it woke (a wait for a key sleeps in one step until something
// comes): a recording that says it went this many would keep the game
// going round for nothing.
constexpr uint64_t MAX_STEPS_IDLE = 10'000'000;
// The main keyboard's - and = (+ with Shift) keys, as set-1 make codes.
constexpr int KEY_MINUS = 0x0C, KEY_EQUALS = 0x0D;

const char* what_kind(ItemKind k)
{
    switch (k) {
    case ItemKind::clock: return "a clock read";
    case ItemKind::present: return "a picture";
    case ItemKind::key: return "a key";
    case ItemKind::key_byte: return "a keyboard byte";
    case ItemKind::terminal_key: return "a terminal read";
    case ItemKind::console_clock: return "a console clock read";
    case ItemKind::fact: return "a question to the machine";
    case ItemKind::display_error: return "the display's error";
    case ItemKind::read: return "a file read";
    case ItemKind::write: return "a file written";
    case ItemKind::lock: return "a file locked";
    }
    return "an item";
}

std::string seconds(double ms)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f s", ms / 1000);
    return buf;
}

} // namespace

Player& player()
{
    static Player p;
    return p;
}

void Player::start(const Recording& rec, const PlayOptions& options)
{
    *this = Player{};
    rec_ = rec;
    options_ = options;
    speed_ = std::clamp(options.speed, MIN_SPEED, MAX_SPEED);
    data_ = read_game_data(".");
    reader_ = std::make_unique<ItemReader>(rec_.stream, rec_.start_ms);
    advance();
    anchor();
}

bool Player::positioned() const
{
    return have_next_ &&
           (next_.kind == ItemKind::present || next_.kind == ItemKind::key || next_.kind == ItemKind::key_byte);
}

void Player::advance()
{
    idle_steps_ = 0;
    have_next_ = !reader_->at_end() && reader_->next(next_);
    // Checked when the recording was read; a positioned item behind the
    // step the program is at was left behind.
    if (positioned() && next_.step < steps_)
        part(std::string("the game did not take ") + what_kind(next_.kind) + " of step " + std::to_string(next_.step));
}

std::string Player::where(const std::string& how) const
{
    return "at step " + std::to_string(steps_) + " (frame " + std::to_string(frames_) + ", " + seconds(game_ms_) +
           " into the game): " + how;
}

void Player::part(const std::string& how)
{
    PlayResult& r = result_;
    if (r.parted.empty()) r.parted = where(how);
    r.matched = false;
    throw ProgramExit{1};
}

Item Player::take(ItemKind kind, const char* what)
{
    if (!have_next_ || positioned() || next_.kind != kind)
        part(std::string("the game asks for ") + what + " where the recording has " +
             (have_next_ ? what_kind(next_.kind) : "nothing more"));
    Item taken = next_;
    advance();
    return taken;
}

void Player::anchor()
{
    anchor_us_ = backend().now_us();
    anchor_game_ms_ = game_ms_;
}

uint64_t Player::due_us() const
{
    const double ahead = std::max(0.0, game_ms_ - anchor_game_ms_) * 1000 / speed_;
    return anchor_us_ + static_cast<uint64_t>(ahead);
}

void Player::viewer_key(const KeyEvent& ev)
{
    if (!ev.down || ev.repeat || !options_.in_window) return;
    const int k = ev.pckey;
    if (ended_ || k == pc::ESC) {
        stop_asked_ = true; // Esc, and at the final screen any key
    } else if (k == pc::SPACE) {
        if (paused_)
            paused_ = false;
        else
            pause_asked_ = !pause_asked_;
    } else if (ev.ascii == '+' || ev.ascii == '=' || k == pc::KP_PLUS || k == KEY_EQUALS) {
        anchor();
        speed_ = std::min(MAX_SPEED, speed_ * 2);
    } else if (ev.ascii == '-' || ev.ascii == '_' || k == pc::KP_MINUS || k == KEY_MINUS) {
        anchor();
        speed_ = std::max(MIN_SPEED, speed_ / 2);
    }
}

// The window's events: the viewer's keys; its close, or Esc, ends the
// playing (exit code 0).
void Player::take_viewer_events()
{
    try {
        backend().take_events();
    } catch (const ProgramExit&) {
        result_.stopped = true;
        throw;
    }
    if (stop_asked_) {
        result_.stopped = true;
        throw ProgramExit{0};
    }
}

// Sleeps until the recording's time has come on our clock, the viewer's
// keys and the window's events taken on the way.
void Player::pace()
{
    Backend& b = backend();
    for (;;) {
        take_viewer_events();
        const uint64_t now = b.now_us();
        const uint64_t wake = run_idle_tasks(now);
        const bool standing = gfx::shown_screen().version == presented_version_;
        if (standing && (unshown_ || (b.window_shown() && b.window_damaged()))) show_in_window(now);
        const uint64_t due = due_us();
        if (now >= due) {
            if (now - due > CATCH_UP_US) anchor();
            return;
        }
        b.sleep_until(std::min(due, wake), false);
    }
}

void Player::rest_paused()
{
    Backend& b = backend();
    while (paused_) {
        take_viewer_events();
        const uint64_t now = b.now_us();
        const uint64_t wake = run_idle_tasks(now);
        if (b.window_shown() && b.window_damaged()) b.present(gfx::shown_screen());
        b.sleep_until(std::min(wake, now + PAUSED_WAKE_US), false);
    }
    anchor();
}

void Player::present(uint8_t check)
{
    const gfx::Screen& shown = gfx::shown_screen();
    digest_ = fold_frame(digest_, hasher_.hash(shown));
    ++frames_;
    presented_version_ = shown.version;
    if (options_.in_window) {
        // Faster than the recording, the window shows at most a picture a
        // frame (the checks still see every one); one left out is shown
        // while it still stands.
        const uint64_t now = backend().now_us();
        if (speed_ <= 1 || !shown_once_ || frame_passed(window_shown_us_, now))
            show_in_window(now);
        else
            unshown_ = true;
    }
    if (static_cast<uint8_t>(digest_) != check) part("the picture is not the one recorded");
}

void Player::show_in_window(uint64_t now)
{
    backend().present(gfx::shown_screen());
    window_shown_us_ = now;
    shown_once_ = true;
    unshown_ = false;
}

void Player::deliver_step()
{
    bool presented = false;
    while (positioned() && next_.step == steps_) {
        const Item item = next_;
        switch (item.kind) {
        case ItemKind::present:
            present(item.check);
            presented = true;
            break;
        case ItemKind::key:
            delivering_ = true;
            dos::hw::key_event(item.key);
            delivering_ = false;
            break;
        case ItemKind::key_byte:
            delivering_ = true;
            dos::hw::key_byte(static_cast<uint8_t>(item.value));
            delivering_ = false;
            break;
        default: break;
        }
        advance();
    }
    if (presented && pause_asked_) {
        // A pause begins on a picture that was presented, so that what the
        // window shows while it lasts is a whole one.
        pause_asked_ = false;
        paused_ = true;
        rest_paused();
    }
}

void Player::step(StepKind kind, unsigned ms)
{
    // A termination signal ends the playing as it ends a game, at a step.
    if (end_asked()) {
        result_.stopped = true;
        end_if_asked();
    }
    ++steps_;
    if (steps_ > rec_.end.steps) part("the game goes on where the recording has ended");
    if (++idle_steps_ > MAX_STEPS_IDLE) part("the game goes on without the input the recording has for it");
    if (options_.in_window) pace();
    deliver_step();
    if (kind == StepKind::wait) game_ms_ += ms;
    if (kind == StepKind::retrace) game_ms_ += RETRACE_MS;
    // The window was closed (or the program otherwise ended from outside) here.
    if (rec_.end.from_outside && steps_ == rec_.end.steps) throw ProgramExit{rec_.end.exit_code};
}

int64_t Player::clock()
{
    const int64_t v = take(ItemKind::clock, "the time").value;
    game_ms_ = std::max(game_ms_, static_cast<double>(v - rec_.start_ms));
    return v;
}

int Player::terminal_key() { return static_cast<int>(take(ItemKind::terminal_key, "a terminal key").value); }

uint64_t Player::console_us()
{
    return static_cast<uint64_t>(take(ItemKind::console_clock, "the console's clock").value);
}

bool Player::fact(uint8_t which, bool real)
{
    const Item item = take(ItemKind::fact, "something of the machine");
    if (item.fact != which) part("the game asks the machine other questions than recorded");
    (void)real;
    return item.value != 0;
}

std::string Player::display_error() { return take(ItemKind::display_error, "the display's error").text; }

std::FILE* Player::open(const std::string& name)
{
    std::vector<uint8_t> content;
    if (!read_file(name, SIZE_MAX, content)) return nullptr;
    if (content.empty()) return std::fopen("/dev/null", "rb");
    auto buffer = std::make_unique<std::vector<uint8_t>>(std::move(content));
    std::FILE* f = fmemopen(buffer->data(), buffer->size(), "rb");
    if (f) open_buffers_.push_back(std::move(buffer));
    return f;
}

bool Player::read_file(const std::string& name, size_t max_bytes, std::vector<uint8_t>& out)
{
    out.clear();
    const Item item = take(ItemKind::read, "a file");
    if (item.name != name) part("the game reads " + name + " where the recording reads " + item.name);
    switch (item.status) {
    case READ_FAILED: errno = item.err; return false;
    case READ_AS_WRITTEN: {
        const auto w = written_.find(name);
        if (w == written_.end()) part("the game reads " + name + " back before it has written it");
        out = w->second;
        break;
    }
    default:
        out.assign(rec_.stream.begin() + static_cast<std::ptrdiff_t>(item.content_at),
                   rec_.stream.begin() + static_cast<std::ptrdiff_t>(item.content_at + item.content_len));
        break;
    }
    if (out.size() > max_bytes) {
        out.clear();
        errno = EFBIG;
        return false;
    }
    return true;
}

bool Player::replace(const std::string& name, const void* data, size_t size)
{
    const Item item = take(ItemKind::write, "to write a file");
    if (item.name != name) part("the game writes " + name + " where the recording writes " + item.name);
    if (item.status == 0) {
        errno = item.err;
        return false;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    written_[name].assign(p, p + size);
    return true;
}

bool Player::lock(const std::string& name)
{
    const Item item = take(ItemKind::lock, "to lock a file");
    if (item.name != name) part("the game locks " + name + " where the recording locks " + item.name);
    if (item.status == 0) errno = item.err;
    return item.status != 0;
}

void Player::ended(int code)
{
    PlayResult& r = result_;
    r.steps = steps_;
    r.frames = frames_;
    r.digest = digest_;
    r.game_ms = static_cast<int64_t>(game_ms_);
    r.exit_code = code;
    for (const auto& [name, bytes] : written_) r.written.emplace_back(name, bytes);
    if (!r.parted.empty() || r.stopped) return;
    r.finished = true;
    std::string how;
    if (have_next_)
        how = std::string("the game ended where the recording goes on with ") + what_kind(next_.kind);
    else if (steps_ != rec_.end.steps)
        how = "the game ended after " + std::to_string(steps_) + " steps, the recording after " +
              std::to_string(rec_.end.steps);
    else if (code != rec_.end.exit_code)
        how = "the game ended with exit code " + std::to_string(code) + ", the recording with " +
              std::to_string(rec_.end.exit_code);
    else if (frames_ != rec_.end.frames || digest_ != rec_.end.digest)
        how = "the pictures are not the ones recorded";
    r.matched = how.empty();
    if (!r.matched) r.parted = where(how);
}

} // namespace plat::replay

namespace plat::replay {

namespace {

// The palette's brightest and darkest entries, for a caption that shows on
// any picture.
void caption_colours(const gfx::Screen& s, int& fg, int& bg)
{
    int best = -1, worst = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const RGB& c = s.palette[i];
        const int v = c.r * 3 + c.g * 6 + c.b;
        if (v > best) best = v, fg = i;
        if (v < worst) worst = v, bg = i;
    }
}

} // namespace

std::string Player::summary() const
{
    char score[96];
    if (rec_.sealed)
        std::snprintf(score, sizeof score, "score %lu, %d words, level %d", static_cast<unsigned long>(rec_.seal.score),
                      rec_.seal.words, rec_.seal.level);
    else
        std::snprintf(score, sizeof score, "score not known (the recording was never sealed)");
    char line[192];
    std::snprintf(line, sizeof line, "quillax: the recorded game ended: %s; %llu frames, digest %016llx, as recorded",
                  score, static_cast<unsigned long long>(result_.frames),
                  static_cast<unsigned long long>(result_.digest));
    return line;
}

void Player::show_end()
{
    if (!options_.in_window || result_.stopped) return;
    ended_ = true;
    stop_asked_ = false;
    Backend& b = backend();
    // The last picture of the game (it may have gone back to text mode
    // since), with what it came to across its foot.
    gfx::Screen& s = gfx::screen();
    s.mode = MODE_640x480;
    char line[96];
    if (!result_.matched)
        std::snprintf(line, sizeof line, "This game no longer plays the recording the same");
    else if (rec_.sealed)
        std::snprintf(line, sizeof line, "Score %lu   Words %d   Level %d", static_cast<unsigned long>(rec_.seal.score),
                      rec_.seal.words, rec_.seal.level);
    else
        std::snprintf(line, sizeof line, "The end of the recording (its score was never added)");
    int fg = 15, bg = 0;
    caption_colours(s, fg, bg);
    fontsystem();
    drwfillbox(SET, bg, 0, gfx::SCREEN_H - 16, gfx::SCREEN_W - 1, gfx::SCREEN_H - 1);
    const int x = (gfx::SCREEN_W - 8 * static_cast<int>(std::strlen(line))) / 2;
    drwstring(SET, fg, bg, line, x, gfx::SCREEN_H - 12);
    if (!b.show_window()) return;
    b.present(gfx::shown_screen());
    try {
        while (!stop_asked_ && end_signal() == 0) {
            b.take_events();
            const uint64_t now = b.now_us();
            const uint64_t wake = run_idle_tasks(now);
            if (b.window_damaged()) b.present(gfx::shown_screen());
            b.sleep_until(std::min(wake, now + PAUSED_WAKE_US), false);
        }
    } catch (const ProgramExit&) {
        // The window was closed: the end as well.
    }
}

} // namespace plat::replay
