// The recorder and the player behind tap.h, one of them at work at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/replay/digest.h"
#include "platform/replay/format.h"
#include "platform/replay/replay.h"
#include "platform/replay/tap.h"

namespace plat::replay {

class Recorder {
public:
    // False (nothing recorded) where the working directory has no game data.
    bool start(const std::string& path, int argc, char** argv);
    void step() { ++steps_; }
    void unwound() { unwound_at_ = steps_; }
    void frame();
    void clock(int64_t ms);
    ItemWriter& items() { return *items_; }
    bool keeps(const std::string& name) const { return !data_.holds(name); }
    void seen_read(const std::string& name, bool ok, int err, const uint8_t* content, size_t len);
    void seen_replace(const std::string& name, const void* data, size_t size, bool ok, int err);
    uint64_t steps() const { return steps_; }
    void ended(int code);
    // Writes the recording; the recorder is empty afterwards.
    void finish();

private:
    std::string path_;
    GameData data_;
    Recording rec_;
    std::unique_ptr<ItemWriter> items_;
    uint64_t steps_ = 0;
    uint64_t unwound_at_ = UINT64_MAX;
    uint64_t frames_ = 0;
    uint64_t digest_ = 0;
    FrameHasher hasher_;
    int64_t last_clock_ = 0;
    struct Written {
        uint64_t hash;
        size_t size;
    };
    std::map<std::string, Written> written_; // what this run last wrote to each file
};

class Player {
public:
    void start(const Recording& rec, const PlayOptions& options);
    void step(StepKind kind, unsigned ms);
    int64_t clock();
    int terminal_key();
    uint64_t console_us();
    bool fact(uint8_t which, bool real);
    std::string display_error();
    const TextOutput& text() const { return rec_.text; }
    bool keeps(const std::string& name) const { return !data_.holds(name); }
    std::FILE* open(const std::string& name);
    bool read_file(const std::string& name, size_t max_bytes, std::vector<uint8_t>& out);
    bool replace(const std::string& name, const void* data, size_t size);
    bool lock(const std::string& name);
    // A key from the backend: the viewer's.
    void viewer_key(const KeyEvent& ev);
    bool delivering() const { return delivering_; }
    void ended(int code);
    // The final screen with what the game came to, until a key (in the window).
    void show_end();
    std::string summary() const;
    PlayResult& result() { return result_; }

private:
    // Where the game is, for a message saying how it parts from the recording.
    std::string where(const std::string& how) const;
    [[noreturn]] void part(const std::string& how);
    bool positioned() const;
    void advance();
    // The next item, which must be of kind: the answer the program asks for.
    Item take(ItemKind kind, const char* what);
    void deliver_step();
    void present(uint8_t check);
    void show_in_window(uint64_t now);
    void take_viewer_events();
    void pace();
    void rest_paused();
    uint64_t due_us() const;
    void anchor();

    Recording rec_;
    PlayOptions options_;
    GameData data_;
    std::unique_ptr<ItemReader> reader_;
    Item next_;
    bool have_next_ = false;
    uint64_t steps_ = 0;
    uint64_t idle_steps_ = 0; // since the last item
    uint64_t frames_ = 0;
    uint64_t digest_ = 0;
    FrameHasher hasher_;
    uint64_t presented_version_ = ~uint64_t{0};
    bool delivering_ = false;
    // The recording's time (ms from its start) and how it maps to ours.
    double game_ms_ = 0;
    double anchor_game_ms_ = 0;
    uint64_t anchor_us_ = 0;
    double speed_ = 1;
    bool pause_asked_ = false;
    bool paused_ = false;
    bool stop_asked_ = false;
    bool ended_ = false; // the final screen shows
    // The window: when it last showed a picture, and whether one presented
    // since was left out.
    uint64_t window_shown_us_ = 0;
    bool shown_once_ = false;
    bool unshown_ = false;
    std::map<std::string, std::vector<uint8_t>> written_;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> open_buffers_;
    PlayResult result_;
};

Recorder& recorder();
Player& player();

} // namespace plat::replay
