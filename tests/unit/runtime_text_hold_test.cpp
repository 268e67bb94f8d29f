// A program that ends the run on its text keeps the window after it has
// ended: until a new key or for 30 s, only where text shows in the window,
// and only when it asked to.
#include <gtest/gtest.h>

#include <stdexcept>

#include "backend/headless/headless.h"
#include "platform/dos/dos.h"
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

    // Text mode was to be in the window, but the program wrote nothing and
    // so never brought the window up: nothing to keep.
    headless::reset();
    headless::set_text_output(DESKTOP);
    qlxtest::run_main([](int, char**) {
        plat::keep_text_screen();
        return 0;
    });
    EXPECT_FALSE(headless::window_shown());
    EXPECT_LT(headless::now_ms(), 50u);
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
