// The headless backend: memory screen, virtual clock, scripted input.
#include "backend/headless/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <unistd.h>

#include "backend/headless/png.h"
#include "platform/backend.h"
#include "platform/dos/keyboard.h"
#include "platform/end_signal.h"
#include "platform/gfx/gfx.h"
#include "platform/pckeys.h"
#include "platform/timing.h"

namespace headless {

namespace {

// One input due at at_us in virtual time. The raw flag says which payload counts: bytes when it is
// set, key when it is clear.
struct ScriptEvent {
    uint64_t at_us;
    bool raw;
    plat::KeyEvent key;
    std::vector<uint8_t> bytes;
};

// All that the backend and the free functions share lives in this one object, so that reset() can
// restore every default by a single assignment.
struct State {
    uint64_t now_us = 0;
    int64_t epoch_ms = DEFAULT_EPOCH_MS;
    uint64_t limit_us = 600'000'000;
    uint64_t step_us = 20;
    uint64_t polls = 0;
    std::deque<ScriptEvent> script; // sorted by time, stable
    std::string console;
    // Read position in console. Bytes already read stay in the string, and new input is appended
    // behind them.
    size_t console_pos = 0;
    uint64_t console_ready_us = 0; // no console byte is delivered before this time
    // Once the unread bytes are used up, a closed console reports its end (-2), and an open one
    // reports that nothing is there yet (-1).
    bool console_open = false;
    bool display = true;
    std::string display_error;
    bool shown = false;
    uint64_t presents = 0;
    bool digests = false;
    uint64_t digest = 0;
    // The start value is the largest 64-bit number, which keeps the first picture from matching a
    // hash that was never computed.
    uint64_t hashed_version = ~uint64_t{0}; // the screen version that hashed to hashed
    uint64_t hashed = 0;
    PresentHook on_present;
    PollHook on_poll;
    std::string out;
    bool echo = false;
    plat::TextOutput text{false, true, true};
    // Audio.
    bool sound_card = true; // false: only the dummy (silent) output opens
    bool audio_open = false;
    bool audio_paused = true;
    bool render = true;
    int rate = 0;
    int frames = 0;
    plat::Backend::AudioFill fill;
    // Stands still while the output is paused or closed, so rendering falls due by playing time
    // and not by the clock.
    uint64_t played_us = 0; // virtual time the device has been playing
    uint64_t rendered_frames = 0;
    size_t capture_limit = 0; // 0: 120 s at the rate
    // Interleaved stereo: two samples make one frame, hence the factors of 2 wherever frames index
    // this vector.
    std::vector<int16_t> capture;
    // Where in the capture each start of the output begins, and when.
    struct Span {
        uint64_t at_us;
        size_t frame;
    };
    std::vector<Span> spans;
    std::vector<int16_t> buffer;
    bool delivering = false;
};

State& st()
{
    static State s;
    return s;
}

void schedule(ScriptEvent ev)
{
    auto& q = st().script;
    // upper_bound finds the place behind events of the same time, so equal times keep the order of
    // scheduling. type_text() depends on this: Shift goes down before its key although both carry
    // the same time.
    auto pos =
        std::upper_bound(q.begin(), q.end(), ev.at_us, [](uint64_t t, const ScriptEvent& e) { return t < e.at_us; });
    q.insert(pos, std::move(ev));
}

void schedule_key(int pckey, bool down, bool repeat, uint64_t at_ms)
{
    plat::KeyEvent k{pckey, down, repeat, 0, 0};
    schedule({at_ms * 1000, false, k, {}});
}

void render_audio()
{
    State& s = st();
    if (!s.audio_open || s.audio_paused || !s.render || !s.fill || s.frames <= 0) return;
    // Works out how many frames the playing time calls for, then renders whole buffers only. At
    // 44100 Hz with 512 frames, 20 ms gives 882 due frames and so one buffer; the second follows
    // when 1024 are due, at about 23.2 ms.
    const uint64_t due = s.played_us * static_cast<uint64_t>(s.rate) / 1'000'000;
    const size_t limit = s.capture_limit ? s.capture_limit : static_cast<size_t>(s.rate) * 120;
    while (s.rendered_frames + static_cast<uint64_t>(s.frames) <= due) {
        // Zeroed before each call, so whatever the callback leaves unwritten is silence.
        s.buffer.assign(static_cast<size_t>(s.frames) * 2, 0);
        s.fill(s.buffer.data(), s.frames);
        s.rendered_frames += static_cast<uint64_t>(s.frames);
        // The comparison keeps the unsigned subtraction from wrapping when the capture already
        // exceeds the limit. A full capture stops growing, but the callback still runs and the
        // frame count still advances.
        const size_t room = limit * 2 > s.capture.size() ? limit * 2 - s.capture.size() : 0;
        s.capture.insert(s.capture.end(), s.buffer.begin(),
                         s.buffer.begin() + static_cast<std::ptrdiff_t>(std::min(room, s.buffer.size())));
    }
}

// Moves the clock to t (past the time limit: just past it, and throws).
void advance_to(uint64_t t)
{
    State& s = st();
    // Stopping one microsecond past the limit is enough to trip the check below. The clock stays
    // there, so each later advance throws again until the limit is raised or the state is reset.
    if (t > s.limit_us) t = s.limit_us + 1;
    // A target in the past leaves the clock alone; time never runs backwards here. The played time
    // needs the old now_us, so it is added up first.
    if (t > s.now_us) {
        if (s.audio_open && !s.audio_paused) s.played_us += t - s.now_us;
        s.now_us = t;
    }
    // Comes before the limit check, so that audio due by then is captured even when the call
    // throws.
    render_audio();
    if (s.now_us > s.limit_us) {
        char msg[160];
        std::snprintf(msg, sizeof msg,
                      "virtual time limit of %llu ms exceeded: the program is stuck "
                      "(waiting for a key that was never scripted?)",
                      static_cast<unsigned long long>(s.limit_us / 1000));
        throw TimeLimitExceeded(msg);
    }
}

// 64-bit words folded by multiplication: fast enough to hash every frame.
uint64_t hash_bytes(uint64_t h, const uint8_t* p, size_t n)
{
    constexpr uint64_t MUL = 0x9E3779B97F4A7C15ull;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        // memcpy reads the word without any demand on the alignment of p. The bytes are taken in
        // the machine's own order, so the hash depends on it.
        std::memcpy(&w, p, 8);
        h = (h ^ w) * MUL;
        // Multiplication carries changes only towards the high bits; this shift brings them back
        // down.
        h ^= h >> 29;
    }
    for (; n > 0; ++p, --n) h = (h ^ *p) * MUL;
    return h;
}

// The pixels in four lanes at once (the screen is hashed at every present).
uint64_t hash_pixels(const uint8_t* p, size_t n)
{
    constexpr uint64_t MUL = 0x9E3779B97F4A7C15ull;
    // Different seeds make equal words count differently in each lane.
    uint64_t lane[4] = {1, 2, 3, 4};
    for (; n >= 32; p += 32, n -= 32) {
        for (int i = 0; i < 4; ++i) {
            uint64_t w;
            std::memcpy(&w, p + 8 * i, 8);
            lane[i] = (lane[i] ^ w) * MUL;
            lane[i] ^= lane[i] >> 29;
        }
    }
    // By now p and n describe only the tail of fewer than 32 bytes, which is hashed after the
    // lanes are folded together.
    return hash_bytes(hash_bytes(0x5151, reinterpret_cast<const uint8_t*>(lane), sizeof lane), p, n);
}

uint64_t hash_screen(const gfx::Screen& scr)
{
    uint64_t h = hash_pixels(&scr.pixels[0][0], sizeof scr.pixels);
    // The palette counts as well as the pixels, so a fade that leaves every pixel index alone
    // still changes the hash.
    h = hash_bytes(h, reinterpret_cast<const uint8_t*>(scr.palette), sizeof scr.palette);
    const auto mode = static_cast<uint64_t>(scr.mode);
    return hash_bytes(h, reinterpret_cast<const uint8_t*>(&mode), sizeof mode);
}

void count_present(const gfx::Screen& picture)
{
    State& s = st();
    s.presents++;
    if (s.digests) {
        // Hashing is skipped while the version stays the same. Code that alters a picture must
        // therefore give it a new version, or the old hash goes into the digest.
        if (picture.version != s.hashed_version) {
            s.hashed = hash_screen(picture);
            s.hashed_version = picture.version;
        }
        // The time is folded in with the picture, so the same pictures shown at other moments, or
        // in another order, give another digest.
        const uint64_t frame[2] = {s.now_us, s.hashed};
        s.digest = hash_bytes(s.digest, reinterpret_cast<const uint8_t*>(frame), sizeof frame);
    }
    if (s.on_present) s.on_present(picture);
}

// Delivers the scripted events whose time has come, in order.
bool deliver_due()
{
    State& s = st();
    bool any = false;
    // The delivering flag stops a key handler that ends up here again from delivering the next
    // event in the middle of its own; the nested call returns false.
    while (!s.delivering && !s.script.empty() && s.script.front().at_us <= s.now_us) {
        // The event is moved out and removed first, because a handler may schedule more events and
        // so change the queue.
        ScriptEvent ev = std::move(s.script.front());
        s.script.pop_front();
        s.delivering = true;
        if (ev.raw)
            for (uint8_t b : ev.bytes) dos::hw::key_byte(b);
        else
            dos::hw::key_event(ev.key);
        s.delivering = false;
        any = true;
    }
    return any;
}

// Whether the terminal has something for a reader once its time has come:
// a byte, or its end.
bool console_waiting()
{
    const State& s = st();
    return s.console_pos < s.console.size() || !s.console_open;
}

// Holds no data of its own: everything is in st(), where the scripting functions below set it up
// and read it back.
class HeadlessBackend final : public plat::Backend {
public:
    uint64_t now_us() override { return st().now_us; }
    int64_t calendar_us() override { return st().epoch_ms * 1000 + static_cast<int64_t>(st().now_us); }

