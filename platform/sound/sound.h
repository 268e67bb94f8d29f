// Sound kit stand-in: WAV effects mixed together, MIDI music through
// FluidSynth, MOD music through libopenmpt, on one audio output that the
// backend opens. Mixing happens on the audio thread; these operations lock
// whatever they share with it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Commands for MidiCommand and ModCommand, and the PlaySound type.
constexpr int v_play = 0;
constexpr int v_stop = 1;
constexpr int v_plain = 1;

// ---- Device ------------------------------------------------------------------
// The output is 16-bit stereo at 44100 Hz (or the rate asked for), with
// buffers of about 12 ms, so an effect is heard within a buffer of being asked for.
int SBSetUp();                // opens the audio device, paused; 0 when none can be opened
void GoVarmint();             // starts output (a silent one when SBSetUp found nothing)
void SetSampleRate(int rate); // the nearest standard rate; pitch is kept whatever the device gives
void TimeVSync();             // accepted; nothing to time
// Both stop the mixer first and wait at most 100 ms for it to finish the
// block it is in the middle of; when it does not come back in time, they
// leave the output open and silent, free nothing, and a later call tries again.
void SBCleanUp();       // release; safe in any order and more than once
void DropDeadVarmint(); // stop output; safe in any order and more than once
extern int sync_on;

// ---- Effects ------------------------------------------------------------------
// RIFF WAVE PCM (8/16-bit, mono/stereo, any common rate), converted once to
// the output format. Null for a missing file or one that is not WAVE.
// *length receives the length in bytes of the data as returned.
uint8_t* LoadWave(const char* filename, uint32_t* length);
// Mixes the sample in with whatever plays (16 at once; the oldest gives way);
// v_plain plays it once. Only data from LoadWave is played, and no further
// than its end; null, or a request while the output is not started, does nothing.
void PlaySound(const uint8_t* data, uint32_t length, int type);

// ---- MIDI music -------------------------------------------------------------
struct midi_impl;
struct midi {
    int repeat; // -1: without end; n: n further plays after this one (loaded as 0)
    midi_impl* impl;
};
// A Standard MIDI File (type 0 or 1), or null with a short message in
// errstring (at most 89 characters and the terminator).
midi* LoadMidi(const char* filename, char* errstring);
// The two settings are read by the mixer as it plays: a change is heard
// within a buffer. A tune that asks for more than a block's work at once
// (hundreds of notes on one tick) is slowed down to what the mixer can do.
extern midi* midi_data;                 // the tune MidiCommand plays
extern std::atomic<int> midi_usertempo; // per cent of the tune's own tempo (default 100; 1..1000)
extern std::atomic<int> midi_volume;    // 0..127 (default 22)
void MidiCommand(int command);          // v_play: midi_data from its beginning; v_stop: stop

// ---- MOD music ----------------------------------------------------------------
struct mod_impl;
// The mixer reads repeatmusic and chain when a piece ends: they may be set
// while music plays.
struct modpiece {
    std::atomic<int> repeatmusic; // further plays after this one (0: once), -1: without end (loaded as -1)
    std::atomic<modpiece*> chain; // what plays next when this piece has ended, or null
    mod_impl* impl;
};
// A MOD (or any module libopenmpt reads), or null with a short message in
// errstring (at most 89 characters and the terminator).
modpiece* LoadMod(const char* filename, char* errstring);
extern modpiece* mod_data;          // the piece ModCommand plays
extern std::atomic<int> mod_volume; // 0..63 (default 63; 7 is a quiet background level), read as it plays
void ModCommand(int command);       // v_play: from the beginning; v_stop: stop

namespace sound {
// Back to the state of a program that has just started: output closed,
// music stopped, loaded pieces released. Registered to run at program end.
void shutdown();
// Runs the mixer once, as the output does and under the same lock: frames
// of interleaved stereo. For measurements and for a mixer thread of a test's own.
void mix(int16_t* out, int frames);
// Where the General MIDI soundfont is looked for, in order. Setting the list
// drops the synthesizer; the next tune loaded or played searches again.
std::vector<std::string> standard_soundfont_paths();
void set_soundfont_paths(std::vector<std::string> paths);
} // namespace sound
