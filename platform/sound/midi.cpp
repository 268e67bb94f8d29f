// MIDI music: tunes read by our own file reader, played by a sequencer that
// runs inside the mixing callback and drives a FluidSynth synthesizer.
#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/dos/files.h"
#include "platform/sound/kit.h"
#include "platform/sound/smf.h"
#include "platform/sound/sound.h"

struct midi_impl {
    sound::detail::MidiTune tune;
};

midi* midi_data = nullptr;
std::atomic<int> midi_usertempo{100};
std::atomic<int> midi_volume{22};

namespace sound::detail {

namespace {

constexpr size_t kMaxMidiFile = 4u << 20;
// Gain of one step of midi_volume on top of the synth's own: the game's 20
// renders twice the synth's default level, a busy arrangement about 18 dB
// under full scale.
constexpr float kMidiGainPerStep = 2.0f / 20.0f;
// A tune shorter than this is played once, whatever its repeat count.
constexpr double kShortestLoop = 0.001;

std::vector<std::string>& soundfont_paths()
{
    static std::vector<std::string> paths = sound::standard_soundfont_paths();
    return paths;
}

// The synthesizer, kept for the life of the process (loading a soundfont
// takes a while). Swapped only under KitLock; the callback renders it.
struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int rate = 0;
    void destroy()
    {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
        synth = nullptr;
        settings = nullptr;
        rate = 0;
    }
};
Synth current;
bool searched_without_font = false; // the last search found none

// The sequencer's state (callback and, under KitLock, the commands).
struct Player {
    const MidiTune* tune = nullptr;
    size_t next = 0;    // first event not yet sent
    double pos = 0;     // seconds into the tune at its own tempo
    int plays_left = 0; // further plays after this one; -1 without end
    bool playing = false;
    int tail_frames = 0; // frames the synth still rings after the end
    // The synthesizer's chorus and reverb run only once something is sent
    // to them in this play: a voice whose preset sends to the unit, or a
    // channel's send controller above 0. Until then each would add only
    // silence, at a cost.
    bool chorus = false;
    bool reverb = false;
};
Player player;

struct LoadedTune {
    std::unique_ptr<midi> record;
    std::unique_ptr<midi_impl> impl;
};
// Never destroyed: a mixer that did not come back may still play one.
std::vector<LoadedTune>& loaded()
{
    static auto& l = *new std::vector<LoadedTune>;
    return l;
}

void log_to_stderr(int level, const char* message, void*)
{
    if (level <= FLUID_ERR) std::fprintf(stderr, "fluidsynth: %s\n", message);
}

void quiet_fluidsynth()
{
    static bool done = false;
    if (done) return;
    done = true;
    fluid_set_log_function(FLUID_PANIC, log_to_stderr, nullptr);
    fluid_set_log_function(FLUID_ERR, log_to_stderr, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
}

bool is_file(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// FluidSynth reads a soundfont's samples in OpenMP tasks, by default on a
// worker thread per core that then spin for a while with nothing to do;
// one thread loads our small fonts as fast. The OpenMP runtime is the one
// FluidSynth brought, and the setting holds for the thread that asks.
void one_openmp_thread()
{
    using SetThreads = void (*)(int);
    static const auto set_threads = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (set_threads) set_threads(1);
}

Synth make_synth(int rate)
{
    quiet_fluidsynth();
    one_openmp_thread();
    Synth s;
    for (const std::string& path : soundfont_paths()) {
        if (!is_file(path)) continue;
        s.settings = new_fluid_settings();
        if (!s.settings) break;
        fluid_settings_setnum(s.settings, "synth.sample-rate", rate);
        fluid_settings_setint(s.settings, "synth.threadsafe-api", 0);
        fluid_settings_setint(s.settings, "synth.lock-memory", 0);
        fluid_settings_setint(s.settings, "synth.audio-channels", 1);
        // On for a play only once it sends to them (Player).
        fluid_settings_setint(s.settings, "synth.chorus.active", 0);
        fluid_settings_setint(s.settings, "synth.reverb.active", 0);
        s.synth = new_fluid_synth(s.settings);
        if (s.synth && fluid_synth_sfload(s.synth, path.c_str(), 1) != FLUID_FAILED) {
            s.rate = rate;
            return s;
        }
        s.destroy();
    }
    return s;
}

// A synthesizer for the output rate, made when first needed. Without a
// soundfont the music is silent; that is said once.
void ensure_synth(int rate)
{
    if (current.synth && current.rate == rate) return;
    if (!current.synth && searched_without_font) return;
    Synth fresh = make_synth(rate);
    if (!fresh.synth) {
        searched_without_font = true;
        std::fputs("No General MIDI soundfont found, the music stays silent: "
                   "install the package timgm6mb-soundfont.\n",
                   stderr);
    }
    Synth old;
    {
        KitLock lock;
        old = current;
        current = fresh;
        player.tail_frames = 0;
        if (current.synth) {
            fluid_synth_chorus_on(current.synth, -1, player.chorus ? 1 : 0);
            fluid_synth_reverb_on(current.synth, -1, player.reverb ? 1 : 0);
        }
    }
    old.destroy();
}

void send(fluid_synth_t* s, const MidiTune& tune, const MidiEvent& e)
{
    const int ch = e.status & 0x0F;
    switch (e.status & 0xF0) {
    case 0x80: fluid_synth_noteoff(s, ch, e.data1); break;
    case 0x90: fluid_synth_noteon(s, ch, e.data1, e.data2); break;
    case 0xA0: fluid_synth_key_pressure(s, ch, e.data1, e.data2); break;
    case 0xB0: fluid_synth_cc(s, ch, e.data1, e.data2); break;
    case 0xC0: fluid_synth_program_change(s, ch, e.data1); break;
    case 0xD0: fluid_synth_channel_pressure(s, ch, e.data1); break;
    case 0xE0: fluid_synth_pitch_bend(s, ch, e.data1 | (e.data2 << 7)); break;
    case 0xF0:
        if (e.sysex_len > 0)
            fluid_synth_sysex(s, reinterpret_cast<const char*>(tune.sysex.data() + e.sysex_at),
                              static_cast<int>(e.sysex_len), nullptr, nullptr, nullptr, 0);
        break;
    }
}

bool starts_a_note(const MidiEvent& e) { return (e.status & 0xF0) == 0x90 && e.data2 > 0; }

constexpr int kReverbSend = 91; // controllers
constexpr int kChorusSend = 93;
constexpr int kMaxVoices = 256; // the synthesizer's polyphony

void use_chorus(fluid_synth_t* s)
{
    if (player.chorus) return;
    player.chorus = true;
    fluid_synth_chorus_on(s, -1, 1);
}

void use_reverb(fluid_synth_t* s)
{
    if (player.reverb) return;
    player.reverb = true;
    fluid_synth_reverb_on(s, -1, 1);
}

// A controller that sends to a unit turns it on.
void note_controller(fluid_synth_t* s, const MidiEvent& e)
{
    if ((e.status & 0xF0) != 0xB0 || e.data2 == 0) return;
    if (e.data1 == kChorusSend) use_chorus(s);
    if (e.data1 == kReverbSend) use_reverb(s);
}

// After notes started: a voice whose preset sends to a unit turns it on,
// before the voice is heard.
void look_at_voices(fluid_synth_t* s)
{
    if (player.chorus && player.reverb) return;
    static fluid_voice_t* voices[kMaxVoices];
    fluid_synth_get_voicelist(s, voices, kMaxVoices, -1);
    for (fluid_voice_t* v : voices) {
        if (!v) break;
        if (fluid_voice_gen_get(v, GEN_CHORUSSEND) > 0) use_chorus(s);
        if (fluid_voice_gen_get(v, GEN_REVERBSEND) > 0) use_reverb(s);
    }
}

// Sends what is due at the current position, going round at the tune's
// end, as far as the block's budget goes. False when the budget ran out
// with something still due: the position must wait for the next block.
bool dispatch(fluid_synth_t* s, int rate)
{
    const MidiTune& tune = *player.tune;
    BlockWork& work = block_work;
    const int notes_before = work.notes;
    const auto done = [&](bool moving) {
        if (work.notes != notes_before) look_at_voices(s);
        return moving;
    };
    for (;;) {
        while (player.next < tune.events.size() && tune.events[player.next].time <= player.pos) {
            const MidiEvent& e = tune.events[player.next];
            // A note takes a voice, a system exclusive may reset the whole synthesizer.
            const bool heavy = starts_a_note(e) || e.status == 0xF0;
            if (work.events >= kEventsPerBlock || (heavy && work.notes >= kNotesPerBlock)) return done(false);
            ++work.events;
            if (heavy) ++work.notes;
            note_controller(s, e);
            send(s, tune, e);
            ++player.next;
        }
        if (player.next < tune.events.size() || player.pos < tune.length) return done(true);
        if (player.plays_left != 0 && tune.length >= kShortestLoop) {
            if (work.events >= kEventsPerBlock) return done(false);
            ++work.events;
            if (player.plays_left > 0) --player.plays_left;
            player.pos -= tune.length;
            player.next = 0;
            continue;
        }
        player.playing = false;
        player.tail_frames = 2 * rate;
        return done(true);
    }
}

} // namespace

void mix_midi(float* buf, int frames, int rate)
{
    fluid_synth_t* s = current.synth;
    if (!s || (!player.playing && player.tail_frames <= 0)) return;
    static float left[kMixBlock], right[kMixBlock];
    const double speed = std::clamp(midi_usertempo.load(std::memory_order_relaxed), 1, 1000) / 100.0;
    const float gain = std::clamp(midi_volume.load(std::memory_order_relaxed), 0, 127) * kMidiGainPerStep;
    while (frames > 0) {
        int n = frames;
        bool moving = true;
        if (player.playing) {
            moving = dispatch(s, rate);
            if (player.playing && moving) {
                const MidiTune& tune = *player.tune;
                const double target = player.next < tune.events.size() ? tune.events[player.next].time : tune.length;
                const double due = std::ceil((target - player.pos) * rate / speed);
                n = static_cast<int>(std::clamp(due, 1.0, static_cast<double>(frames)));
            }
        }
        if (!player.playing) {
            if (player.tail_frames <= 0) return;
            n = std::min(n, player.tail_frames);
        }
        fluid_synth_write_float(s, n, left, 0, 1, right, 0, 1);
        for (int i = 0; i < n; ++i) {
            buf[0] += left[i] * gain;
            buf[1] += right[i] * gain;
            buf += 2;
        }
        if (!player.playing)
            player.tail_frames -= n;
        else if (moving)
            player.pos += n * speed / rate;
        frames -= n;
    }
}

bool midi_playing() { return player.playing || player.tail_frames > 0; }

void midi_stop()
{
    KitLock lock;
    player.playing = false;
    player.tail_frames = 0;
    player.tune = nullptr;
    if (current.synth) fluid_synth_all_sounds_off(current.synth, -1);
}

void midi_rate_changed(int rate)
{
    if (current.synth && current.rate != rate) ensure_synth(rate);
}

void midi_release()
{
    midi_stop();
    loaded().clear();
}

} // namespace sound::detail

using namespace sound::detail;

midi* LoadMidi(const char* filename, char* errstring)
{
    std::vector<uint8_t> file;
    if (!dos::read_file(filename, kMaxMidiFile, file)) {
        set_error(errstring, "Unable to open the MIDI file");
        return nullptr;
    }
    auto impl = std::make_unique<midi_impl>();
    std::string why;
    if (!parse_smf(file.data(), file.size(), impl->tune, why)) {
        set_error(errstring, why.c_str());
        return nullptr;
    }
    register_shutdown();
    ensure_synth(kit().rate);
    LoadedTune t{std::make_unique<midi>(), std::move(impl)};
    t.record->repeat = 0;
    t.record->impl = t.impl.get();
    midi* m = t.record.get();
    loaded().push_back(std::move(t));
    return m;
}

void MidiCommand(int command)
{
    if (command == v_stop) {
        midi_stop();
        return;
    }
    if (command != v_play) return;
    midi* m = midi_data;
    if (!m || !m->impl) {
        midi_stop();
        return;
    }
    wake_output();
    ensure_synth(kit().rate);
    KitLock lock;
    if (current.synth) {
        fluid_synth_system_reset(current.synth);
        fluid_synth_chorus_on(current.synth, -1, 0);
        fluid_synth_reverb_on(current.synth, -1, 0);
    }
    player.chorus = false;
    player.reverb = false;
    player.tune = &m->impl->tune;
    player.next = 0;
    player.pos = 0;
    player.plays_left = m->repeat < 0 ? -1 : m->repeat;
    player.playing = true;
    player.tail_frames = 0;
}

namespace sound {

std::vector<std::string> standard_soundfont_paths()
{
    return {
        "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/soundfonts/default.sf2",    "/usr/share/soundfonts/FluidR3_GM.sf2",
    };
}

void set_soundfont_paths(std::vector<std::string> paths)
{
    Synth old;
    {
        KitLock lock;
        old = current;
        current = Synth{};
        player.playing = false;
        player.tail_frames = 0;
    }
    old.destroy();
    soundfont_paths() = std::move(paths);
    searched_without_font = false;
}

} // namespace sound
