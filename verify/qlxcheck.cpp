/*
 * Plays a recorded game through the game program and compares the result with the recording's
 * seal, or writes a new seal. check loads the file, play runs it and returns an Outcome, and
 * disagreement turns that into a reason or an empty string. When sealing, new_entry finds what the
 * run added to the high-score table, and keep_for_table brings the copies under replays/ in line
 * with the table on disk. entry_path derives a copy's name from the entry's contents, so no index
 * is stored.
 */
#include "verify/qlxcheck.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "backend/headless/headless.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "platform/dos/dos.h"
#include "platform/dos/files.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "platform/program_variables.h"
#include "platform/replay/digest.h"
#include "platform/runtime.h"
#include "platform/sound/sound.h"

namespace qlxcheck {

namespace {

namespace fs = std::filesystem;
using plat::replay::Recording;

constexpr const char* HIGH_FILE = "high.dat";
// Ten names of 11 bytes, ten scores of 4, ten word counts and ten levels of 2: 110 + 40 + 20 + 20
// = 190.
constexpr size_t HIGH_FILE_SIZE = 190;
constexpr const char* ENTRY_PREFIX = "replays/high-";

int usage()
{
    std::fprintf(stderr, "Usage: QLXCHECK [--seal] FILE\n"
                         "       QLXCHECK --entry N\n"
                         "Plays a recorded game headless and checks that it plays as recorded; in the\n"
                         "game's folder. --seal adds what the game came to, and keeps a copy while its\n"
                         "entry stays in the high-score table; --entry prints the recording of entry N.\n");
    return 2;
}

// Low byte first, whatever the host's byte order: 34 12 gives 0x1234.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The high-score table as the recorded game last read it.
std::vector<uint8_t> table_read(const Recording& rec)
{
    std::vector<uint8_t> last;
    plat::replay::ItemReader items(rec.stream, rec.start_ms);
    plat::replay::Item item;
    while (!items.at_end() && items.next(item)) {
        if (item.kind != plat::replay::ItemKind::read || item.name != HIGH_FILE) continue;
        // Each later read replaces the one before; a failed read leaves an empty table, and other
        // statuses keep what was last read.
        if (item.status == plat::replay::READ_CONTENT)
            last.assign(rec.stream.begin() + static_cast<std::ptrdiff_t>(item.content_at),
                        rec.stream.begin() + static_cast<std::ptrdiff_t>(item.content_at + item.content_len));
        else if (item.status == plat::replay::READ_FAILED)
            last.clear();
    }
    return last;
}

void print_outcome(const Outcome& o)
{
    std::printf("score %" PRIu32 "\nwords %d\nlevel %d\nframes %" PRIu64 "\ndigest %016" PRIx64 "\n", o.score, o.words,
                o.level, o.play.frames, o.play.digest);
}

// What the recording says against what it played: empty when they agree.
std::string disagreement(const Recording& rec, const Outcome& o)
{
    if (!o.play.matched) return o.play.parted.empty() ? "it did not play to its end" : "it parts " + o.play.parted;
    // An unsealed recording has no score to compare, so matching play is enough for it.
    if (rec.sealed && (rec.seal.score != o.score || rec.seal.words != o.words || rec.seal.level != o.level)) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "the game came to score %" PRIu32 ", %d words, level %d; it says %" PRIu32 ", %d, %d", o.score,
                      o.words, o.level, rec.seal.score, rec.seal.words, rec.seal.level);
        return buf;
    }
    return {};
}

bool read_high(std::vector<uint8_t>& bytes)
{
    // A missing file counts as an empty table and gives true; any other error gives false, also
    // with bytes empty. errno must still be the one the read left.
    return dos::read_file(HIGH_FILE, HIGH_FILE_SIZE, bytes) || (bytes.clear(), errno == ENOENT);
}