    void poll_cost(bool clock_read) override
    {
        State& s = st();
        ++s.polls;
        // The hook's result is extra time in microseconds, spent before the ordinary step. The
        // step is what lets a busy loop reach its next event: at the default 20, fifty polls make
        // a millisecond.
        if (s.on_poll) advance_to(s.now_us + s.on_poll(clock_read));
        advance_to(s.now_us + s.step_us);
    }
    bool take_events() override { return deliver_due(); }

    bool sleep_until(uint64_t until_us, bool terminal) override
    {
        State& s = st();
        if (plat::end_asked()) return true; // as the real sleep, which a termination signal ends
        if (!s.script.empty() && s.script.front().at_us <= s.now_us) return true;
        // Picks the earliest of the deadline, the next scripted event and the console. With the
        // clock at 1000, a deadline of 5000, an event at 3000 and console bytes ready at 2000, it
        // moves to 2000 and returns true. An event exactly at the deadline returns false, but
        // take_events() can then deliver it.
        uint64_t t = until_us;
        bool input = false;
        if (!s.script.empty() && s.script.front().at_us < t) {
            t = s.script.front().at_us;
            input = true;
        }
        if (terminal && console_waiting()) {
            const uint64_t ready = std::max(s.now_us, s.console_ready_us);
            if (ready <= t) {
                t = ready;
                input = true;
            }
        }
        advance_to(t);
        return input;
    }

