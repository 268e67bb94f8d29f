// QLXPLAY's main: the argument check, the start-up in its order, the turn
// loop with the timed-event cycle, the high-score view and the quit path.
#include "game/qlxplay.h"

#include <cstring>

#include "game/bomb.h"
#include "game/crusher.h"
#include "game/dictionary.h"
#include "game/fall.h"
#include "game/help.h"
#include "game/keyb.h"
#include "game/letters.h"
#include "game/qlxh.h"
#include "game/startup.h"
#include "game/state.h"
#include "game/status.h"
#include "game/vatint.h"
#include "game/video.h"
#include "platform/dos/dos.h"
#include "platform/dos/keycodes.h"
#include "platform/fortify/fortify.h"
#include "platform/program_variables.h"
#include "platform/runtime.h"
#include "platform/sound/sound.h"
#include "settings/settings.h"

namespace qlx {

// Runs the game program from the argument check to the exit. qlxplay_main allocates the shared
// blocks, loads words, images and sounds, then either shows the high scores or reads the play
// settings and enters the turn loop. Each turn drops the letter in ch while chnext waits in the
// next-letter box, then chnext moves into ch. Once the interval since startbonus has run out,
// event_cycle runs first and may replace ch. The dictionary must be loaded before the first
// letter_handler call.
QLX_VAR(uint8_t, ch, 0);
QLX_VAR(int16_t[10], timebonus, {});
QLX_VAR(int16_t, bonusrotation, 0);
QLX_VAR(int16_t, soundon, 0);
QLX_VAR(int16_t, musicon, 0);
QLX_VAR(int16_t, flag, 0);
QLX_VAR(RGB[256], pcpal, {});

const int16_t bonustable[3][10] = {
    {50, 45, 41, 37, 33, 28, 24, 20, 18, 16},
    {40, 37, 34, 32, 29, 24, 21, 18, 16, 13},
    {30, 27, 24, 21, 19, 17, 15, 13, 11, 10},
};

// Levels outside 0 to 9 give 9 seconds, so the index stays inside timebonus. With setting 2 in
// force, level 3 gives 32 seconds and level 12 gives 9.
int16_t event_interval(int16_t level) { return (level >= 0 && level < 10) ? timebonus[level] : 9; }

namespace {

void* alloc_or_die(size_t size, const char* message)
{
    void* block = Fortify_malloc(size);
    if (block == nullptr) fatal(message);
    return block;
}

void paint_top_row(const RasterBlock* block)
{
    for (int x = 40; x <= 400; x += 40) blkput(SET, x, 40, block);
}

[[noreturn]] void highscore_view()
{
    pcxgetinfo("playscr.pic", nullptr, nullptr, nullptr, pcpal);
    gfx::palette_to_6bit(pcpal);
    palset(pcpal, 0, 255);
    processhighscorelist(VIEW_ONLY_SCORE, 0, 0);
    if (soundcard == 1) DropDeadVarmint();
    soundstarted = 0;
    videomodeset(vmode);
    dos::exit(1);
}

// Clears gamekeysset and soundstarted as each part is taken down, so a later shutdown_for_exit
// would not take it down twice.
[[noreturn]] void quit_path()
{
    videomodeset(vmode);
    dos::printf("Thanks for playing Quillax.\n");
    UnSetGameKeys();
    gamekeysset = 0;
    if (soundcard == 1) {
        SBCleanUp();
        DropDeadVarmint();
    }
    soundstarted = 0;
    dos::exit(1);
}

} // namespace

void event_cycle()
{
    if (++bonusrotation > 8) bonusrotation = 1;
    if (bonusrotation <= 6) {
        // Replaces the piece about to fall, not the queued one. '[' is 91, so boxdata[ch - 65]
        // picks image 26; the bomb's backslash, 92, picks 27, the last of the 28.
        ch = '[';
        wildflag = 1;
    } else if (bonusrotation == 7) {
        // The leftmost cell of the top row is saved before the prompt comes up; paint_top_row then
        // copies it over all ten top cells, whichever answer was given.
        blkget(40, 40, 79, 79, crusherbackground);
        if (askabort("bombques.pic") == 1) {
            while (ReadNextChar() != 0) {}
            while (IsKeyReallyPressed(KEY_DOWN) || IsKeyReallyPressed(KEY_PAD_DOWN)) {}
            ch = '\\';
            bombflag = 1;
        } else {
            // Refusing the bomb restarts the interval; otherwise the elapsed time would still be
            // over the limit and the crusher event would follow on the next turn.
            startbonus = static_cast<int32_t>(dos::time(nullptr));
        }
        paint_top_row(crusherbackground);
    } else {
        crusher();
    }
}

namespace {

[[noreturn]] void turn_loop()
{
    for (;;) {
        Fortify_CheckAllMemory();
        seed_rand();
        endbonus = static_cast<int32_t>(dos::time(nullptr));
        if (bonussetting != 0 && endbonus - startbonus >= event_interval(playerlevel)) event_cycle();

        // Drawn after the event step, so an event changes only the current piece and the letter
        // rotation goes on undisturbed.
        chnext = letter_handler();
        displaynext(chnext);

        pixelrow = 40;
        pixelcol = 200;
        Fortify_CheckAllMemory();
        spritegap(15, 200, 40, boxdata[ch - 65], boxbackground);
        Fortify_CheckAllMemory();
        flag = static_cast<int16_t>(move_loop(ch));
        displayscore();
        if (flag == QUIT) quit_path();

        ch = chnext;
        dos::delay(400);
        dos::flush_typeahead();
    }
}

} // namespace

int qlxplay_main(int argc, char** argv)
{
    if (argc != 2) {
        dos::printf("Please type QUILLAX to start the game.");
        plat::keep_text_screen();
        dos::exit(10);
    }
    settings_cleanup = shutdown_for_exit;
    nsound = 0;
    qlxmodsetup();
    bonusrotation = 0;
    pit = strarrayalloc(10, 10);
    worddata = static_cast<dictionary*>(
        alloc_or_die(26 * sizeof(dictionary), "Crappy error for worddata initialization\n(insufficient memory)\n"));
    resetdictionary();
    tempbox = static_cast<RasterBlock*>(
        alloc_or_die(CELL_BLOCK, "Crappy error for tempbox initialization\n(insufficient memory)\n"));
    load_dictionary();
    std::memset(letterused, 0, sizeof letterused);
    totalused = 0;
    std::memset(useword, 0, sizeof useword);
    loadexplodefile();
    crusherbackground = static_cast<RasterBlock*>(
        alloc_or_die(CELL_BLOCK, "Crappy error for crusherbackground initialization\n(insufficient memory)\n"));
    crusherbackground2 = static_cast<RasterBlock*>(
        alloc_or_die(CELL_BLOCK, "Crappy error for crusherbackground2 initialization\n(insufficient memory)\n"));
    movebackground1 = static_cast<RasterBlock*>(
        alloc_or_die(48124, "Crappy error for movebackground1 initialization\n(insufficient memory)\n"));
    movebackground2 = static_cast<RasterBlock*>(alloc_or_die(64164, "Crappy error for movebackground2 initialization"));
    boxdata = rastalloc(28, CELL_BLOCK);
    boxbackground = static_cast<RasterBlock*>(
        alloc_or_die(CELL_BLOCK, "Oh shit, an error already??? boxbackground malloc error!!!"));
    newpit = strarrayalloc(10, 10);
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r) newpit[c][r] = pit[c][r] = 0;

