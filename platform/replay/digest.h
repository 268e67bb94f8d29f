// What a recording checks its playing against: the game data it was made
// with, and the pictures presented.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace gfx {
struct Screen;
}

namespace plat::replay {

// 64-bit words folded by multiplication: fast, not for secrets.
uint64_t hash_bytes(uint64_t h, const void* data, size_t n);

// A picture as shown: its pixels, palette and mode; the text screen's
// picture in the window by its cells and the cursor's place (the cursor's
// blink is the display's own).
uint64_t hash_screen(const gfx::Screen& screen);

// The same, hashing again only the rows of the graphics screen drawn since
// its last picture: the same value as hash_screen, for a fraction of the
// work.
class FrameHasher {
public:
    uint64_t hash(const gfx::Screen& screen);

private:
    uint64_t rows_[480] = {};
    bool valid_ = false; // rows_ holds the graphics screen's rows
};

// The running digest of the pictures presented, one after another.
uint64_t fold_frame(uint64_t digest, uint64_t frame_hash);

// The game's data files in a folder: every file its MANIFEST lists but the
// player's own, by name, size and contents.
struct GameData {
    bool found = false; // a readable MANIFEST
    uint64_t digest = 0;
    uint32_t files = 0;
    std::set<std::string> names;
    bool holds(const std::string& name) const { return names.count(name) != 0; }
};
GameData read_game_data(const std::string& folder);

// The player's own files among those MANIFEST lists: the settings (*.cfg)
// and the high-score table, which the driving script copies instead of
// linking. A recording keeps them as the program read them.
bool is_players_file(const std::string& name);

} // namespace plat::replay
