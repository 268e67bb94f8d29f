// Scores, the word chart, the level and the status fields of the play
// screen: score, words, level, the countdown to the next timed event and the
// next-letter box.
#include "game/status.h"

#include <cstdio>
#include <cstring>

#include "game/digfont.h"
#include "game/help.h"
#include "game/qlxplay.h"
#include "game/state.h"
#include "platform/dos/dos.h"
#include "platform/gfx/gfx.h"
#include "platform/program_variables.h"

namespace qlx {

QLX_VAR(worddat[6], wordchart, {});
QLX_VAR(int16_t, wordcounter, -1);

const int16_t lettervalue[26] = {
    1,    // A
    12,   // B
    12,   // C
    9,    // D
    1,    // E
    15,   // F
    15,   // G
    15,   // H
    2,    // I
    500,  // J
    20,   // K
    3,    // L
    9,    // M
    5,    // N
    2,    // O
    9,    // P
    1000, // Q
    4,    // R
    4,    // S
    4,    // T
    7,    // U
    200,  // V
    50,   // W
    500,  // X
    20,   // Y
    500,  // Z
};

namespace {

constexpr int COLOUR_UNLIT = 32;
constexpr int COLOUR_SCORE = 20;
constexpr int COLOUR_COUNTS = 22;
constexpr int COLOUR_BACK = 0;
constexpr int COLOUR_CHART = 15;
constexpr uint8_t WILD_LETTER = '[';

// A number field of the digit font: the unlit eights, then the value OR-ed
// over them with its last digit in the placeholder's last cell.
void drawfield(int y, const char* value, int colour)
{
    drwstring(SET, COLOUR_UNLIT, COLOUR_BACK, "88888888", 500, y);
    const int x = 564 - 8 * static_cast<int>(std::strlen(value));
    drwstring(OR_MODE, colour, COLOUR_BACK, value, x, y);
}

} // namespace

int32_t calcscore(const char* theword)
{
    int32_t total = 0;
    const int32_t level = playerlevel;
    size_t length = 0;
    for (const char* p = theword; *p != '\0'; ++p, ++length) {
        if (*p < 'a' || *p > 'z') continue;
        const int32_t v = lettervalue[*p - 'a'];
        total += v + (v * level) / 3;
    }
    if (length > 3) total *= 2;
    return total;
}

void creditword(const char* theword)
{
    const int32_t s = calcscore(theword);
    playerscore += static_cast<uint32_t>(s);

    ++wordcounter;
    if (wordcounter > 5) {
        wordcounter = 5;
        std::memmove(&wordchart[0], &wordchart[1], 5 * sizeof wordchart[0]);
    }
    worddat& entry = wordchart[wordcounter];
    std::memset(entry.words, 0, sizeof entry.words);
    std::strncpy(entry.words, theword, sizeof entry.words - 1);
    entry.scores = s;
    updatewordchart();

    ++playerwords;
    if (playerwords % 10 == 0) {
        ++playerlevel;
        changepattern();
    }
    displaywords();
    displayscore();
}

void displayscore()
{
    char value[16];
    std::snprintf(value, sizeof value, "%lu", static_cast<unsigned long>(playerscore));
    digfunc();
    drawfield(200, value, COLOUR_SCORE);
    fontsystem();
}

void displaywords()
{
    char value[16];
    digfunc();
    std::snprintf(value, sizeof value, "%d", playerwords);
    drawfield(350, value, COLOUR_COUNTS);
    std::snprintf(value, sizeof value, "%d", playerlevel);
    drawfield(450, value, COLOUR_COUNTS);
    fontsystem();
}

void updatetimebonus()
{
    // Only the settings 1 to 3 have timed events.
    if (bonussetting < 1 || bonussetting > 3) return;
    const int32_t interval = event_interval(playerlevel);

    const bool redraw = totdowns == 5 || totdowns == 10;
    digfunc();
    if (redraw) drwstring(SET, COLOUR_UNLIT, COLOUR_BACK, "888", 205, 450);

    endbonus = static_cast<int32_t>(dos::time(nullptr));
    const int32_t left = interval - (endbonus - startbonus);
    char text[16];
    if (left > 0) {
        std::snprintf(text, sizeof text, "%03d", static_cast<int>(left));
    } else {
        std::strcpy(text, "000");
        displaynext(bombflag == 1 || wildflag == 1 ? chnext : WILD_LETTER);
    }
    if (redraw) drwstring(OR_MODE, COLOUR_SCORE, COLOUR_BACK, text, 205, 450);
    fontsystem();
}

void displaynext(uint8_t chnxt)
{
    if (chnxt < 'A' || chnxt > '\\') return; // no image for this code
    blkput(SET, 520, 80, boxdata[chnxt - 65]);
}

void updatewordchart()
{
    char line[96];
    for (int i = 0; i <= wordcounter && i < 6; ++i) {
        std::snprintf(line, sizeof line, "%4s    %05d ", wordchart[i].words, static_cast<int>(wordchart[i].scores));
        drwstring(SET, COLOUR_CHART, COLOUR_BACK, line, 475, 238 + 12 * i);
    }
}

} // namespace qlx
