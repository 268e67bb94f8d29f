// The wells and labels of the shipped pictures against what the game draws
// over them: the game's own routines run headless on the shipped data, and
// every field they draw must sit in the middle of its black well (within a
// pixel each way). Also the room around the "LAST WORDS" label and the
// columns of the help screen's table of letter values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "game/qlxh.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "game/status.h"
#include "game/video.h"
#include "platform/dos/dos.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "tests/support/program_runner.h"
#include "tests/unit/assets_files.h"

namespace {

using namespace qlx;

uint8_t drawn[480][640]; // the screen as the routines left it

qlxtest::RunOptions on_shipped_data()
{
    qlxtest::RunOptions o;
    o.program_name = "QLXPLAY";
    o.seed_dir = QLX_DATA_DIR;
    o.link_seed = true;
    o.copy_anyway = {"high.dat"};
    return o;
}

// The play screen as a game starts it, with a full word chart, the
// countdown and a letter in the next-letter box.
int play_screen_main(int, char**)
{
    res640();
    boxdata = rastalloc(28, CELL_BLOCK);
    boxbackground = static_cast<RasterBlock*>(Fortify_malloc(CELL_BLOCK));
    loadletters();
    draw_screen();
    for (int i = 0; i < 6; ++i) {
        std::strcpy(wordchart[i].words, i % 2 ? "cat" : "quiz");
        wordchart[i].scores = 13074;
    }
    wordcounter = 5;
    updatewordchart();
    bonussetting = 1;
    totdowns = 5;
    startbonus = static_cast<int32_t>(dos::time(nullptr));
    updatetimebonus();
    displaynext('Q');
    std::memcpy(drawn, gfx::screen().pixels, sizeof drawn);
    return 0;
}

// The high-score table with full-width numbers in every row.
int high_table_main(int, char**)
{
    res640();
    boxdata = rastalloc(28, CELL_BLOCK);
    loadletters();
    processhighscorelist(VIEW_ONLY_SCORE, 0, 0);
    std::memcpy(drawn, gfx::screen().pixels, sizeof drawn);
    return 0;
}

struct Rect {
    int x0, y0, x1, y1;
};

// What the routines drew inside zone: the pixels that differ from the
// picture under them.
Rect ink_in(const gfx::PcxImage& pic, Rect zone)
{
    Rect r{1000, 1000, -1, -1};
    for (int y = zone.y0; y <= zone.y1; ++y)
        for (int x = zone.x0; x <= zone.x1; ++x)
            if (drawn[y][x] != assets::index_at(pic, x, y)) {
                r.x0 = std::min(r.x0, x);
                r.y0 = std::min(r.y0, y);
                r.x1 = std::max(r.x1, x);
                r.y1 = std::max(r.y1, y);
            }
    return r;
}

// The black rectangle of the picture around r, grown side by side while
// the next column or row along it is all black.
Rect black_around(const gfx::PcxImage& pic, Rect r)
{
    auto column_black = [&](int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            if (x < 0 || x >= pic.width || assets::index_at(pic, x, y) != 0) return false;
        return true;
    };
    auto row_black = [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x)
            if (y < 0 || y >= pic.height || assets::index_at(pic, x, y) != 0) return false;
        return true;
    };
    while (column_black(r.x0 - 1, r.y0, r.y1)) --r.x0;
    while (column_black(r.x1 + 1, r.y0, r.y1)) ++r.x1;
    while (row_black(r.y0 - 1, r.x0, r.x1)) --r.y0;
    while (row_black(r.y1 + 1, r.x0, r.x1)) ++r.y1;
    return r;
}

// The run of steel (a panel with its bevel: green as strong as red, which
// the night around it never has) along row y through column x.
Rect steel_around(const gfx::PcxImage& pic, int y, int x)
{
    auto steel = [&](int cx) {
        const assets::Shown c = assets::shown(pic.palette[assets::index_at(pic, cx, y)]);
        return c.g > 30 && c.g > c.r * 0.7;
    };
    Rect r{x, y, x, y};
    while (r.x0 > 0 && steel(r.x0 - 1)) --r.x0;
    while (r.x1 < pic.width - 1 && steel(r.x1 + 1)) ++r.x1;
    return r;
}

struct Field {
    const char* name;
    Rect zone; // where to look for what the game drew
};

// For each field: what was drawn, the well around it, and how far the two
// centres lie apart (in pixels, across and down); at most 1 each way.
void expect_centred(const gfx::PcxImage& pic, const std::vector<Field>& fields, std::vector<Rect>* wells = nullptr)
{
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        const Rect ink = ink_in(pic, f.zone);
        ASSERT_GE(ink.x1, ink.x0) << "nothing drawn";
        const Rect well = black_around(pic, ink);
        const double dx = (well.x0 + well.x1 - ink.x0 - ink.x1) / 2.0;
        const double dy = (well.y0 + well.y1 - ink.y0 - ink.y1) / 2.0;
        std::printf("%-22s drawn %3d-%3d x %3d-%3d  well %3d-%3d x %3d-%3d  margins %2d/%2d %2d/%2d\n", f.name, ink.x0,
                    ink.x1, ink.y0, ink.y1, well.x0, well.x1, well.y0, well.y1, ink.x0 - well.x0, well.x1 - ink.x1,
                    ink.y0 - well.y0, well.y1 - ink.y1);
        EXPECT_LE(std::abs(dx), 1.0) << "across";
        EXPECT_LE(std::abs(dy), 1.0) << "down";
        if (wells) wells->push_back(well);
    }
}

