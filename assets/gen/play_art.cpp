// Builds the play palette from all the play artwork and writes the
// pictures, the letter file and the explosion file.
#include "assets/gen/play_art.h"

#include <string>

#include "assets/gen/play_parts.h"
#include "platform/gfx/pcx.h"

namespace qgen {

namespace {

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); }

constexpr float DITHER = 4.0f; // one step of the display's 6-bit components

Picture finish(const Art& a, const Palette& pal)
{
    Picture p = to_picture(a.canvas, pal, DITHER);
    for (const Field& f : a.black) p.fill(f.x0, f.y0, f.x1, f.y1, IDX_BLACK);
    return p;
}

// Tiles laid out in a grid with gaps, for looking at.
Picture sheet(const std::vector<Picture>& tiles, int per_row)
{
    const int rows = (int(tiles.size()) + per_row - 1) / per_row;
    Picture s{per_row * 44 + 4, rows * 44 + 4, {}};
    s.px.assign(static_cast<size_t>(s.w) * static_cast<size_t>(s.h), IDX_BLACK);
    for (size_t i = 0; i < tiles.size(); ++i) {
        const int ox = 4 + int(i % size_t(per_row)) * 44, oy = 4 + int(i / size_t(per_row)) * 44;
        for (int y = 0; y < tiles[i].h; ++y)
            for (int x = 0; x < tiles[i].w; ++x) s.at(ox + x, oy + y) = tiles[i].at(x, y);
    }
    return s;
}

} // namespace

void make_play_art(const Output& out, Fonts& fonts)
{
    const Art playscr = play_screen(fonts);
    const Art help = help_screen(fonts);
    const Art bombq = question(fonts, true);
    const Art crushq = question(fonts, false);
    const Art plate = crusher_plate(fonts);
    const Art over = game_over(fonts);
    const Art score = new_high_score(fonts);
    const Art table = high_table(fonts);
    std::vector<Canvas> patterns, letters;
    for (int n = 1; n <= 7; ++n) patterns.push_back(pattern_tile(n));
    for (int i = 0; i < 28; ++i) letters.push_back(letter_tile(fonts, i));
    const Canvas blast = blast_picture();

    PaletteBuilder b;
    b.fix(IDX_BLACK, rgb(0, 0, 0), true);
    b.fix(IDX_WHITE, rgb(255, 255, 255), false);
    b.fix(IDX_SCORE, rgb(255, 100, 44), false);
    b.fix(IDX_SCORE_LIT, rgb(255, 100, 44), false);
    b.fix(IDX_WORDS, rgb(96, 244, 120), false);
    b.fix(IDX_WORDS_LIT, rgb(96, 244, 120), false);
    b.fix(IDX_UNLIT, rgb(52, 30, 34), false);
    for (const Art* a : {&playscr, &help, &score, &table}) b.sample(a->canvas, 1.0f);
    for (const Art* a : {&bombq, &crushq, &plate, &over}) b.sample(a->canvas, 3.0f);
    for (const Canvas& p : patterns) b.sample(p, 12.0f);
    for (const Canvas& l : letters) b.sample(l, 20.0f);
    b.sample(blast, 8.0f);
    const Palette pal = b.build();

    out.pcx("playscr.pic", finish(playscr, pal), pal);
    out.pcx("helpscr.pic", finish(help, pal), pal);
    out.pcx("bombques.pic", finish(bombq, pal), pal);
    out.pcx("crushqu.pic", finish(crushq, pal), pal);
    out.pcx("crusher.pic", finish(plate, pal), pal);
    out.pcx("gameover.pic", finish(over, pal), pal);
    out.pcx("qlxscore.pic", finish(score, pal), pal);
    // The table's background carries its own palette: the play palette
    // again, so that the letter tiles of the top three names look right.
    out.pcx("qlxblunk.pic", finish(table, pal), pal);
    for (int n = 1; n <= 7; ++n)
        out.pcx("t" + std::to_string(n) + ".pic", to_picture(patterns[size_t(n - 1)], pal), pal);

    std::vector<uint8_t> let;
    std::vector<Picture> tiles;
    for (const Canvas& l : letters) {
        tiles.push_back(to_picture(l, pal));
        append(let, gfx::make_block(tiles.back().px.data(), 40, 40));
    }
    out.file("LET3D.DAT", let);
    out.preview("letters", sheet(tiles, 7), pal);

    // The blast's 3 x 3 cells are frames 0-2, 5-7 and 10-12 of a grid five
    // frames wide; the other frames repeat the nearest cell.
    const Picture bp = to_picture(blast, pal);
    std::vector<uint8_t> exp;
    std::vector<Picture> frames;
    for (int k = 0; k < 25; ++k) {
        const int pr = std::min(k / 5, 2), pc = std::min(k % 5, 2);
        Picture fr{40, 40, std::vector<uint8_t>(1600)};
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) fr.at(x, y) = bp.at(pc * 40 + x, pr * 40 + y);
        append(exp, gfx::make_block(fr.px.data(), 40, 40));
        frames.push_back(fr);
    }
    out.file("explo.dat", exp);
    out.preview("explosion-frames", sheet(frames, 5), pal);

    // The play screen in the middle of a game: letters resting on each
    // pattern in turn, to judge how they stand out.
    Picture game = finish(playscr, pal);
    const char* rows[] = {"QUILLAXZEN", "WORDSJOKEX", "BIGFUNVYMP", "HARD KITES", " CAT   DOG"};
    for (int col = 0; col < 10; ++col) {
        const Picture& tile = to_picture(patterns[size_t(col % 7)], pal);
        for (int row = 0; row < 8; ++row) {
            const int x = 40 + 40 * col, y = 120 + 40 * row;
            const int r = row - 3;
            const char ch = r >= 0 ? rows[r][col] : ' ';
            const Picture& src = ch == ' ' ? tile : tiles[size_t(ch - 'A')];
            for (int j = 0; j < 40; ++j)
                for (int i = 0; i < 40; ++i) game.at(x + i, y + j) = src.at(i, j);
        }
    }
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i) {
            game.at(520 + i, 80 + j) = tiles[26].at(i, j);
            game.at(200 + i, 60 + j) = tiles[27].at(i, j);
        }
    out.preview("playscr-in-play", game, pal);
    out.preview("explosion", bp, pal);

    // The palette itself, 16 x 16 swatches.
    Picture sw{256, 256, std::vector<uint8_t>(65536)};
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) sw.at(x, y) = static_cast<uint8_t>((y / 16) * 16 + x / 16);
    out.preview("palette-play", sw, pal);
}

} // namespace qgen
