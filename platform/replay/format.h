// A recording of one program run as a file (replays/*.qlr): what it holds
// and how it is written and read. The layout is described in
// docs/recording-format.md; this is its one reader and writer.
//
// A recording is outside input: decode takes any bytes and either refuses
// them with a reason or gives a recording whose every part has been checked
// for size and sense, so that playing it never reads past what it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/replay/tap.h"

namespace plat::replay {

constexpr uint16_t FORMAT_VERSION = 1;
// Anything larger is refused unread (a ten-minute game takes about 50 KB).
constexpr size_t MAX_RECORDING_BYTES = 64u << 20;
// The items of a run unpacked: some twenty hours of play at most.
constexpr size_t MAX_STREAM_BYTES = 16u << 20;

// How the recorded run ended.
struct RunEnd {
    int exit_code = 0;
    bool from_outside = false; // ended during a step, from outside the program (the window closed)
    uint64_t steps = 0;        // the steps the program took
    uint64_t frames = 0;       // the pictures presented
    uint64_t digest = 0;       // of all of them, in order
    int64_t game_ms = 0;       // the last clock read, from the start of the run
};

// What the game came to, added once the recording has been played back
// (sealed): its final score, words and level, and whether it entered the
// high-score table and under which name.
struct Seal {
    uint32_t score = 0;
    int16_t words = 0;
    int16_t level = 0;
    bool entered = false;
    std::string name;
};

struct Recording {
    uint64_t data_digest = 0; // of the game's data files (data_digest in digest.h)
    uint32_t data_files = 0;
    std::vector<std::string> args; // argv[1..] as the program got them
    TextOutput text{};             // where its text went
    int64_t start_ms = 0;          // the calendar clock when the run began
    std::vector<uint8_t> stream;   // the items, as below
    RunEnd end;
    bool sealed = false;
    Seal seal;
};

std::vector<uint8_t> encode(const Recording& rec);

enum class Refusal { none, not_a_recording, other_version, damaged };
struct Decoded {
    Refusal refusal = Refusal::none;
    uint16_t version = 0; // what the file says, when it is a recording at all
    std::string why;      // for the player, when refused
    Recording rec;
};
Decoded decode(const uint8_t* data, size_t size);

// ---- The items ---------------------------------------------------------
// In the order they happened. Positioned items (a frame presented, a key
// or a keyboard byte given to the program) belong to a step and are given
// back at that step; the others are answers the program took between two
// steps, given back when it asks again.
enum class ItemKind : uint8_t {
    clock,         // a clock read: value = the calendar time in ms
    present,       // positioned: a new picture was presented; check = its check byte
    key,           // positioned: a key event for the keyboard hardware
    key_byte,      // positioned: a raw keyboard byte (port 60h); value
    terminal_key,  // a read of the terminal: value = a byte, -1 none waiting, -2 end of input
    console_clock, // the console's steady clock (escape sequences, end of input): value in us
    fact,          // fact = which, value = 0 or 1
    display_error, // text = what the display system said
    read,          // name; status (READ_*); err; content
    write,         // name; status 1 = replaced, 0 = failed; err
    lock,          // name; status 1 = locked, 0 = not; err
};

// Facts about the machine the program asked for.
enum Fact : uint8_t { FACT_DISPLAY = 1, FACT_WINDOW = 2, FACT_SOUND_CARD = 3 };
// How a read of a player's file went.
enum ReadStatus : uint8_t { READ_FAILED = 0, READ_CONTENT = 1, READ_AS_WRITTEN = 2 };

struct Item {
    ItemKind kind = ItemKind::clock;
    uint64_t step = 0; // positioned items: the step they belong to
    int64_t value = 0;
    uint8_t check = 0;
    KeyEvent key{};
    uint8_t fact = 0;
    uint8_t status = 0;
    int err = 0;
    std::string name;
    std::string text;
    size_t content_at = 0; // READ_CONTENT: where in the stream, and how long
    size_t content_len = 0;
};

// Appends items to a stream.
class ItemWriter {
public:
    explicit ItemWriter(int64_t start_ms) : clock_(start_ms) {}
    std::vector<uint8_t>& bytes() { return out_; }

    void clock(int64_t ms);
    void present(uint64_t step, uint8_t check);
    void key(uint64_t step, const KeyEvent& ev);
    void key_byte(uint64_t step, uint8_t byte);
    void terminal_key(int result);
    void console_clock(uint64_t us);
    void fact(uint8_t which, bool result);
    void display_error(const std::string& message);
    void read(const std::string& name, uint8_t status, int err, const uint8_t* content, size_t len);
    void write(const std::string& name, bool ok, int err);
    void lock(const std::string& name, bool ok, int err);

private:
    void positioned(uint64_t step);
    void varint(uint64_t v);
    void svarint(int64_t v);
    void text(const std::string& s);

    std::vector<uint8_t> out_;
    int64_t clock_;
    uint64_t console_us_ = 0;
    uint64_t step_ = 0; // of the last positioned item
    KeyEvent last_key_{};
    bool have_key_ = false;
};

// Reads the items of a stream back one by one.
class ItemReader {
public:
    ItemReader(const std::vector<uint8_t>& stream, int64_t start_ms) : in_(stream), clock_(start_ms) {}
    bool at_end() const { return pos_ >= in_.size(); }
    // The next item; false (and broken()) when the stream is damaged there.
    bool next(Item& item);
    bool broken() const { return broken_; }
    size_t offset() const { return pos_; }

private:
    bool byte(uint8_t& b);
    bool varint(uint64_t& v);
    bool svarint(int64_t& v);
    bool text(std::string& s, size_t max);
    bool positioned(Item& item, uint64_t delta);
    bool fail();

    const std::vector<uint8_t>& in_;
    size_t pos_ = 0;
    int64_t clock_;
    uint64_t console_us_ = 0;
    uint64_t step_ = 0;
    KeyEvent last_key_{};
    bool have_key_ = false;
    bool broken_ = false;
};

// Checks a whole stream: every item reads and the positioned ones keep to
// their steps (no later than last_step). False with the offset of the first
// fault otherwise.
bool stream_is_sound(const Recording& rec, size_t* bad_at = nullptr);

// CRC-32 (IEEE 802.3), as zlib computes it.
uint32_t crc32(const uint8_t* data, size_t size);

} // namespace plat::replay
