// A FIFO, a device or a folder under the name of a file the programs read:
// each is a missing file, with the program's message for that, and no
// program waits on opening it or reads it without end. Each run is made in
// a process of its own that must end in time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "backend/headless/headless.h"
#include "game/bomb.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "game_fixture.h"
#include "launcher/launcher.h"
#include "launcher/qlxintro.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "platform/pckeys.h"
#include "tests/support/child_process.h"
#include "tests/support/program_runner.h"

namespace fs = std::filesystem;

namespace {

const char* const kinds[] = {"FIFO", "/dev/zero", "folder"};

void put_special(const fs::path& p, const std::string& kind)
{
    std::error_code ec;
    fs::remove(p, ec);
    if (kind == "FIFO")
        ::mkfifo(p.c_str(), 0666);
    else if (kind == "folder")
        fs::create_directory(p);
    else
        fs::create_symlink(kind, p);
}

// One bomb frame drawn from explo.dat; how many pixels of "this blows" (in
// colour 15) it left at the bottom left.
int blows_pixels = -1;
int explode_main(int, char**)
{
    res640();
    qlx::tempbox = static_cast<RasterBlock*>(Fortify_malloc(qlx::CELL_BLOCK));
    qlx::loadexplodefile();
    qlx::explodeselect(0, 0, 40, 40);
    blows_pixels = 0;
    for (int y = 400; y < 408; ++y)
        for (int x = 0; x < 80; ++x) blows_pixels += gfx::screen().pixels[y][x] == 15;
    return 0;
}

struct Case {
    const char* file;
    const char* program; // "play", "launcher" or "explode"
    const char* arg;
    std::string outcome; // "exit code: output"
};

// The run of c with its file turned into kind, in a child: its outcome.
std::string outcome_of(const Case& c, const std::string& kind, const fs::path& data)
{
    const std::optional<std::string> said = qlxtest::run_in_child(
        [&] {
            headless::reset();
            headless::key_down(plat::pc::ESC, 1500);                                     // the game quits
            for (int i = 1; i <= 6; ++i) headless::key_press(plat::pc::SPACE, 1000 * i); // tables close
            qlxtest::RunOptions o;
            o.args = {c.arg};
            o.seed_dir = data;
            o.prepare = [&](const fs::path& dir) { put_special(dir / c.file, kind); };
            const std::string program = c.program;
            plat::ProgramMain main_fn = qlx::qlxplay_main;
            if (program == "launcher") {
                main_fn = qlx::qlxintro_main;
                o.files = {{"quillax.cfg", "0 0 1\r\n"}};
            } else if (program == "explode") {
                main_fn = explode_main;
            }
            const qlxtest::RunResult r = qlxtest::run_main(main_fn, o);
            std::string s = std::to_string(r.exit_code) + ": " + r.out + r.error;
            if (program == "explode") s += " (this blows: " + std::to_string(blows_pixels > 0) + ")";
            return s;
        },
        10000);
    return said ? *said : "hung";
}

TEST(SpecialFiles, AreMissingFilesAndNothingWaits)
{
    const fs::path data = qlxtest::make_temp_dir("data");
    game_fixture::write_game_data(data, {"cat"});
    const std::string thanks = "1: Thanks for playing Quillax.\n";
    const Case cases[] = {
        {"d1.dat", "play", "p", "1: Something happened during the dictionary read, file d1.dat\n"},
        {"LET3D.DAT", "play", "p", "1: Error in loading file LET3D.DAT\n\n"},
        {"quillax2.cfg", "play", "p", "1: File quillax2.cfg not found\n"},
        {"quillax.cfg", "launcher", "h", "1: File quillax.cfg not found\n"},
        // Files the game does without: it plays on.
        {"playscr.pic", "play", "p", thanks},
        {"t1.pic", "play", "p", thanks},
        {"click.dat", "play", "p", thanks},
        {"m1.mus", "play", "p", thanks},
        {"high.dat", "play", "h", "1: "},
        {"explo.dat", "explode", "", "0:  (this blows: 1)"},
    };
    for (const Case& c : cases)
        for (const char* kind : kinds) EXPECT_EQ(outcome_of(c, kind, data), c.outcome) << c.file << " a " << kind;
}

} // namespace