    setupvideo();
    loadletters();
    setupcommonsounds();
    if (argv[1][0] == 'h') highscore_view();

    SetGameKeys();
    gamekeysset = 1;
    draw_screen();
    pixelrow = 40;
    pixelcol = 200;
    row = 1;
    col = 5;
    loadsettings("quillax2.cfg", soundon, musicon, bonussetting);
    // The settings work in reverse: a nonzero soundon or musicon sets its switch to 1, which means
    // off, and music starts below only when nmusic is 0.
    nsound = soundon != 0 ? 1 : 0;
    nmusic = musicon != 0 ? 1 : 0;
    // Only the settings 1 to 3 have interval tables; anything else means
    // no timed events.
    if (bonussetting < 0 || bonussetting > 3) bonussetting = 0;
    // Settings count from 1 and rows from 0: setting 2 copies bonustable[1]. With setting 0 no
    // interval is needed, as turn_loop tests bonussetting first.
    if (bonussetting != 0) std::memcpy(timebonus, bonustable[bonussetting - 1], sizeof timebonus);
    seed_rand();
    if (soundcard == 1) {
        midi_data = mid1;
        midi_usertempo = 120;
        midi_volume = 20;
        if (nmusic == 0) MidiCommand(v_play);
    }
    // The rotation starts at 0, so this is step 1, a word's initial; the first turn then queues
    // step 2, that word's second letter.
    ch = letter_handler();
    startbonus = static_cast<int32_t>(dos::time(nullptr));
    blkget(40, 120, 79, 159, crusherbackground2);
    turn_loop();
}

} // namespace qlx
