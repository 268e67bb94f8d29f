// The message program shows the driving script's words as the programs show
// their errors: in the window, wrapped to the text screen and held until a
// key or 30 s; on a terminal, written there without a wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "message/qlxmsg.h"
#include "platform/gfx/gfx.h"
#include "platform/pckeys.h"
#include "tests/support/program_runner.h"

namespace {

// Runs the message program on the headless backend and checks both ways it can put out its text.
// Each case resets the backend, picks DESKTOP or TERMINAL, and only then starts the program
// through run_main. For the window, a present callback copies the text screen into shown, so the
// rows can still be compared after the program has ended. How long the text was held is read from
// the headless clock.
constexpr plat::TextOutput DESKTOP{.in_window = true, .terminal = false, .colour = false};
constexpr plat::TextOutput TERMINAL{.in_window = false, .terminal = true, .colour = true};

std::vector<std::string> screen_rows()
{
    std::vector<std::string> rows;
    for (const auto& row : gfx::text_screen().cells) {
        std::string line;
        for (const gfx::TextCell& c : row) line += static_cast<char>(c.ch);
        // On a row of spaces only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole row is erased. The loop after this one then drops empty rows at the bottom but
        // keeps those between texts.
        line.erase(line.find_last_not_of(' ') + 1);
        rows.push_back(line);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

// The text screen's rows as the window last showed them.
std::vector<std::string> shown;

qlxtest::RunResult show(const std::string& text)
{
    shown.clear();
    headless::on_present([](const gfx::Screen&) { shown = screen_rows(); });
    qlxtest::RunOptions o;
    o.args = {text};
    return qlxtest::run_main(qlx::qlxmsg_main, o);
}

TEST(Message, InTheWindowWrappedShownAsTextOnlyAndHeldUntilAKey)
{
    headless::reset();
    headless::set_text_output(DESKTOP);
    // Queued before the run, because show() returns only once the program has ended.
    headless::key_press(plat::pc::SPACE, 5000);
    const std::string path(90, 'd');
    const qlxtest::RunResult r =
        show("quillax: the game data in /usr/share/games/quillax is damaged: playscr.pic (1000 bytes, 308,234 "
             "expected), LET3D.DAT (missing)\n\x1b]0;title\x07\xff" +
             path);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(headless::window_shown());
    // Lines hold 79 columns: the first is 74 long and " (1000" would make it 80. The 11 characters
    // before the path leave room for 68 of its 90 letters.
    const std::vector<std::string> expected = {
        "quillax: the game data in /usr/share/games/quillax is damaged: playscr.pic",
        "(1000 bytes, 308,234 expected), LET3D.DAT (missing)",
        "?]0;title??" + path.substr(0, 68),
        path.substr(68),
    };
    EXPECT_EQ(shown, expected) << "at spaces; a word longer than a line cut; no raw control byte";
    EXPECT_GE(headless::now_ms(), 5000u) << "held until the key";
    EXPECT_LT(headless::now_ms(), 5100u);

    // Without a key, 30 s.
    headless::reset();
    headless::set_text_output(DESKTOP);
    show("quillax: neither HOME nor XDG_DATA_HOME is set");
    EXPECT_GE(headless::now_ms(), 30'000u);
    EXPECT_LT(headless::now_ms(), 30'100u);
}

TEST(Message, OnATerminalWrittenThereWithoutAWaitAndAnyOtherCommandLineShowsNothing)
{
    headless::reset();
    headless::set_text_output(TERMINAL);
    qlxtest::RunResult r = show("quillax: cannot create the player folder /home/x");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "quillax: cannot create the player folder /home/x\n");
    EXPECT_FALSE(headless::window_shown());
    EXPECT_LT(headless::now_ms(), 50u);

    // Set to DESKTOP, so that a wrongly shown message would be held and move the clock.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"one", "two"}}) {
        headless::reset();
        headless::set_text_output(DESKTOP);
        qlxtest::RunOptions o;
        o.args = args;
        r = qlxtest::run_main(qlx::qlxmsg_main, o);
        EXPECT_EQ(r.exit_code, 10);
        EXPECT_EQ(r.out, "");
        EXPECT_LT(headless::now_ms(), 50u) << "nothing held";
    }
}

} // namespace
