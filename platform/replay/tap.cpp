// The seam's calls, handed to the recorder or the player at work, and the
// run that puts one of them to work.
#include "platform/replay/tap.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "platform/dos/files.h"
#include "platform/replay/replay.h"
#include "platform/replay/session.h"

namespace plat::replay {

namespace {

// What the next Run is to do. The Run constructor takes it and empties it at its end, so one
// request serves one run.
struct Requests {
    std::optional<std::string> record; // record_next_run
    std::optional<Recording> play;     // play_next_run
    PlayOptions options;
};

Requests& requests()
{
    static Requests r;
    return r;
}

// The unwinding that had begun when a step began, to tell a step that is
// left by an exception.
int unwinding_at_step = 0;

bool machine_file() { return dos::machine_files_in_use(); }

} // namespace

// ---- Steps and answers ------------------------------------------------------

Step::Step(StepKind kind, unsigned ms)
{
    switch (detail::mode) {
    case Mode::off: return;
    case Mode::record:
        // A count, not a flag: a step taken in a destructor during an unwinding begins at 1 and,
        // left normally, still sees 1, so it is not mistaken for one that was left by an
        // exception.
        unwinding_at_step = std::uncaught_exceptions();
        recorder().step();
        return;
    case Mode::play:
        played_ = true;
        // This may throw ProgramExit (the playing parted, was stopped, or reached a recorded end
        // from outside). The throw leaves the constructor, so ~Step does not run for that step.
        player().step(kind, ms);
        return;
    }
}

Step::~Step()
{
    // Left by an exception: the program was ended from outside during this
    // step (the window closed), not by itself.
    if (recording() && std::uncaught_exceptions() > unwinding_at_step) recorder().unwound();
}

// Nothing to do when playing: there the player hashes and checks the picture itself, when the
// recorded item for it comes up at its step.
void frame_presented()
{
    if (recording()) recorder().frame();
}

namespace detail {

int64_t played_clock() { return player().clock(); }
void seen_clock(int64_t ms) { recorder().clock(ms); }
int played_terminal_key() { return player().terminal_key(); }
void seen_terminal_key(int result) { recorder().items().terminal_key(result); }
uint64_t played_console_us() { return player().console_us(); }
void seen_console_us(uint64_t us) { recorder().items().console_clock(us); }

// To be called only with a run at work: when not playing it goes straight to the recorder, whose
// item writer exists only after its start().
bool fact(uint8_t which, bool real)
{
    if (playing()) return player().fact(which, real);
    recorder().items().fact(which, real);
    return real;
}

// Not an item of the stream: the recorder stores it once at its start, so asking for it any number
// of times cannot put the playing out of order.
TextOutput text_output(const TextOutput& real) { return playing() ? player().text() : real; }

std::string display_error(const std::string& real)
{
    if (playing()) return player().display_error();
    recorder().items().display_error(real);
    return real;
}

} // namespace detail

// True means the key is used up and the game must not see it. While playing, a real key is the
// viewer's; only one that comes while the player is delivering a recorded key goes through to the
// game.
bool takes_key(const KeyEvent& ev)
{
    if (playing()) {
        if (player().delivering()) return false;
        player().viewer_key(ev);
        return true;
    }
    // Stamped with the current step, since the player hands a key over when its own step count
    // reaches that number.
    if (recording()) recorder().items().key(recorder().steps(), ev);
    return false;
}

bool takes_key_byte(uint8_t byte)
{
    if (playing()) return !player().delivering();
    if (recording()) recorder().items().key_byte(recorder().steps(), byte);
    return false;
}

// ---- Files ------------------------------------------------------------------

bool keeps_file(const char* name)
{
    // Game data files are not kept either: a recording holds only their digest and count or list,
    // which load() compares with what is here.
    if (!active() || name == nullptr || machine_file()) return false;
    return playing() ? player().keeps(name) : recorder().keeps(name);
}

std::FILE* played_open(const char* name) { return player().open(name); }
bool played_read_file(const char* name, size_t max_bytes, std::vector<uint8_t>& out)
{
    return player().read_file(name, max_bytes, out);
}
// Nothing reaches the disk: the bytes stay in the player, which gives them back when the recording
// marks a later read as returning what was written.
bool played_replace(const char* name, const void* data, size_t size) { return player().replace(name, data, size); }
bool played_lock(const char* name) { return player().lock(name); }

void seen_read(const char* name, bool ok, int err, const std::vector<uint8_t>& content)
{
    recorder().seen_read(name, ok, err, content.data(), content.size());
}

void seen_replace(const char* name, const void* data, size_t size, bool ok, int err)
{
    recorder().seen_replace(name, data, size, ok, err);
}

void seen_lock(const char* name, bool ok, int err) { recorder().items().lock(name, ok, err); }

// ---- Runs -------------------------------------------------------------------

void record_next_run(const std::string& path) { requests().record = path; }

// If a recording was asked for as well, the playing wins, as the Run constructor looks at play
// first.
void play_next_run(const Recording& rec, const PlayOptions& options)
{
    requests().play = rec;
    requests().options = options;
}

// The player's own result, not a copy: the next playing to start resets it.
const PlayResult& last_play() { return player().result(); }

// rec is changed only on success; on every refusal why is set and rec stays as it was.
bool load(const std::string& path, Recording& rec, std::string& why)
{
    std::vector<uint8_t> bytes;
    if (!dos::read_file(path.c_str(), MAX_RECORDING_BYTES, bytes)) {
        why = path + ": cannot be read (" + (errno == EFBIG ? "far too large" : std::strerror(errno)) + ")";
        return false;
    }
    Decoded d = decode(bytes.data(), bytes.size());
    if (d.refusal != Refusal::none) {
        why = path + ": " + d.why;
        return false;
    }
    const GameData here = read_game_data(".");
    if (!here.found) {
        why = path + ": there is no game data here to play it with (no MANIFEST)";
        return false;
    }
    if (here.digest != d.rec.data_digest || here.files != d.rec.data_files) {
        why = path + ": it was recorded with other game data than this game has";
        return false;
    }
    rec = std::move(d.rec);
    return true;
}

bool save(const std::string& path, const Recording& rec)
{
    const size_t slash = path.find_last_of('/');
    // "a/b/run" makes the folder "a/b"; "run" and "/run" have none to make.
    if (slash != std::string::npos && slash > 0 && !dos::make_folder(path.substr(0, slash).c_str())) return false;
    const std::vector<uint8_t> bytes = encode(rec);
    return dos::replace_file(path.c_str(), bytes.data(), bytes.size());
}

Run::Run(int argc, char** argv) : argc_(argc), given_(argv)
{
    Requests& req = requests();
    // The driving script asks through the environment.
    if (!req.record && !req.play) {
        if (const char* rec = std::getenv("QLX_RECORD"); rec && *rec) req.record = rec;
        if (const char* file = std::getenv("QLX_REPLAY"); file && *file) {
            // Playing wins over recording. The reset also keeps a refused playing, which returns
            // early, from leaving a record request for the next Run.
            req.record.reset();
            Recording r;
            std::string why;
            if (!load(file, r, why)) {
                refusal_ = "quillax: cannot play " + why;
                refused_ = true;
                return;
            }
            PlayOptions o;
            o.in_window = true;
            if (const char* speed = std::getenv("QLX_REPLAY_SPEED"); speed && *speed) o.speed = std::atof(speed);
            // atof gives 0 for text that is no number, so "fast" and "-2" both play at 1. Written
            // as a negation it catches NaN too. The player then clamps the rest: 100 becomes 64.
            if (!(o.speed > 0)) o.speed = 1;
            req.play = std::move(r);
            req.options = o;
        }
    }
    if (req.play) {
        player().start(*req.play, req.options);
        in_window_ = req.options.in_window;
        // The program gets the command line it was recorded with.
        args_.emplace_back(argc > 0 && argv && argv[0] ? argv[0] : "QLXPLAY");
        args_.insert(args_.end(), req.play->args.begin(), req.play->args.end());
        // The pointers are taken only once args_ is complete, since a growing vector may move its
        // strings. With two recorded arguments argv_ has four entries, the last null, and argc()
        // gives 3.
        for (std::string& a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        detail::mode = Mode::play;
    } else if (req.record && recorder().start(*req.record, argc, argv)) {
        detail::mode = Mode::record;
    }
    req = Requests{};
}

Run::~Run()
{
    // A run left by a fault: nothing of it is kept.
    if (detail::mode == Mode::record) recorder() = Recorder{};
    detail::mode = Mode::off;
}

void Run::ended(int code)
{
    if (detail::mode == Mode::record) recorder().ended(code);
    if (detail::mode == Mode::play) player().ended(code);
    played_ = detail::mode == Mode::play;
    recorded_ = detail::mode == Mode::record;
    // Off before the tearing down, so that what the program does there neither adds to the
    // recording nor asks the player for items. The two flags above must be set first, as they read
    // the mode.
    detail::mode = Mode::off;
}

int Run::finish(int code) const
{
    if (recorded_) recorder().finish();
    if (!played_) return code;
    // Without a window the caller gets the plain code and finds the outcome in last_play().
    if (!in_window_) return code;
    const PlayResult& r = player().result();
    if (!r.parted.empty())
        std::fprintf(stderr, "quillax: the game no longer plays this recording the same: %s\n", r.parted.c_str());
    else if (r.finished)
        std::printf("%s\n", player().summary().c_str());
    std::fflush(stdout);
    // The viewer's keys go to the player again while the final screen shows.
    detail::mode = Mode::play;
    player().show_end();
    detail::mode = Mode::off;
    // Covers a game that ended by itself with code 0 but whose pictures, steps or exit code were
    // found to differ only at the end.
    if (!r.parted.empty()) return 1;
    // Ended by the viewer (0) or a termination signal (128 + it), or played
    // to its end (0, whatever the game's own exit code was).
    return r.stopped ? code : 0;
}

} // namespace plat::replay
