// What the window is shown during a game: only finished pictures. A few
// minutes of play with timed events at setting 3 (the countdown drawn at
// every fifth pixel of a fall), letters steered about and dropped, every
// present looked at: no field of the status display is ever shown with
// its unlit eights and without its number.
#include <gtest/gtest.h>

#include <string>

#include "backend/headless/headless.h"
#include "game/qlxplay.h"
#include "game_fixture.h"
#include "platform/gfx/gfx.h"
#include "tests/support/program_runner.h"

namespace {

constexpr int ESC = 0x01, LEFT = 0x14B, RIGHT = 0x14D, DOWN = 0x150;
constexpr uint8_t UNLIT = 32;

// A number field of the digit font: where it lies and the colour of its
// lit segments (32 | the field's colour).
struct Field {
    const char* name;
    int x, y, w;
    uint8_t lit;
};
constexpr Field FIELDS[] = {
    {"countdown", 205, 450, 24, 52},
    {"score", 500, 200, 64, 52},
    {"words", 500, 350, 64, 54},
    {"level", 500, 450, 64, 54},
};

// Unlit segments shown and not one lit: the placeholder without its number.
bool half_drawn(const gfx::Screen& s, const Field& f)
{
    bool unlit = false, lit = false;
    for (int y = f.y; y < f.y + 16; ++y)
        for (int x = f.x; x < f.x + f.w; ++x) {
            unlit = unlit || s.pixels[y][x] == UNLIT;
            lit = lit || s.pixels[y][x] == f.lit;
        }
    return unlit && !lit;
}

TEST(Presents, NoFieldIsEverShownHalfDrawn)
{
    headless::reset();
    const auto data = qlxtest::make_temp_dir("data");
    game_fixture::write_game_data(data, {"zzz", "zap", "yak"}, "1 1 3\r\n");
    // Steered left and right in turn, now and then dropped: the pit fills
    // slowly, letters land, and six wild letters come in the 200 s.
    for (uint64_t t = 2000, i = 0; t < 200'000; t += 1300, ++i) {
        const int key = i % 7 == 6 ? DOWN : (i / 2) % 2 ? RIGHT : LEFT;
        headless::key_press(key, t, key == DOWN ? 400 : 60);
    }
    // Esc ends the game; should the pit have filled up first, it answers
    // the high-score screen's name entry and its last key.
    for (uint64_t t = 200'000; t < 200'500; t += 100) headless::key_press(ESC, t, 30);

    uint64_t presents = 0, countdowns = 0;
    std::string faults;
    headless::on_present([&](const gfx::Screen& s) {
        ++presents;
        for (const Field& f : FIELDS) {
            if (!half_drawn(s, f)) continue;
            if (faults.size() < 400)
                faults += std::string(f.name) + " at " + std::to_string(headless::now_us()) + " us; ";
        }
        bool lit = false;
        for (int x = 205; x < 229 && !lit; ++x) lit = s.pixels[458][x] == FIELDS[0].lit;
        countdowns += lit;
    });
    qlxtest::RunOptions o;
    o.args = {"p"};
    o.seed_dir = data;
    const qlxtest::RunResult r = qlxtest::run_main(qlx::qlxplay_main, o);
    headless::on_present(nullptr);
    EXPECT_TRUE(r.exit_code == 1 || r.exit_code == 3) << r.exit_code << ": " << r.error;
    EXPECT_GE(headless::now_ms(), 200'000u);
    EXPECT_EQ(faults, "") << "half-drawn fields presented";
    // A fall step is shown at once and the countdown a moment later: a few
    // thousand presents, most of them with the countdown's number.
    EXPECT_GT(presents, 3000u);
    EXPECT_GT(countdowns, presents / 2);
}

} // namespace
