// The letter images read from their file and the play screen as drawn.
#include "game_state_board.h"

#include <filesystem>

#include "game/video.h"
#include "platform/gfx/pcx.h"
#include "tests/play/game_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace qlx;
using board::Board;

// Runs the letter loader and the play-screen drawing against picture files made up by each test.
// The fixture adds to Board a temporary directory that becomes the current one, because both read
// their files by bare names. A test writes its files there first, calls the game code, then
// compares the screen, the image blocks and the palette with the fixture's known colours.
class InFolder : public Board {
protected:
    void SetUp() override
    {
        Board::SetUp();
        dir = qlxtest::make_temp_dir("video");
        saved = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override
    {
        // Step out of the temporary directory first, so that later tests find the working
        // directory they started with.
        fs::current_path(saved);
        Board::TearDown();
    }
    fs::path dir, saved;
};

TEST_F(InFolder, LetterImagesComeFromTheFileInOrder)
{
    game_fixture::write_bytes("LET3D.DAT", game_fixture::letter_file());
    loadletters();
    for (int i = 0; i < 28; ++i) {
        blkput(SET, 40, 40, boxdata[i]);
        EXPECT_TRUE(board::square_is(40, 40, game_fixture::letter_colour(i))) << i;
    }
}

TEST_F(InFolder, ShortOrOddLetterFileStaysWithinItsBlocks)
{
    auto bytes = game_fixture::letter_file();
    bytes[0] = 200; // image 0 claims 201 x 40 pixels
    // Three whole images of 1604 bytes and 800 bytes of the fourth: its 4 header bytes and 796 of
    // its 1600 pixels.
    bytes.resize(3 * 1604 + 800);
    game_fixture::write_bytes("LET3D.DAT", bytes);
    loadletters();
    // Colour 9 all over makes a pixel drawn too far right visible: x 80 is the first column beyond
    // an image 40 wide put at x 40.
    drwfillbox(SET, 9, 0, 0, 639, 479);
    blkput(SET, 40, 40, boxdata[0]);
    EXPECT_TRUE(board::square_is(40, 40, game_fixture::letter_colour(0)));
    EXPECT_EQ(board::pixel(80, 40), 9); // drawn 40 wide, no more
    for (int i = 3; i < 28; ++i) {
        EXPECT_EQ(boxdata[i][0], 39) << i;
        EXPECT_EQ(boxdata[i][2], 39) << i;
    }
    EXPECT_EQ(boxdata[3][4], game_fixture::letter_colour(3)); // the part that was there
    EXPECT_EQ(boxdata[3][1603], 0);                           // blank beyond it
    EXPECT_EQ(boxdata[27][4 + 800], 0);
}

TEST_F(InFolder, PlayScreenHasTheTileInTheEmptyPit)
{
    std::vector<RGB> pal(256, RGB{0, 0, 0});
    pal[1] = RGB{255, 128, 4};
    std::vector<uint8_t> screen(640 * 480, game_fixture::SCREEN_COLOUR);
    game_fixture::write_bytes("playscr.pic", gfx::pcx_encode(screen.data(), 640, 480, pal.data()));
    game_fixture::write_picture("t1.pic", 120, 90, game_fixture::PATTERN_REST, game_fixture::TILE_COLOUR, 40);
    draw_screen();
    // Picture files hold 8-bit components, the palette 6-bit ones: 255 / 4 = 63, 128 / 4 = 32, 4 /
    // 4 = 1.
    EXPECT_EQ(pcxpal[1].r, 63);
    EXPECT_EQ(pcxpal[1].g, 32);
    EXPECT_EQ(pcxpal[1].b, 1);
    EXPECT_EQ(gfx::screen().palette[1].g, 32);
    for (int c = 1; c <= 10; ++c)
        for (int r = 3; r <= 10; ++r)
            EXPECT_TRUE(board::square_is(40 * c, 40 * r, game_fixture::TILE_COLOUR)) << c << "," << r;
    EXPECT_TRUE(board::square_is(200, 40, game_fixture::TILE_COLOUR));
    EXPECT_TRUE(board::square_is(40, 40, game_fixture::SCREEN_COLOUR));
    EXPECT_TRUE(board::square_is(240, 80, game_fixture::SCREEN_COLOUR));
    // The first and the last of the 1600 pixels that follow the 4 header bytes.
    EXPECT_EQ(boxbackground[4], game_fixture::TILE_COLOUR);
    EXPECT_EQ(boxbackground[1603], game_fixture::TILE_COLOUR);
}

} // namespace
