// A program that ends the run on its text keeps the window after it has
// ended: until a new key or for 30 s, only where text shows in the window,
// and only when it asked to.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "backend/headless/headless.h"
#include "platform/dos/dos.h"
#include "platform/gfx/gfx.h"
#include "platform/pckeys.h"
#include "platform/runtime.h"
#include "tests/support/program_runner.h"

namespace {

constexpr plat::TextOutput DESKTOP{.in_window = true, .terminal = false, .colour = false};
constexpr plat::TextOutput TERMINAL{.in_window = false, .terminal = true, .colour = true};

// Writes a line, lets a key typed at 100 ms arrive, and ends with code 3,
// asking for its text to be kept or not.
bool ask_to_keep = true;
int writes_then_ends(int, char**)
{
    dos::puts("The end.");
    dos::delay(500);
    if (ask_to_keep) plat::keep_text_screen();
    dos::exit(3);
}

TEST(TextHold, TheWindowStaysUntilANewKeyOnlyWhereItShowsTheTextAndWhenAsked)
{
    struct Case {
        const char* what;
        plat::TextOutput output;
        bool keep;
        uint64_t end_ms;
    };
    const Case cases[] = {
        // The key typed before the text was kept does not count; the one
        // at 2000 ms does.
        {"in the window", DESKTOP, true, 2000},
        {"not asked for (a game's goodbye)", DESKTOP, false, 500},
        {"on a terminal the text stays without a wait", TERMINAL, true, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::reset();
        headless::set_text_output(c.output);
        ask_to_keep = c.keep;
        headless::key_press(plat::pc::SPACE, 100);
        headless::key_press(plat::pc::ENTER, 2000);
        qlxtest::RunResult r = qlxtest::run_main(writes_then_ends);
        EXPECT_EQ(r.exit_code, 3) << "a key keeps the program's own exit code";
        EXPECT_GE(headless::now_ms(), c.end_ms);
        EXPECT_LT(headless::now_ms(), c.end_ms + 50);
    }
}

TEST(TextHold, WithoutAKeyThirtySecondsAndNothingForAWindowNeverShown)
{
    headless::reset();
    headless::set_text_output(DESKTOP);
    qlxtest::run_main(writes_then_ends);
    EXPECT_GE(headless::now_ms(), 500u + 30'000u); // from the program's end
    EXPECT_LT(headless::now_ms(), 500u + 30'050u);
}

// From the desktop the window is there before the program does anything,
// showing its text screen (black); on a terminal, or with no display, it is
// not, and the program runs as before.
struct AtStart {
    bool shown = false;
    uint64_t presents = 0;
    std::vector<bool> black; // of each screen presented, whether it was the empty text screen
};
AtStart at_start;
int looks_at_its_start(int, char**)
{
    at_start.shown = headless::window_shown();
    at_start.presents = headless::presents();
    dos::delay(100);
    return 0;
}

TEST(WindowAtStart, FromTheDesktopTheWindowShowsTheTextScreenBeforeTheProgramStarts)
{
    const struct {
        const char* what;
        plat::TextOutput output;
        bool display;
        bool shown;
    } cases[] = {
        {"from the desktop", DESKTOP, true, true},
        {"on a terminal", TERMINAL, true, false},
        {"from the desktop with no display", DESKTOP, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless::reset();
        headless::set_text_output(c.output);
        headless::set_display_available(c.display);
        at_start = {};
        headless::on_present([](const gfx::Screen& s) {
            // Black but for the cursor: an underline of one character cell.
            int lit = 0;
            for (const auto& row : s.pixels)
                for (uint8_t px : row) lit += s.palette[px].r + s.palette[px].g + s.palette[px].b != 0;
            at_start.black.push_back(lit <= 2 * 8);
        });
        qlxtest::RunResult r = qlxtest::run_main(looks_at_its_start);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(at_start.shown, c.shown);
        EXPECT_EQ(at_start.presents, c.shown ? 1u : 0u) << "shown at once, not at the first wait";
        if (c.shown) {
            ASSERT_FALSE(at_start.black.empty());
            EXPECT_TRUE(at_start.black.front()) << "the empty text screen: nothing written yet";
        }
        EXPECT_EQ(headless::now_ms(), 100u) << "nothing waits longer for it";
    }
}

TEST(TextHold, AProgramThatFailsIsNotHeld)
{
    headless::reset();
    headless::set_text_output(DESKTOP);
    qlxtest::reset_platform();
    EXPECT_THROW(plat::run_program(
                     [](int, char**) -> int {
                         dos::puts("text");
                         plat::keep_text_screen();
                         throw std::runtime_error("a fault");
                     },
                     0, nullptr),
                 std::runtime_error);
    EXPECT_LT(headless::now_ms(), 50u);
    // Nor is the next run, which did not ask.
    qlxtest::run_main([](int, char**) {
        dos::puts("text");
        return 0;
    });
    EXPECT_LT(headless::now_ms(), 50u);
}

} // namespace
