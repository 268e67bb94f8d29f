#include "platform/replay/digest.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/files.h"
#include "platform/gfx/gfx.h"

namespace plat::replay {

namespace {

constexpr uint64_t MUL = 0x9E3779B97F4A7C15ull;
constexpr size_t MAX_MANIFEST = 1u << 20;
constexpr size_t MAX_DATA_FILE = 64u << 20;

uint64_t mix(uint64_t h, uint64_t w)
{
    h = (h ^ w) * MUL;
    return h ^ (h >> 29);
}

// A file's contents hashed, read through the file routines (so that no
// FIFO or device under its name is waited on, no stranger's link followed):
// false when it cannot be read.
bool hash_file(const std::string& path, uint64_t& h, size_t& size)
{
    std::vector<uint8_t> bytes;
    if (!dos::read_file(path.c_str(), MAX_DATA_FILE, bytes)) return false;
    h = hash_bytes(h, bytes.data(), bytes.size());
    size = bytes.size();
    return true;
}

} // namespace

uint64_t hash_bytes(uint64_t h, const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t lane[4] = {h ^ 1, h ^ 2, h ^ 3, h ^ 4};
    for (; n >= 32; p += 32, n -= 32)
        for (int i = 0; i < 4; ++i) {
            uint64_t w;
            std::memcpy(&w, p + 8 * i, 8);
            lane[i] = mix(lane[i], w);
        }
    for (uint64_t l : lane) h = mix(h, l);
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = mix(h, w);
    }
    for (; n > 0; ++p, --n) h = mix(h, *p);
    return h;
}

namespace {

uint64_t hash_row(const gfx::Screen& s, int y)
{
    return hash_bytes(static_cast<uint64_t>(y), s.pixels[y], sizeof s.pixels[y]);
}

uint64_t hash_rows(const gfx::Screen& s, const uint64_t* rows)
{
    uint64_t h = hash_bytes(0x5151, rows, sizeof(uint64_t) * gfx::SCREEN_H);
    h = hash_bytes(h, s.palette, sizeof s.palette);
    return mix(h, static_cast<uint64_t>(s.mode));
}

// The text screen's picture in the window, by what it shows: its cells and
// the cursor's place. The cursor's blink is the display's own (as on the
// PC's text mode), in step with no call of the program, and no part of it.
bool text_picture(const gfx::Screen& s) { return s.mode == TEXT_MODE && &s != &gfx::screen(); }

uint64_t hash_text()
{
    const gfx::TextScreen& t = gfx::text_screen();
    const uint64_t h = hash_bytes(0x7E47, t.cells, sizeof t.cells);
    const int64_t cursor[2] = {t.col, t.row};
    return mix(hash_bytes(h, cursor, sizeof cursor), TEXT_MODE);
}

} // namespace

uint64_t hash_screen(const gfx::Screen& s)
{
    if (text_picture(s)) return hash_text();
    uint64_t rows[gfx::SCREEN_H];
    for (int y = 0; y < gfx::SCREEN_H; ++y) rows[y] = hash_row(s, y);
    return hash_rows(s, rows);
}

uint64_t FrameHasher::hash(const gfx::Screen& s)
{
    static_assert(sizeof rows_ / sizeof rows_[0] == gfx::SCREEN_H);
    if (text_picture(s)) {
        valid_ = false; // the graphics screen's rows are hashed whole again after it
        return hash_text();
    }
    const bool graphics = &s == &gfx::screen();
    int top = 0, bottom = gfx::SCREEN_H - 1;
    if (graphics) {
        int t, b;
        const bool drawn = gfx::take_unhashed_rows(t, b);
        if (valid_) {
            top = drawn ? t : gfx::SCREEN_H;
            bottom = drawn ? b : -1;
        }
    }
    for (int y = top; y <= bottom; ++y) rows_[y] = hash_row(s, y);
    valid_ = graphics;
    return hash_rows(s, rows_);
}

uint64_t fold_frame(uint64_t digest, uint64_t frame_hash) { return mix(digest ^ 0xF7A3E, frame_hash); }

bool is_players_file(const std::string& name)
{
    return name == "high.dat" || (name.size() > 4 && name.compare(name.size() - 4, 4, ".cfg") == 0);
}

GameData read_game_data(const std::string& folder)
{
    GameData g;
    std::string path = folder;
    path += "/MANIFEST";
    std::vector<uint8_t> listed;
    if (!dos::read_file(path.c_str(), MAX_MANIFEST, listed)) return g;
    const std::string manifest(listed.begin(), listed.end());
    g.found = true;
    uint64_t h = 0x0DA7A;
    size_t at = 0;
    while (at < manifest.size()) {
        size_t eol = manifest.find('\n', at);
        if (eol == std::string::npos) eol = manifest.size();
        std::string line = manifest.substr(at, eol - at);
        at = eol + 1;
        // The name is the first field; what follows it (size, checksum) is
        // the files' own business and read from the files themselves.
        const size_t space = line.find_first_of(" \t\r");
        if (space != std::string::npos) line.resize(space);
        if (line.empty() || line.find('/') != std::string::npos || line == "." || line == "..") continue;
        if (is_players_file(line) || !g.names.insert(line).second) continue;
        h = hash_bytes(h, line.data(), line.size() + 1);
        uint64_t fh = 0xF11E;
        size_t n = 0;
        path = folder;
        path += '/';
        path += line;
        const bool there = hash_file(path, fh, n);
        const uint64_t facts[2] = {there ? n : UINT64_MAX, fh};
        h = hash_bytes(h, facts, sizeof facts);
        ++g.files;
    }
    g.digest = h;
    return g;
}

} // namespace plat::replay
