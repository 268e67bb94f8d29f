// QLXCHECK, the game's checker of recordings: a recorded game played
// headless, as fast as it goes, and held against what the recording says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/replay/format.h"
#include "platform/replay/replay.h"

namespace qlxcheck {

// A recording played through the game program, and what the game came to.
// Each play starts from a program's start, as in a process of its own.
struct Outcome {
    plat::replay::PlayResult play;
    uint32_t score = 0;
    int16_t words = 0;
    int16_t level = 0;
};
Outcome play(const plat::replay::Recording& rec);

// One entry of the high-score table, as high.dat holds it.
struct Entry {
    std::string name;
    uint32_t score = 0;
    int16_t words = 0;
    int16_t level = 0;
    bool operator==(const Entry&) const = default;
};
// The ten entries of high.dat's bytes; a short file fills them as far as
// it goes (the rest empty), as the game reads it.
std::vector<Entry> table_of(const std::vector<uint8_t>& bytes);
// The copy of a recording kept for a table entry: replays/high-KEY.qlr.
std::string entry_path(const Entry& e);

// What the game's own run put into the table, if anything: the entry in
// written that the table it read (the last read of high.dat in the
// recording) did not hold.
bool new_entry(const plat::replay::Recording& rec, const std::vector<uint8_t>& written, Entry& entry);

// The command line: QLXCHECK [--seal] FILE, or --entry N. Exit code 0 when
// the recording plays as it says (--seal: and was sealed; --entry: and its
// path was printed), 1 when not, 2 for a wrong command line.
int main(int argc, char** argv);

} // namespace qlxcheck
