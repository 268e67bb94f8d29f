// MIDI and MOD music played: each input is loaded as a tune and as a piece,
// and what loads is played through the mixer for a bounded number of
// blocks, each of which must keep to the players' budget.
#include "tests/fuzz/fuzz_support.h"

#include "platform/sound/kit.h"
#include "platform/sound/sound.h"

namespace {

constexpr int kBlocks = 48; // about half a second at 44100 Hz

void play_blocks()
{
    using namespace sound::detail;
    static int16_t out[2 * 512];
    for (int b = 0; b < kBlocks; ++b) {
        sound::mix(out, 512);
        if (block_work.events > kEventsPerBlock || block_work.notes > kNotesPerBlock ||
            block_work.mod_starts > kModStartsPerBlock)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enter_work_dir();
    fuzz::write_file("f.mus", data, size);
    char errstring[90];
    if (midi* tune = LoadMidi("f.mus", errstring)) {
        tune->repeat = -1;
        midi_data = tune;
        midi_usertempo = size % 2 ? 1000 : 100; // the fastest gets further into the tune
        MidiCommand(v_play);
        play_blocks();
    }
    if (modpiece* piece = LoadMod("f.mus", errstring)) {
        piece->repeatmusic = 0;
        piece->chain = piece; // goes round through its chain
        mod_data = piece;
        ModCommand(v_play);
        play_blocks();
    }
    sound::shutdown();
    return 0;
}