// Keeps the copy of the sealed recording for its table entry while the
// entry is in the table, and drops the copies of entries no longer there.
// Under the table's lock, so that a game saving its score meanwhile is
// waited for.
void keep_for_table(const Recording& rec, const std::string& file)
{
    const bool locked = dos::lock_file(HIGH_FILE);
    std::vector<uint8_t> bytes;
    // On a read error other than a missing file nothing is touched: taken for an empty table, it
    // would get every kept copy deleted below.
    if (read_high(bytes)) {
        const std::vector<Entry> table = table_of(bytes);
        Entry mine{rec.seal.name, rec.seal.score, rec.seal.words, rec.seal.level};
        // seal.entered speaks of the recorded run; the table on disk may have dropped the entry
        // since, so both are asked.
        if (rec.seal.entered && std::find(table.begin(), table.end(), mine) != table.end()) {
            const std::string path = entry_path(mine);
            // When the sealed file is itself the kept copy, it has just been saved and needs no
            // second write.
            if (fs::path(path) != fs::path(file) && !plat::replay::save(path, rec))
                std::fprintf(stderr, "QLXCHECK: cannot keep %s: %s\n", path.c_str(), std::strerror(errno));
        }
        std::vector<std::string> wanted;
        for (const Entry& e : table) wanted.push_back(fs::path(entry_path(e)).filename().string());
        std::error_code ec;
        // With ec, a missing replays folder gives an empty loop instead of an exception.
        for (const auto& f : fs::directory_iterator("replays", ec)) {
            const std::string name = f.path().filename().string();
            // Only high-*.qlr files may be removed; other recordings in the folder stay.
            if (name.rfind("high-", 0) != 0 || f.path().extension() != ".qlr") continue;
            if (std::find(wanted.begin(), wanted.end(), name) == wanted.end()) fs::remove(f.path(), ec);
        }
    }
    if (locked) dos::unlock_file();
}

int check(const std::string& file, bool seal)
{
    Recording rec;
    std::string why;
    if (!plat::replay::load(file, rec, why)) {
        std::fprintf(stderr, "QLXCHECK: %s\n", why.c_str());
        return 1;
    }
    const Outcome o = play(rec);
    print_outcome(o);
    if (rec.sealed && rec.seal.entered) std::printf("name %s\n", rec.seal.name.c_str());
    const std::string differs = disagreement(rec, o);
    // This comes before sealing, so a recording that parts from its play, or from an older seal,
    // is never sealed anew.
    if (!differs.empty()) {
        std::fprintf(stderr, "QLXCHECK: %s does not play as recorded: %s\n", file.c_str(), differs.c_str());
        return 1;
    }
    if (!seal) {
        std::printf("%s: plays as recorded%s\n", file.c_str(),
                    rec.sealed ? "" : " (not sealed: no score to hold it to)");
        return 0;
    }
    rec.sealed = true;
    rec.seal = {o.score, o.words, o.level, false, {}};
    for (const auto& [name, bytes] : o.play.written) {
        Entry e;
        if (name == HIGH_FILE && new_entry(rec, bytes, e)) {
            rec.seal.entered = true;
            rec.seal.name = e.name;
        }
    }
    if (!plat::replay::save(file, rec)) {
        std::fprintf(stderr, "QLXCHECK: cannot seal %s: %s\n", file.c_str(), std::strerror(errno));
        return 1;
    }
    keep_for_table(rec, file);
    std::printf("%s: sealed\n", file.c_str());
    return 0;
}

int entry(const char* arg)
{
    char* end = nullptr;
    const long n = std::strtol(arg, &end, 10);
    // The whole argument must be a number from 1 to 10: "3x" and "" both end in the usage text and
    // exit code 2.
    if (end == arg || *end != '\0' || n < 1 || n > 10) return usage();
    std::vector<uint8_t> bytes;
    // The result can be ignored: on failure bytes is empty, table_of gives ten empty entries, and
    // the zero score is reported below.
    read_high(bytes);
    const Entry e = table_of(bytes)[static_cast<size_t>(n - 1)];
    const std::string path = entry_path(e);
    if (e.score == 0 || !fs::is_regular_file(path)) {
        std::fprintf(stderr, "QLXCHECK: entry %ld of the high-score table has no recording\n", n);
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}

} // namespace