TEST(AssetsAlignment, PlayScreenFieldsSitInTheMiddleOfTheirWells)
{
    headless::reset();
    const qlxtest::RunResult r = qlxtest::run_main(play_screen_main, on_shipped_data());
    ASSERT_EQ(r.exit_code, 0) << r.error;
    const auto pic = assets::picture("playscr.pic");
    std::vector<Rect> wells;
    expect_centred(pic,
                   {{"score", {470, 190, 590, 225}},
                    {"word chart", {460, 228, 600, 316}},
                    {"words", {470, 340, 590, 375}},
                    {"level", {470, 440, 590, 474}},
                    {"countdown", {195, 442, 240, 474}},
                    {"next letter", {505, 70, 575, 130}}},
                   &wells);
    ASSERT_EQ(wells.size(), 6u);

    // "LAST WORDS" between the score's well and the chart's: rows of bare
    // panel above and below it. A row is bare where, across the label's
    // width, it keeps to the panel's shade (taken right of the wells).
    const int cx = (wells[1].x0 + wells[1].x1) / 2;
    std::vector<bool> bare;
    for (int y = wells[0].y1 + 1; y < wells[1].y0; ++y) {
        const assets::Shown ref = assets::mean_colour(pic, 592, y, 602, y);
        bool plain = true;
        for (int x = cx - 40; x <= cx + 40; ++x) {
            const assets::Shown c = assets::shown(pic.palette[assets::index_at(pic, x, y)]);
            plain = plain && std::abs(c.r + c.g + c.b - ref.r - ref.g - ref.b) < 40;
        }
        bare.push_back(plain);
    }
    // Runs of equal rows: the score well's rim, bare panel, the label, bare
    // panel, the chart well's rim.
    std::vector<std::pair<bool, int>> runs;
    for (bool b : bare) {
        if (runs.empty() || runs.back().first != b) runs.push_back({b, 0});
        ++runs.back().second;
    }
    std::string shape;
    for (const auto& run : runs) shape += (run.first ? "bare " : "drawn ") + std::to_string(run.second) + "  ";
    std::printf("rows between the score and the chart: %s\n", shape.c_str());
    ASSERT_EQ(runs.size(), 5u) << shape;
    EXPECT_FALSE(runs[0].first);
    EXPECT_GE(runs[1].second, 3) << "bare rows above the label";
    EXPECT_GE(runs[2].second, 6) << "the label";
    EXPECT_GE(runs[3].second, 3) << "bare rows below the label";

    // The status panel, a bright steel run across the row between the chart
    // and the word count, is centred on the wells it holds.
    const Rect panel = steel_around(pic, 320, cx);
    const double mid = (panel.x0 + panel.x1) / 2.0;
    std::printf("status panel %d-%d, centre %.1f; chart well centre %.1f, score well centre %.1f\n", panel.x0, panel.x1,
                mid, (wells[1].x0 + wells[1].x1) / 2.0, (wells[0].x0 + wells[0].x1) / 2.0);
    EXPECT_LE(std::abs(mid - (wells[1].x0 + wells[1].x1) / 2.0), 3.0) << "the chart's well";
    EXPECT_LE(std::abs(mid - (wells[0].x0 + wells[0].x1) / 2.0), 3.0) << "the score's well";
    headless::reset();
}

TEST(AssetsAlignment, TheNameFieldIsCentredOnItsPanel)
{
    // The name the game types at 258 (after a blank at 250), nine letters
    // and the cursor: 258 to 337 on rows 339 to 346.
    const auto pic = assets::picture("qlxscore.pic");
    const Rect well = black_around(pic, {258, 339, 337, 346});
    const Rect panel = steel_around(pic, 320, (well.x0 + well.x1) / 2);
    const double dw = (well.x0 + well.x1) / 2.0 - (258 + 337) / 2.0;
    const double dp = (panel.x0 + panel.x1) / 2.0 - (well.x0 + well.x1) / 2.0;
    std::printf("name well %d-%d, its panel %d-%d: the well %.1f from the name's centre, the panel %.1f from the "
                "well's\n",
                well.x0, well.x1, panel.x0, panel.x1, dw, dp);
    EXPECT_LE(std::abs(dw), 1.0);
    EXPECT_LE(std::abs(dp), 1.0);
}

