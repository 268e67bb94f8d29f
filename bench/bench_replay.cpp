// What recordings cost: for each regression anchor (tests/replays), its
// size, what the size goes into, and how long the checker takes to play it
// back headless, each also per ten minutes of game; and what the recorder
// adds to a presented picture (its hash, whole and as the recorder takes
// it after a falling letter's step, the drawing included).
//
//     build/bench/bench_replay [ANCHOR.qlr ...]
//
// Run in the build's data folder (it changes to it itself).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "bench/measure.h"
#include "game/qlxplay.h"
#include "platform/dos/files.h"
#include "platform/gfx/gfx.h"
#include "platform/replay/digest.h"
#include "platform/replay/format.h"
#include "platform/replay/replay.h"
#include "verify/qlxcheck.h"

namespace fs = std::filesystem;
using namespace plat::replay;

namespace {

const char* kind_name(ItemKind k)
{
    switch (k) {
    case ItemKind::clock: return "clock reads";
    case ItemKind::present: return "pictures";
    case ItemKind::key: return "keys";
    case ItemKind::key_byte: return "keyboard bytes";
    case ItemKind::terminal_key: return "terminal reads";
    case ItemKind::console_clock: return "console clock";
    case ItemKind::fact: return "machine facts";
    case ItemKind::display_error: return "display errors";
    case ItemKind::read: return "files read";
    case ItemKind::write: return "files written";
    case ItemKind::lock: return "files locked";
    }
    return "?";
}

void anchor(const fs::path& path)
{
    Recording rec;
    std::string why;
    if (!load(path.string(), rec, why)) {
        std::printf("%s\n", why.c_str());
        return;
    }
    const std::string name = path.stem().string();
    const double minutes = static_cast<double>(rec.end.game_ms) / 60'000;
    const auto size = static_cast<double>(fs::file_size(path));
    std::printf("%s: %.2f minutes of game, %llu pictures, %.0f bytes (%.1f KB per 10 minutes)\n", name.c_str(), minutes,
                static_cast<unsigned long long>(rec.end.frames), size, size / minutes * 10 / 1024);
    std::map<ItemKind, std::pair<size_t, size_t>> by;
    ItemReader items(rec.stream, rec.start_ms);
    Item item;
    for (size_t at = 0; !items.at_end() && items.next(item); at = items.offset()) {
        by[item.kind].first++;
        by[item.kind].second += items.offset() - at;
    }
    for (const auto& [kind, n] : by)
        std::printf("    %-16s %7zu items %7zu bytes (%.2f a second)\n", kind_name(kind), n.first, n.second,
                    static_cast<double>(n.first) / (minutes * 60));

    const auto t0 = std::chrono::steady_clock::now();
    const qlxcheck::Outcome o = qlxcheck::play(rec);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("    checked headless in %.3f s (%.3f s per 10 minutes of game): %s\n", s, s / minutes * 10,
                o.play.matched ? "as recorded" : o.play.parted.c_str());
    std::printf("FIGURE replay_kb_per_10min.%s %.1f KB\n", name.c_str(), size / minutes * 10 / 1024);
    std::printf("FIGURE replay_check_s_per_10min.%s %.3f s\n", name.c_str(), s / minutes * 10);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> anchors;
    for (int i = 1; i < argc; ++i) anchors.push_back(fs::absolute(argv[i]));
    if (anchors.empty())
        for (const auto& f : fs::directory_iterator(QLX_ANCHOR_DIR))
            if (f.path().extension() == ".qlr") anchors.push_back(f.path());
    std::sort(anchors.begin(), anchors.end());
    fs::current_path(QLX_DATA_DIR);
    for (const fs::path& a : anchors) anchor(a);

    // The recorder hashes every picture presented.
    headless::reset();
    gfx::reset();
    res640();
    for (int y = 0; y < gfx::SCREEN_H; ++y)
        for (int x = 0; x < gfx::SCREEN_W; ++x) gfx::screen().pixels[y][x] = static_cast<uint8_t>(x ^ y);
    uint64_t sink = 0;
    measure("hash of a presented 640 x 480 picture, whole", 2000, [&] { sink += hash_screen(gfx::shown_screen()); });
    // What the recorder hashes at each picture of a falling letter: the 41
    // rows its step drew again, and the rows' hashes.
    FrameHasher hasher;
    hasher.hash(gfx::shown_screen());
    int y = 40;
    measure("hash of a picture after a fall step (41 rows drawn)", 20000, [&] {
        drwfillbox(SET, y & 0xFF, 200, y, 239, y + 40);
        y = y >= 399 ? 40 : y + 1;
        sink += hasher.hash(gfx::shown_screen());
    });
    std::printf("(%llu)\n", static_cast<unsigned long long>(sink & 1));
    return 0;
}
