// What a recording is checked by: the pictures' hash, taken again only for
// the rows drawn since the last one, and the digest of the game data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "backend/headless/headless.h"
#include "platform/dos/dos.h"
#include "platform/gfx/gfx.h"
#include "platform/replay/digest.h"
#include "tests/support/program_runner.h"

namespace fs = std::filesystem;
using namespace plat::replay;

namespace {

TEST(ReplayDigest, APictureHashedRowByRowAsDrawnIsTheWholePicturesHash)
{
    headless::reset();
    qlxtest::reset_platform();
    ASSERT_EQ(res640(), 1);
    FrameHasher hasher;
    uint64_t last = 0;
    // Each step draws somewhere, and the picture is hashed as a recording
    // hashes it: always the same as the whole picture's hash, never the
    // same as the picture before.
    const auto steps = {
        +[] {},
        +[] { drwfillbox(SET, 7, 10, 100, 50, 120); },
        +[] { drwfillbox(SET, 9, 600, 470, 639, 479); },
        +[] {
            RGB pal[256] = {};
            pal[7] = {63, 0, 0};
            palset(pal, 0, 255);
        },
        +[] { videomodeset(TEXT_MODE); }, // the text screen's picture (in the window)
        +[] { dos::cprintf("in text"); },
        +[] { res640(); },
        +[] { drwfillbox(SET, 3, 0, 0, 0, 0); },
    };
    headless::set_text_output({true, false, false});
    int i = 0;
    for (auto step : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        step();
        const gfx::Screen& shown = gfx::shown_screen();
        const uint64_t h = hasher.hash(shown);
        EXPECT_EQ(h, hash_screen(shown));
        EXPECT_NE(h, last);
        last = h;
        if (shown.mode == TEXT_MODE) {
            // The cursor blinks by the clock, in no step of the program: the
            // picture changes, its hash does not.
            const uint64_t version = shown.version;
            dos::delay(130);
            EXPECT_NE(gfx::shown_screen().version, version) << "no blink to look at";
            EXPECT_EQ(hasher.hash(gfx::shown_screen()), h);
        }
    }
    qlxtest::reset_platform();
}

void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

TEST(ReplayDigest, TheDataDigestIsOfTheGamesFilesNotThePlayers)
{
    const fs::path dir = qlxtest::make_temp_dir("data");
    put(dir / "MANIFEST", "LET3D.DAT 3 0123\nplayscr.pic\nquillax2.cfg\nhigh.dat\n");
    put(dir / "LET3D.DAT", "abc");
    put(dir / "playscr.pic", "picture");
    put(dir / "quillax2.cfg", "0 0 3\r\n");
    put(dir / "high.dat", "table");
    const GameData first = read_game_data(dir.string());
    ASSERT_TRUE(first.found);
    EXPECT_EQ(first.files, 2u);
    EXPECT_TRUE(first.holds("LET3D.DAT"));
    EXPECT_FALSE(first.holds("high.dat"));
    EXPECT_FALSE(first.holds("MANIFEST"));

    put(dir / "quillax2.cfg", "1 1 0\r\n");
    put(dir / "high.dat", "another table");
    EXPECT_EQ(read_game_data(dir.string()).digest, first.digest) << "the player's files are the player's";
    put(dir / "playscr.pic", "pictura");
    const uint64_t changed = read_game_data(dir.string()).digest;
    EXPECT_NE(changed, first.digest);
    fs::remove(dir / "playscr.pic");
    EXPECT_NE(read_game_data(dir.string()).digest, changed) << "a missing file is no empty one";
    fs::remove(dir / "MANIFEST");
    EXPECT_FALSE(read_game_data(dir.string()).found);
    fs::remove_all(dir);
}

} // namespace
