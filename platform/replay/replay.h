// Recording a program run and playing it back (the seam is tap.h). The
// driving script asks for it through the environment: QLX_RECORD=FILE
// records the game into FILE; QLX_REPLAY=FILE plays FILE in the window
// instead of a game, at QLX_REPLAY_SPEED times its speed (default 1).
// QLXCHECK and the tests ask through the calls below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/replay/format.h"

namespace plat::replay {

// The next program run is recorded into path, written when the run ends
// (through dos::replace_file; a missing folder of it is made). Nothing is
// recorded where the working directory holds no game data (MANIFEST).
void record_next_run(const std::string& path);

struct PlayOptions {
    // In the window at the recording's own speed (times speed), with the
    // viewer's keys: Esc ends it, Space pauses, + and - change the speed;
    // at its end the final screen stays, with the score, until a key. Else
    // headless, as fast as it goes.
    bool in_window = false;
    double speed = 1;
};
// The next program run plays rec instead of the machine's input.
void play_next_run(const Recording& rec, const PlayOptions& options);

// What the last run played came to.
struct PlayResult {
    bool finished = false; // it ran to the recording's end
    bool matched = false;  // every picture, the end and the exit code as recorded
    bool stopped = false;  // the viewer ended it
    std::string parted;    // where and how it parted from the recording
    uint64_t steps = 0;
    uint64_t frames = 0;
    uint64_t digest = 0;
    int64_t game_ms = 0;
    int exit_code = 0;
    // The files the program replaced, as it last wrote them (nothing is
    // written while playing).
    std::vector<std::pair<std::string, std::vector<uint8_t>>> written;
};
const PlayResult& last_play();

// A recording file read and checked for playing here: its format, its
// checksum and the game data of the working directory. False with a
// message for the player (naming the file) when it cannot be played.
bool load(const std::string& path, Recording& rec, std::string& why);

// Writes rec to path through dos::replace_file, making its folder if need
// be. False with errno set when that fails.
bool save(const std::string& path, const Recording& rec);

// For run_program: one program run, recorded or played as asked (by the
// calls above, or the environment), for as long as it lives.
class Run {
public:
    Run(int argc, char** argv);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    // A recording asked for cannot be played: why, for the player.
    bool refused() const { return refused_; }
    const std::string& refusal() const { return refusal_; }
    // The command line for the program: its own, or the recorded one.
    int argc() const { return argv_.empty() ? argc_ : static_cast<int>(argv_.size()) - 1; }
    char** argv() { return argv_.empty() ? given_ : argv_.data(); }
    // The program ended with code (after main, before its tearing down).
    void ended(int code);
    // After the tearing down: the recording is written, the final screen of
    // one played in the window shown. The run's exit code.
    int finish(int code) const;

private:
    bool refused_ = false;
    std::string refusal_;
    bool in_window_ = false;
    bool recorded_ = false;
    bool played_ = false;
    int argc_;
    char** given_;
    std::vector<std::string> args_; // played: argv[0] and the recorded arguments
    std::vector<char*> argv_;
};

} // namespace plat::replay