    bool display_available() override { return st().display; }
    bool show_window() override
    {
        if (!st().display) return false;
        st().shown = true;
        return true;
    }
    std::string display_error() override { return st().display_error; }
    void hide_window() override { st().shown = false; }
    bool window_shown() override { return st().shown; }
    bool window_damaged() override { return false; }
    void present(const gfx::Screen& picture) override
    {
        // Pictures presented while the window is hidden are neither counted nor hashed, and the
        // hook does not see them.
        if (st().shown) count_present(picture);
    }

    int text_read_key() override
    {
        State& s = st();
        if (s.console_pos < s.console.size() && s.now_us < s.console_ready_us) return -1;
        // Through unsigned char a byte of 0xFF becomes 255; as a signed char it could be mistaken
        // for the -1 that means no input.
        if (s.console_pos < s.console.size()) return static_cast<unsigned char>(s.console[s.console_pos++]);
        return s.console_open ? -1 : -2;
    }
    void text_write(const char* data, size_t len) override
    {
        st().out.append(data, len);
        if (st().echo) {
            size_t done = 0;
            while (done < len) {
                // write() may take only part of the data, so the loop goes on from where it
                // stopped. On failure only the echo is cut short, since the text is already in
                // out.
                const ssize_t n = ::write(1, data + done, len - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
        }
    }
    void text_restore() override {}
    plat::TextOutput text_output() override { return st().text; }

    bool audio_open(int& rate, int frames, bool silent, AudioFill fill) override
    {
        State& s = st();
        if (!silent && !s.sound_card) return false;
        if (s.audio_open) audio_close();
        // rate is a reference, so the caller learns the rate chosen for it.
        if (rate <= 0) rate = 44100;
        s.rate = rate;
        s.frames = frames > 0 ? frames : 512;
        s.fill = std::move(fill);
        s.audio_open = true;
        // Opens paused: no sound is rendered until audio_pause(false). The counters restart with
        // each output, while the capture and its spans carry on.
        s.audio_paused = true;
        s.played_us = 0;
        s.rendered_frames = 0;
        return true;
    }
    void audio_pause(bool paused) override
    {
        State& s = st();
        // Only the change from paused to playing starts a span; a repeated unpause adds none.
        if (!paused && s.audio_paused && s.audio_open) s.spans.push_back({s.now_us, s.capture.size() / 2});
        s.audio_paused = paused;
    }
    void audio_close() override
    {
        State& s = st();
        s.audio_open = false;
        s.audio_paused = true;
        s.fill = nullptr;
    }
};

} // namespace

void reset() { st() = State{}; }

void set_epoch_ms(int64_t ms) { st().epoch_ms = ms; }
void set_time_limit_ms(uint64_t ms) { st().limit_us = ms * 1000; }
uint64_t time_limit_ms() { return st().limit_us / 1000; }
// Zero becomes 1, because polling that costs no time would never reach the next event or the time
// limit.
void set_poll_step_us(uint64_t us) { st().step_us = us ? us : 1; }
uint64_t now_us() { return st().now_us; }
uint64_t now_ms() { return st().now_us / 1000; }
uint64_t polls() { return st().polls; }

void key_down(int pckey, uint64_t at_ms) { schedule_key(pckey, true, false, at_ms); }
void key_up(int pckey, uint64_t at_ms) { schedule_key(pckey, false, false, at_ms); }
void key_repeat(int pckey, uint64_t at_ms) { schedule_key(pckey, true, true, at_ms); }
void key_press(int pckey, uint64_t at_ms, uint64_t hold_ms)
{
    key_down(pckey, at_ms);
    // The Pause key of a PC keyboard sends no release code, so none is scripted.
    if (pckey != plat::PCKEY_PAUSE) key_up(pckey, at_ms + hold_ms);
}
void key_bytes(const std::vector<uint8_t>& bytes, uint64_t at_ms) { schedule({at_ms * 1000, true, {}, bytes}); }

void type_text(const std::string& text, uint64_t at_ms, uint64_t gap_ms)
{
    uint64_t t = at_ms;
    // Half the gap, so each key is up before the next goes down. "aB" at 100 ms with a gap of 40
    // presses a from 100 to 120, then Shift and B from 140 to 160.
    const uint64_t hold = std::max<uint64_t>(1, gap_ms / 2);
    for (char c : text) {
        bool shift = false;
        const int key = c == '\x1b' ? plat::pc::ESC : plat::pckey_for_char(c, &shift);
        // Characters without a key are skipped and take up no time.
        if (key == 0) continue;
        if (shift) key_down(plat::pc::LSHIFT, t);
        key_press(key, t, hold);
        if (shift) key_up(plat::pc::LSHIFT, t + hold);
        t += gap_ms;
    }
}

bool keys_pending() { return !st().script.empty(); }

void console_input(const std::string& bytes) { st().console += bytes; }
void console_input_at(const std::string& bytes, uint64_t at_ms)
{
    st().console += bytes;
    // There is one ready time for all unread bytes, so this also moves the time for input queued
    // earlier.
    st().console_ready_us = at_ms * 1000;
}
void set_console_open(bool open) { st().console_open = open; }

void set_display_available(bool available, const std::string& why)
{
    st().display = available;
    st().display_error = why;
}
void set_sound_card(bool present) { st().sound_card = present; }
bool window_shown() { return st().shown; }
uint64_t presents() { return st().presents; }
void set_frame_digests(bool on) { st().digests = on; }
uint64_t frame_digest() { return st().digest; }
uint64_t screen_hash() { return hash_screen(gfx::shown_screen()); }
void on_present(PresentHook hook) { st().on_present = std::move(hook); }
void on_poll(PollHook hook) { st().on_poll = std::move(hook); }
const std::string& stdout_text() { return st().out; }
void clear_stdout() { st().out.clear(); }
void set_echo_stdout(bool echo) { st().echo = echo; }
void set_text_output(const plat::TextOutput& output) { st().text = output; }

bool save_png(const std::string& path)
{
    const gfx::Screen& scr = gfx::shown_screen();
    std::vector<uint8_t> rgb(static_cast<size_t>(gfx::SCREEN_W) * gfx::SCREEN_H * 3);
    size_t i = 0;
    for (int y = 0; y < gfx::SCREEN_H; ++y)
        for (int x = 0; x < gfx::SCREEN_W; ++x) {
            const RGB& c = scr.palette[scr.pixels[y][x]];
            rgb[i++] = gfx::expand6(c.r);
            rgb[i++] = gfx::expand6(c.g);
            rgb[i++] = gfx::expand6(c.b);
        }
    return write_png_rgb(path, gfx::SCREEN_W, gfx::SCREEN_H, rgb.data());
}

bool audio_is_open() { return st().audio_open; }
bool audio_is_paused() { return st().audio_paused; }
int audio_rate() { return st().rate; }
void set_audio_render(bool render) { st().render = render; }
void set_audio_capture_limit(size_t frames) { st().capture_limit = frames; }
const std::vector<int16_t>& audio_capture() { return st().capture; }
void clear_audio_capture()
{
    State& s = st();
    s.capture.clear();
    s.spans.clear();
    // An output that is playing gets a new span at frame 0; without it audio_heard() would find no
    // span for the sound that follows.
    if (s.audio_open && !s.audio_paused) s.spans.push_back({s.now_us, 0});
}
size_t audio_starts() { return st().spans.size(); }

std::vector<int16_t> audio_heard(uint64_t from_ms, uint64_t to_ms)
{
    const State& s = st();
    std::vector<int16_t> out;
    const size_t captured = s.capture.size() / 2;
    const uint64_t rate = static_cast<uint64_t>(s.rate);
    for (size_t i = 0; i < s.spans.size(); ++i) {
        const State::Span& span = s.spans[i];
        // A span ends where the next begins, and the last one at the end of the capture.
        const size_t end = i + 1 < s.spans.size() ? s.spans[i + 1].frame : captured;
        const auto frame_at = [&](uint64_t ms) {
            // Times before the span count as its start, and frame_at() caps later ones at its end,
            // so a span outside the interval adds nothing. For a span begun at 2 s at 44100 Hz,
            // 2500 to 3000 ms selects frames 22050 to 44100 of it. Pauses leave no gap in the
            // result, and from_ms must not be greater than to_ms.
            const uint64_t us = ms * 1000 > span.at_us ? ms * 1000 - span.at_us : 0;
            return std::min(end, span.frame + static_cast<size_t>(us * rate / 1'000'000));
        };
        const size_t a = frame_at(from_ms), b = frame_at(to_ms);
        out.insert(out.end(), s.capture.begin() + static_cast<std::ptrdiff_t>(2 * a),
                   s.capture.begin() + static_cast<std::ptrdiff_t>(2 * b));
    }
    return out;
}

} // namespace headless

plat::Backend& plat::backend()
{
    // Built on the first call and shared by all callers.
    static headless::HeadlessBackend b;
    return b;
}