std::vector<Entry> table_of(const std::vector<uint8_t>& bytes)
{
    // Zeroed first, so what a short file lacks reads as empty names and zeros; bytes past 190 are
    // ignored.
    uint8_t data[HIGH_FILE_SIZE] = {};
    std::memcpy(data, bytes.data(), std::min(bytes.size(), HIGH_FILE_SIZE));
    std::vector<Entry> t(10);
    for (size_t i = 0; i < 10; ++i) {
        // The file holds columns, not records: entry 2 has its name at 22, score at 118, words at
        // 154 and level at 174. A name ends at its first zero byte or after 10 characters.
        const char* name = reinterpret_cast<const char*>(data + 11 * i);
        t[i].name.assign(name, strnlen(name, 10));
        // Low word first: 0x86A0 then 0x0001 gives 0x186A0, or 100000.
        t[i].score =
            static_cast<uint32_t>(get16(data + 110 + 4 * i) | static_cast<uint32_t>(get16(data + 112 + 4 * i)) << 16);
        t[i].words = static_cast<int16_t>(get16(data + 150 + 2 * i));
        t[i].level = static_cast<int16_t>(get16(data + 170 + 2 * i));
    }
    return t;
}

std::string entry_path(const Entry& e)
{
    // The key covers name, score, words and level. Changing their order, width or the starting
    // value renames every copy, and keep_for_table would then delete the old ones as unwanted.
    const uint64_t fields[3] = {e.score, static_cast<uint16_t>(e.words), static_cast<uint16_t>(e.level)};
    uint64_t h = plat::replay::hash_bytes(0x7AB1E, e.name.data(), e.name.size());
    h = plat::replay::hash_bytes(h, fields, sizeof fields);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%016" PRIx64 ".qlr", ENTRY_PREFIX, h);
    return buf;
}

bool new_entry(const Recording& rec, const std::vector<uint8_t>& written, Entry& entry)
{
    std::vector<Entry> before = table_of(table_read(rec));
    for (const Entry& e : table_of(written)) {
        const auto was = std::find(before.begin(), before.end(), e);
        if (was != before.end()) {
            // Each old entry answers for one new one, so a second identical result still counts as
            // new: X before and X, X after yields X. Entries pushed off the table are simply left
            // over in before.
            before.erase(was);
            continue;
        }
        entry = e;
        return true;
    }
    return false;
}

Outcome play(const Recording& rec)
{
    // As a program starts, however many were played before in this process.
    sound::shutdown();
    gfx::reset();
    fortify::release_all();
    dos::reset_runtime();
    plat::reset_program_variables();
    headless::reset();
    headless::set_audio_render(false);
    // The recording has to be set up before run_program starts the game, and after the resets
    // above.
    plat::replay::play_next_run(rec, {});
    char name[] = "QLXPLAY";
    char* argv[] = {name, nullptr};
    Outcome o;
    try {
        plat::run_program(qlx::qlxplay_main, 1, argv);
    } catch (const std::exception& e) {
        o.play = plat::replay::last_play();
        o.play.matched = false;
        // Score, words and level stay 0 here; disagreement reports this text before it looks at
        // them.
        o.play.parted = std::string("where the game failed: ") + e.what();
        return o;
    }
    o.play = plat::replay::last_play();
    o.score = qlx::playerscore;
    o.words = qlx::playerwords;
    o.level = qlx::playerlevel;
    return o;
}

int main(int argc, char** argv)
{
    // A lone argument starting with a dash is never taken for a file, so "--seal" without one
    // gives the usage text.
    if (argc == 2 && argv[1][0] != '-') return check(argv[1], false);
    if (argc == 3 && std::strcmp(argv[1], "--seal") == 0) return check(argv[2], true);
    if (argc == 3 && std::strcmp(argv[1], "--entry") == 0) return entry(argv[2]);
    return usage();
}

} // namespace qlxcheck
