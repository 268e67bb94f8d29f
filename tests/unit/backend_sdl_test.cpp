// The SDL backend's key map, picture fit, kept window state and text
// placing (no window needed).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "backend/sdl/keymap.h"
#include "backend/sdl/terminal.h"
#include "backend/sdl/window.h"
#include "backend/sdl/window_state.h"
#include "platform/pckeys.h"
#include "tests/support/program_runner.h"

namespace {

using namespace plat::pc;

// Builds the event by hand, so no window or SDL start-up is needed. With the defaults it is a key
// press without modifiers; the release case passes down as false, which changes type and state
// together so that they agree as in a real SDL event.
SDL_KeyboardEvent sdl_key(SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool down = true)
{
    // The braces zero the fields not set below, above all repeat, so an event counts as a first
    // press unless a test says otherwise.
    SDL_KeyboardEvent ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.keysym.scancode = sc;
    ev.keysym.sym = sym;
    ev.keysym.mod = mod;
    return ev;
}

// An ASCII character in sym decides the PC scan code, and otherwise the position does. On AZERTY
// the key at the US Q position carries SDLK_a and must give 0x1E, the PC code of A. The sym 0xE9
// is beyond ASCII, so the same lookup falls back to the position of 2 and gives 0x03. A key with
// no PC counterpart gives 0.
TEST(SdlKeyMap, CharacterKeysFollowTheLayoutOthersThePosition)
{
    struct Case {
        const char* name;
        SDL_Scancode sc;
        SDL_Keycode sym;
        int pckey;
    };
    const Case cases[] = {
        {"US a", SDL_SCANCODE_A, SDLK_a, 0x1E},
        {"AZERTY a on the Q position", SDL_SCANCODE_Q, SDLK_a, 0x1E},
        {"AZERTY q on the A position", SDL_SCANCODE_A, SDLK_q, 0x10},
        {"QWERTZ z on the Y position", SDL_SCANCODE_Y, SDLK_z, 0x2C},
        {"a key typing a non-ASCII character keeps its position", SDL_SCANCODE_2, 0xE9, 0x03},
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, ENTER},
        {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, ESC},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, F1},
        {"F3", SDL_SCANCODE_F3, SDLK_F3, F3},
        {"cursor left", SDL_SCANCODE_LEFT, SDLK_LEFT, LEFT},
        {"cursor down", SDL_SCANCODE_DOWN, SDLK_DOWN, DOWN},
        {"keypad 4", SDL_SCANCODE_KP_4, SDLK_KP_4, KP_4},
        {"keypad 2", SDL_SCANCODE_KP_2, SDLK_KP_2, KP_2},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KP_ENTER},
        {"keypad /", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KP_SLASH},
        {"right Ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, RCTRL},
        {"right Alt", SDL_SCANCODE_RALT, SDLK_RALT, RALT},
        {"Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, plat::PCKEY_PAUSE},
        {"Print Screen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, plat::PCKEY_PRINTSCREEN},
        {"a key the PC keyboard lacks", SDL_SCANCODE_F20, SDLK_F20, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(sdlb::pckey_from_sdl(c.sc, c.sym), c.pckey) << c.name;
}

// A key fills either ascii or extended, with the other left 0, as a DOS program reads a special
// key as 0 followed by a second code. Left Shift alone fills neither. Keypad 4 depends on Num
// Lock: '4' with it, 75 (the code of cursor left) without it.
TEST(SdlKeyMap, ConsoleKeysOfKeyEvents)
{
    struct Case {
        const char* name;
        SDL_KeyboardEvent ev;
        int ascii, extended;
    };
    // These characters come from the key event alone, before any typed text is known. Ctrl c gives
    // 3, the place of c in the alphabet, and Shift 1 gives '!' as on a US keyboard.
    const Case cases[] = {
        {"a", sdl_key(SDL_SCANCODE_A, SDLK_a), 'a', 0},
        {"Shift a", sdl_key(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), 'A', 0},
        {"Caps Lock a", sdl_key(SDL_SCANCODE_A, SDLK_a, KMOD_CAPS), 'A', 0},
        {"Ctrl c", sdl_key(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), 3, 0},
        {"Shift 1", sdl_key(SDL_SCANCODE_1, SDLK_1, KMOD_RSHIFT), '!', 0},
        {"Enter", sdl_key(SDL_SCANCODE_RETURN, SDLK_RETURN), 13, 0},
        {"Backspace", sdl_key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), 8, 0},
        {"F1", sdl_key(SDL_SCANCODE_F1, SDLK_F1), 0, 59},
        {"cursor up", sdl_key(SDL_SCANCODE_UP, SDLK_UP), 0, 72},
        {"keypad 4, Num Lock on", sdl_key(SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM), '4', 0},
        {"keypad 4, Num Lock off", sdl_key(SDL_SCANCODE_KP_4, SDLK_KP_4), 0, 75},
        {"left Shift", sdl_key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT), 0, 0},
    };
    for (const Case& c : cases) {
        const plat::KeyEvent k = sdlb::key_event_from_sdl(c.ev);
        EXPECT_TRUE(k.down) << c.name;
        EXPECT_EQ(k.ascii, c.ascii) << c.name;
        EXPECT_EQ(k.extended, c.extended) << c.name;
    }
    // The helper has no parameter for auto-repeat, so the flag is set on the finished event.
    SDL_KeyboardEvent repeat = sdl_key(SDL_SCANCODE_LEFT, SDLK_LEFT);
    repeat.repeat = 1;
    EXPECT_TRUE(sdlb::key_event_from_sdl(repeat).repeat);
    // A release must carry the same scan code as its press, 0x1E for A, or a program tracking held
    // keys would believe the key is still down.
    const plat::KeyEvent up = sdlb::key_event_from_sdl(sdl_key(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, false));
    EXPECT_FALSE(up.down);
    EXPECT_EQ(up.pckey, 0x1E);
}

// SDL reports the typed text apart from the key event, so the character is first guessed from the
// key and then corrected by the text. The correction applies only when the text is a single ASCII
// character, the key already has a character, and Ctrl is not held.
TEST(SdlKeyMap, TheTypedTextGivesTheConsoleCharacterOfTheLayout)
{
    struct Case {
        const char* name;
        SDL_KeyboardEvent ev;
        const char* text;
        int ascii;
    };
    // Shift and 7 with the text "/" ends as '/'. The é key keeps the guess '2', since its text is
    // two bytes of UTF-8. Keys whose sym is a digit are the exception: without Shift or AltGr they
    // keep the digit, so "&" on the 1 key still gives '1'. With AltGr the text wins again, and 0
    // becomes '@'.
    const Case cases[] = {
        {"AZERTY Shift and the 1/& key types 1", sdl_key(SDL_SCANCODE_1, '&', KMOD_LSHIFT), "1", '1'},
        {"QWERTZ Shift and 7 types /", sdl_key(SDL_SCANCODE_7, SDLK_7, KMOD_LSHIFT), "/", '/'},
        {"a plain letter is unchanged", sdl_key(SDL_SCANCODE_A, SDLK_a), "a", 'a'},
        {"Ctrl keeps its control code", sdl_key(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), "c", 3},
        {"a character beyond ASCII leaves the guess", sdl_key(SDL_SCANCODE_2, 0xE9), "\xc3\xa9", '2'},
        {"more than one character is left out", sdl_key(SDL_SCANCODE_A, SDLK_a), "ab", 'a'},
        {"a key that types nothing stays so", sdl_key(SDL_SCANCODE_F1, SDLK_F1), "x", 0},
        // The number row on AZERTY: SDL names its keys by their digits,
        // whatever they type unshifted.
        {"AZERTY the 1/& key types 1", sdl_key(SDL_SCANCODE_1, SDLK_1), "&", '1'},
        {"AZERTY the 3/\" key types 3", sdl_key(SDL_SCANCODE_3, SDLK_3), "\"", '3'},
        {"AZERTY the 8/_ key types 8", sdl_key(SDL_SCANCODE_8, SDLK_8), "_", '8'},
        {"AZERTY Caps Lock and the 2 key types 2", sdl_key(SDL_SCANCODE_2, SDLK_2, KMOD_CAPS), "\xc3\x89", '2'},
        {"AZERTY AltGr and the 0 key types @", sdl_key(SDL_SCANCODE_0, SDLK_0, KMOD_RALT), "@", '@'},
        {"US Shift and 1 types !", sdl_key(SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT), "!", '!'},
        {"AZERTY the )/° key beside the 0 keeps its )", sdl_key(SDL_SCANCODE_MINUS, ')'), ")", ')'},
        {"AZERTY the ;/. key keeps its ;", sdl_key(SDL_SCANCODE_COMMA, ';'), ";", ';'},
    };
    for (const Case& c : cases) {
        plat::KeyEvent k = sdlb::key_event_from_sdl(c.ev);
        // Kept from before the correction, to show that only the character may change.
        const int pckey = k.pckey;
        sdlb::apply_typed_text(k, c.text, c.ev.keysym.mod);
        EXPECT_EQ(k.ascii, c.ascii) << c.name;
        EXPECT_EQ(k.pckey, pckey) << c.name << ": the key itself stays, so its release matches";
    }
}

// The factor is the smaller of the two ratios, cut down to a whole number when it is at least 1,
// and the rest is split into equal margins. For 1400x1000 the ratios are 2.19 and 2.08, so the
// factor is 2, the picture 1280x960, and the margins 60 and 20. For 320x480 the factor stays 0.5.
// An output of 0x0 gives the picture unscaled at the origin.
TEST(SdlWindow, PictureFitsWithItsAspectAndIntegerFactors)
{
    struct Case {
        int ow, oh;
        SDL_Rect dst;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},      {800, 600, {80, 60, 640, 480}}, // factor 1 fits: no blurry 1.25
        {1400, 1000, {60, 20, 1280, 960}}, {1920, 1080, {320, 60, 1280, 960}}, {3840, 2160, {640, 120, 2560, 1920}},
        {1280, 1440, {0, 240, 1280, 960}}, {320, 480, {0, 120, 320, 240}}, // smaller than the picture: scaled down
        {0, 0, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        const SDL_Rect r = sdlb::fit_rect(640, 480, c.ow, c.oh);
        EXPECT_EQ(r.x, c.dst.x) << c.ow << "x" << c.oh;
        EXPECT_EQ(r.y, c.dst.y) << c.ow << "x" << c.oh;
        EXPECT_EQ(r.w, c.dst.w) << c.ow << "x" << c.oh;
        EXPECT_EQ(r.h, c.dst.h) << c.ow << "x" << c.oh;
    }
}

TEST(SdlWindowState, FileTextGivesItsStateOrTheDefaults)
{
    using S = sdlb::WindowState;
    // In the defaults a size or scale of 0 and a display of -1 mean that nothing was kept.
    const S none{};
    struct Case {
        const char* name;
        std::string text;
        S state;
    };
    // Two kinds of trouble are told apart. A malformed or out-of-range value discards the whole
    // text, so the good height after "width=12a0" is lost too. A missing half of a pair drops that
    // pair alone: x=312 without y leaves the size 700x500 in force. Unknown keys are skipped.
    // Negative numbers are valid for a place but not for a size or a display. The NUL case passes
    // its length of 23, as the string would otherwise end at the NUL.
    const Case cases[] = {
        {"whole", "width=1280\nheight=960\nscale=2\nfullscreen=1\ndisplay=1\n", {1280, 960, 2, true, 1}},
        {"CR LF line ends, blank lines, a key of a later version",
         "width=700\r\n\r\nheight=500\r\nshade=dark blue\r\n",
         {700, 500, 0, false, -1}},
        {"no line end after the last", "fullscreen=1", {0, 0, 0, true, -1}},
        {"partial: only the scale", "scale=3\n", {0, 0, 3, false, -1}},
        {"partial: a width without its height is no size", "width=1280\nfullscreen=1\n", {0, 0, 0, true, -1}},
        {"empty", "", none},
        {"damaged: no key=value", "width=1280\nrubbish\n", none},
        {"damaged: not a number", "width=12a0\nheight=960\n", none},
        {"damaged: empty value", "width=\nheight=960\n", none},
        {"negative", "width=-1280\nheight=960\n", none},
        {"negative display", "display=-1\n", none},
        {"huge number", "width=99999999999999999999\nheight=960\n", none},
        {"larger than any display", "width=40000\nheight=960\n", none},
        {"smaller than the picture", "width=320\nheight=240\n", none},
        {"scale 0", "scale=0\n", none},
        {"fullscreen neither 0 nor 1", "fullscreen=2\n", none},
        {"spaces", "width = 1280\n", none},
        {"a NUL byte", std::string("width=1280\0\nheight=960\n", 23), none},
        {"too long to be ours", "fullscreen=1\n" + std::string(5000, '\n'), none},
        {"a place", "x=312\ny=40\n", {0, 0, 0, false, -1, true, 312, 40}},
        {"a place left of and above the first display", "x=-1500\ny=-20\n", {0, 0, 0, false, -1, true, -1500, -20}},
        {"a place without its other half is none", "width=700\nheight=500\nx=312\n", {700, 500, 0, false, -1}},
        {"damaged: a place of no number", "x=3-12\ny=40\n", none},
        {"damaged: a place beyond any display", "x=40000\ny=40\n", none},
        {"damaged: a lone minus", "x=-\ny=40\n", none},
    };
    for (const Case& c : cases) EXPECT_EQ(sdlb::parse_window_state(c.text), c.state) << c.name;
}

// Runs body with the working directory in a fresh folder, as the programs
// run in the player folder.
template <typename Body>
void in_fresh_folder(Body body)
{
    const std::filesystem::path dir = qlxtest::make_temp_dir("window-state");
    const std::filesystem::path before = std::filesystem::current_path();
    // The load and save calls take no path and use the working directory, so this keeps the test
    // away from a real window.state.
    std::filesystem::current_path(dir);
    body();
    // The old directory comes back before the folder is removed, so later tests do not start in a
    // deleted one. A failed ASSERT in the body returns from the lambda only, so this clean-up
    // still runs.
    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
}

TEST(SdlWindowState, WhatIsWrittenReadsBackAndADamagedFileGivesTheDefaults)
{
    in_fresh_folder([] {
        EXPECT_EQ(sdlb::load_window_state(), sdlb::WindowState{}) << "no file: the defaults";
        const sdlb::WindowState s{1000, 750, 1, true, 0, true, -8, 30};
        ASSERT_TRUE(sdlb::save_window_state(s));
        EXPECT_EQ(sdlb::load_window_state(), s);
        EXPECT_FALSE(std::filesystem::exists("window.state.new")) << "written beside, then renamed";
        // A file cut off in the middle of a write: "heig" has no equals sign, so the width before
        // it is dropped as well. The temporary stream closes at the end of this statement, so the
        // text is on disk before the load.
        std::ofstream("window.state", std::ios::trunc) << "width=1000\nheig";
        EXPECT_EQ(sdlb::load_window_state(), sdlb::WindowState{});
        std::filesystem::remove("window.state");
        // A folder can neither be read as the file nor be replaced by renaming a file onto it, so
        // the load falls back to the defaults and the save has to report failure.
        std::filesystem::create_directory("window.state");
        EXPECT_EQ(sdlb::load_window_state(), sdlb::WindowState{}) << "a folder of that name";
        EXPECT_FALSE(sdlb::save_window_state(s));
    });
}

// The share is approximate. At 1920x1053 factor 2 is accepted although its 960 rows take 91
// percent of the height; at 1280x1024 it would fill the whole width, so 1 is chosen. Empty or
// negative desktop sizes also give 1.
TEST(SdlWindowState, FirstRunScaleFitsAbout80PercentOfTheDesktop)
{
    struct Case {
        int w, h, scale;
    };
    const Case cases[] = {
        {1920, 1080, 2}, {1920, 1053, 2}, {1366, 768, 1}, {1280, 1024, 1}, {2560, 1440, 2},
        {3840, 2160, 4}, {1024, 768, 1},  {640, 480, 1},  {0, 0, 1},       {-5, 100000, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(sdlb::first_run_scale(c.w, c.h), c.scale) << c.w << "x" << c.h;
    // The scale of a given size is the largest whole factor that fits both ways: 1919 / 640 is
    // just under 3, so 2, and 700 / 640 holds the last case at 1 however tall it is.
    EXPECT_EQ(sdlb::scale_for_size(1280, 960), 2);
    EXPECT_EQ(sdlb::scale_for_size(1919, 1000), 2);
    EXPECT_EQ(sdlb::scale_for_size(700, 2000), 1);
}

// 1 and 0 force a mode, and -1 leaves the choice open. The match is exact, so a capital letter
// makes the value unknown, which counts the same as unset or empty.
TEST(SdlWindowState, TheRunsModeComesFromQlxWindow)
{
    EXPECT_EQ(sdlb::window_mode_override("fullscreen"), 1);
    EXPECT_EQ(sdlb::window_mode_override("window"), 0);
    EXPECT_EQ(sdlb::window_mode_override(nullptr), -1);
    EXPECT_EQ(sdlb::window_mode_override(""), -1);
    EXPECT_EQ(sdlb::window_mode_override("Fullscreen"), -1);
}

// Three answers with separate causes: terminal repeats tty, colour needs a tty and an unset or
// empty NO_COLOR, and in_window is the opposite of tty unless QLX_TEXT is "window" or "terminal".
// Forcing the window therefore leaves the other two as they were.
TEST(SdlTerminal, TextGoesToTheWindowWithoutATerminalAndColourOnlyToOne)
{
    struct Case {
        const char* qlx_text;
        const char* no_color;
        bool tty;
        plat::TextOutput out;
    };
    const Case cases[] = {
        {nullptr, nullptr, true, {false, true, true}},       // started from a terminal
        {nullptr, nullptr, false, {true, false, false}},     // from the desktop, or piped
        {nullptr, "1", true, {false, true, false}},          // NO_COLOR, any value
        {nullptr, "", true, {false, true, true}},            // but not empty
        {"window", nullptr, true, {true, true, true}},       // forced into the window
        {"terminal", nullptr, false, {false, false, false}}, // forced onto standard output
        {"bogus", nullptr, true, {false, true, true}},       // an unknown value decides nothing
        {"", nullptr, false, {true, false, false}},
    };
    for (const Case& c : cases) {
        // The settings are passed as arguments, so the result does not depend on the environment
        // the tests run in.
        const plat::TextOutput t = sdlb::text_output_for(c.qlx_text, c.no_color, c.tty);
        // Null pointers are replaced by "(unset)" because a std::string cannot be joined with a
        // null one.
        const std::string what = std::string("QLX_TEXT=") + (c.qlx_text ? c.qlx_text : "(unset)") +
                                 " NO_COLOR=" + (c.no_color ? c.no_color : "(unset)") + (c.tty ? " tty" : " pipe");
        EXPECT_EQ(t.in_window, c.out.in_window) << what;
        EXPECT_EQ(t.terminal, c.out.terminal) << what;
        EXPECT_EQ(t.colour, c.out.colour) << what;
    }
}

} // namespace