TEST(AssetsAlignment, HighScoreNumbersSitInTheMiddleOfTheirWells)
{
    headless::reset();
    headless::type_text("x", 1000);
    const qlxtest::RunResult r = qlxtest::run_main(high_table_main, on_shipped_data());
    ASSERT_EQ(r.exit_code, 0) << r.error;
    const auto pic = assets::picture("qlxblunk.pic");
    std::vector<Field> fields;
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < 3; ++i) {
        const int y = 160 + 50 * i;
        names.push_back("large row " + std::to_string(i));
        fields.push_back({"", {440, y + 1, 482, y + 26}});
        fields.push_back({"", {484, y + 1, 578, y + 26}});
        fields.push_back({"", {584, y + 1, 628, y + 26}});
    }
    // The small rows: each column of numbers, rows 3 to 9 together.
    fields.push_back({"small rows, levels", {272, 334, 316, 479}});
    fields.push_back({"small rows, scores", {318, 334, 414, 479}});
    fields.push_back({"small rows, words", {416, 334, 462, 479}});
    const char* kinds[3] = {"level", "score", "words"};
    for (int i = 0; i < 9; ++i) {
        names.push_back(names[size_t(i / 3)].substr(0, 11) + ", " + kinds[i % 3]);
        fields[size_t(i)].name = names.back().c_str();
    }
    expect_centred(pic, fields);
    headless::reset();
}

TEST(AssetsAlignment, HelpTableOfLetterValuesStandsInColumns)
{
    // In the help picture, inside the "words and scores" box, the table's
    // letters are gold and their values white; every other line of that box
    // is white only.
    const auto pic = assets::picture("helpscr.pic");
    auto gold = [&](int x, int y) {
        const assets::Shown c = assets::shown(pic.palette[assets::index_at(pic, x, y)]);
        return c.r > 140 && c.r - c.b > 60;
    };
    auto white = [&](int x, int y) {
        const assets::Shown c = assets::shown(pic.palette[assets::index_at(pic, x, y)]);
        return c.g > 140 && c.b > 140 && std::abs(c.r - c.b) < 50;
    };
    // The table's lines: runs of rows that hold gold, below the box's title.
    std::vector<std::pair<int, int>> lines;
    for (int y = 100; y <= 294; ++y) {
        bool any = false;
        for (int x = 330; x <= 622 && !any; ++x) any = gold(x, y);
        if (!any) continue;
        if (!lines.empty() && lines.back().second == y - 1)
            lines.back().second = y;
        else
            lines.push_back({y, y});
    }
    ASSERT_EQ(lines.size(), 6u) << "26 letters in lines of five";
    // Per line, left to right: letters (runs of gold columns) and values
    // (white columns less than 4 apart). A letter is placed by its middle,
    // a value by its first column.
    struct Entry {
        int letter_mid, letter_end, value_start, value_end;
    };
    std::vector<std::vector<Entry>> table;
    for (const auto& line : lines) {
        const int y0 = line.first, y1 = line.second;
        std::vector<Entry> row;
        int x = 330;
        while (x <= 622) {
            auto col_has = [&](int cx, auto pred) {
                for (int y = y0; y <= y1; ++y)
                    if (pred(cx, y)) return true;
                return false;
            };
            if (!col_has(x, gold)) {
                ++x;
                continue;
            }
            const int ls = x;
            while (x <= 622 && col_has(x, gold)) ++x;
            const int le = x - 1;
            while (x <= 622 && !col_has(x, white) && !col_has(x, gold)) ++x;
            ASSERT_TRUE(x <= 622 && col_has(x, white)) << "a letter without a value at " << ls << "," << y0;
            const int vs = x;
            int ve = x, quiet = 0;
            for (; x <= 622 && quiet < 4 && !col_has(x, gold); ++x) {
                if (col_has(x, white)) {
                    ve = x;
                    quiet = 0;
                } else {
                    ++quiet;
                }
            }
            row.push_back({(ls + le) / 2, le, vs, ve});
            x = ve + 1;
        }
        table.push_back(row);
    }
    for (size_t r = 0; r < table.size(); ++r) {
        SCOPED_TRACE("line " + std::to_string(r + 1));
        EXPECT_EQ(table[r].size(), r + 1 < table.size() ? 5u : 1u);
        for (size_t c = 0; c < table[r].size(); ++c) {
            const Entry& e = table[r][c];
            const Entry& top = table[0][c];
            EXPECT_LE(std::abs(e.letter_mid - top.letter_mid), 1) << "letter in column " << c + 1;
            EXPECT_LE(std::abs(e.value_start - top.value_start), 1) << "value in column " << c + 1;
            const int to_value = e.value_start - e.letter_end - 1;
            EXPECT_GE(to_value, 3) << "the value touches its letter in column " << c + 1;
            if (c + 1 < table[r].size()) {
                const int to_next = table[r][c + 1].letter_mid - e.value_end;
                EXPECT_GT(to_next, to_value) << "the value sits nearer the next letter, column " << c + 1;
                EXPECT_GE(to_next, 12) << "no room before the next letter, column " << c + 1;
            }
        }
    }
}

} // namespace
