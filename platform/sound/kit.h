// What the parts of the sound kit share: the output's state and the mixers
// that the audio callback runs. Everything here is touched by the programs'
// thread under KitLock, and by the audio thread inside the callback, which
// holds the same lock while it mixes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sound::detail {

struct Kit {
    bool open = false;         // an output is open
    bool silent = false;       // the open output is the dummy one
    bool running = false;      // output started (GoVarmint) and not stopped since
    bool setup_failed = false; // SBSetUp found no device
    bool dozing = false;       // started, but closed while nothing plays (platform/sound/quiet.cpp)
    int wanted_rate = 44100;   // what the next open asks for
    int rate = 44100;          // what the open output gives (or would give)
    bool registered = false;   // shutdown is registered for this program run
};
Kit& kit();

// Locks out the mixer while it lives. The mixer holds it for one block at a
// time, which the limits below keep short, so taking it never waits long.
class KitLock {
public:
    KitLock();
    ~KitLock();
    KitLock(const KitLock&) = delete;
    KitLock& operator=(const KitLock&) = delete;
};

// Makes sure the kit is torn down when the running program ends.
void register_shutdown();

// Opens the output (the dummy one when silent); false when it cannot.
bool open_output(bool silent);
// Closes it, the mixer halted first; the output is then neither open nor
// started. False when the mixer did not come back in time: nothing closed.
bool close_device();

// The output closed while nothing plays: whether anything plays or is
// about to (each under KitLock), closing the started output after a quiet
// spell, and opening it again before a sound starts (quiet.cpp).
bool effects_playing();
bool midi_playing();
bool mod_playing();
void watch_quiet_output();
void wake_output();

// Frames per buffer of the output at a rate (device.cpp).
int buffer_frames(int rate);

// Largest block a mixer is handed at once; the callback cuts longer requests.
constexpr int kMixBlock = 1024;

// What the players may do in one block, whatever a file asks for, so that
// no file keeps the mixer busy for longer than a block lasts. MIDI events
// due beyond the budget wait for the next block (the tune slows down).
constexpr int kEventsPerBlock = 128;  // MIDI events sent, and passes round a tune
constexpr int kNotesPerBlock = 32;    // of those: notes started and system exclusives
constexpr int kModStartsPerBlock = 4; // MOD pieces started by a chain
// What the last block did (under KitLock).
struct BlockWork {
    int events = 0;
    int notes = 0;
    int mod_starts = 0;
};
extern BlockWork block_work;

// Each adds its sound into buf (interleaved stereo, float, full scale 1.0).
void mix_effects(float* buf, int frames, int rate);
void mix_midi(float* buf, int frames, int rate);
void mix_mod(float* buf, int frames, int rate);

// Called by the programs' thread; each takes KitLock where it touches what
// the mixer uses.
void effects_stop();              // silence every voice
void midi_stop();                 // as MidiCommand(v_stop)
void mod_stop();                  // as ModCommand(v_stop)
void midi_rate_changed(int rate); // the output rate changed
void effects_release();           // free every loaded wave
void midi_release();              // free every loaded tune
void mod_release();               // free every loaded piece

// Copies msg into errstring (90 bytes), cut to fit.
void set_error(char* errstring, const char* msg);

} // namespace sound::detail
