// MIDI and MOD music as heard through the headless backend: when it sounds,
// how long a pass lasts, repeats, chains, restarts and volume.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "backend/headless/headless.h"
#include "platform/dos/dos.h"
#include "platform/sound/kit.h"
#include "platform/sound/sound.h"
#include "sound_fixtures.h"
#include "tests/support/program_runner.h"

using namespace soundtest;

namespace {

// The tests share one pattern: load a tune or piece, issue a command, let time pass with play_for,
// then measure the frames captured so far. Frame counts taken along the way serve as time marks
// into that growing capture. Loading goes through tune() and piece() of the base class, which
// write each file under a new number.
class Music : public MusicTest {
protected:
    static void play_for(unsigned ms) { dos::delay(ms); }
    static size_t heard_frames() { return headless::audio_capture().size() / 2; }
    static Heard heard() { return Heard{headless::audio_capture()}; }
    // Converts milliseconds to frames at 44100 Hz, dropping the fraction: ms(100) is 4410. At
    // another rate the result has to be scaled.
    static size_t ms(double t) { return static_cast<size_t>(t * 44.1); }
};

} // namespace

// ---- MIDI ------------------------------------------------------------------

TEST_F(Music, MidiSoundsOnlyBetweenPlayAndStop)
{
    NEED_SOUNDFONT();
    midi_data = tune(click_tune());
    // Endless repeat, so that silence after the stop cannot come from the tune having run out.
    midi_data->repeat = -1;
    play_for(200);
    EXPECT_EQ(heard().peak(0, heard_frames()), 0);
    const size_t started = heard_frames();
    MidiCommand(v_play);
    play_for(300);
    // 576 frames are about 13 ms. If nothing sounds, first_sound returns the end of the capture,
    // some 300 ms on, and the check fails.
    EXPECT_LE(heard().first_sound(started) - started, 512u + 64u);
    EXPECT_GT(heard().rms(started, heard_frames()), 100);
    MidiCommand(v_stop);
    const size_t stopped = heard_frames();
    play_for(1500);
    // Equality with the frame count means that every sample after the stop is exactly zero; a note
    // left to fade out would fail.
    EXPECT_EQ(heard().first_sound(stopped), heard_frames()) << "sound after the stop";
}

TEST_F(Music, MidiTempoSetsTheLengthOfAPass)
{
    NEED_SOUNDFONT();
    for (int percent : {100, 120}) {
        // Without this, the hits of the previous tempo would be counted among the onsets of this
        // one.
        headless::clear_audio_capture();
        midi_data = tune(click_tune());
        midi_data->repeat = -1;
        midi_usertempo = percent;
        MidiCommand(v_play);
        play_for(4200);
        MidiCommand(v_stop);
        // An onset needs 100 ms of windows under level 100 before it, so the ringing of one hit is
        // not counted as another. Each pass has one hit, which makes the distance between onsets
        // the length of a pass.
        const auto starts = heard().onsets(44100, 500, 100);
        ASSERT_GE(starts.size(), 4u) << percent << "%";
        // At 100% a pass is 44100 frames, at 120% it is 36750. Neighbouring onsets are compared,
        // so a delay before the first hit does not matter.
        const double expected = 44100.0 * 100 / percent; // one bar a pass
        for (size_t i = 1; i < starts.size(); ++i)
            EXPECT_NEAR(static_cast<double>(starts[i] - starts[i - 1]), expected, ms(3)) << percent << "%";
    }
}

TEST_F(Music, MidiRepeatCountsFurtherPlays)
{
    NEED_SOUNDFONT();
    for (int repeat : {0, 2}) {
        headless::clear_audio_capture();
        midi_data = tune(click_tune());
        midi_data->repeat = repeat;
        MidiCommand(v_play);
        // Long enough for the longer case: three passes of one second, then 2.1 s for the last hit
        // to die away, leaving 5.1 s to 7 s to be checked for silence.
        play_for(7000);
        // A repeat of 0 gives one hit and a repeat of 2 gives three.
        EXPECT_EQ(heard().onsets(44100, 500, 100).size(), static_cast<size_t>(repeat + 1)) << repeat;
        EXPECT_EQ(heard().peak(ms((repeat + 1) * 1000.0 + 2100), heard_frames()), 0) << "still sounding";
        EXPECT_EQ(midi_data->repeat, repeat) << "the record keeps its count";
    }
}

TEST_F(Music, MidiPlayStartsAgainFromTheBeginning)
{
    NEED_SOUNDFONT();
    midi_data = tune(click_tune());
    midi_data->repeat = -1;
    MidiCommand(v_play);
    play_for(500);
    const size_t again = heard_frames();
    // Played again without a stop, in the middle of the first bar.
    MidiCommand(v_play);
    play_for(1800);
    const auto starts = heard().onsets(44100, 500, 100);
    // Hits are due at 0, 0.5 and 1.5 s, and the capture ends at 2.3 s, before a fourth. An ignored
    // second play would also give three, at 0, 1 and 2 s; the distance from the mark to the second
    // onset tells the two apart.
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_LE(starts[1] - again, 512u + 64u);
    EXPECT_NEAR(static_cast<double>(starts[2] - starts[1]), 44100, ms(3));
}

TEST_F(Music, MidiVolumeScalesTheMusic)
{
    NEED_SOUNDFONT();
    double level[3];
    const int volumes[3] = {0, 20, 40};
    for (int i = 0; i < 3; ++i) {
        headless::clear_audio_capture();
        midi_data = tune(click_tune());
        midi_volume = volumes[i];
        MidiCommand(v_play);
        // Shorter than the one-second pass, so each level is measured over the same single hit.
        play_for(600);
        level[i] = heard().rms(0, heard_frames());
        MidiCommand(v_stop);
    }
    EXPECT_EQ(level[0], 0.0);
    // Twice the volume must give twice the amplitude, not merely a louder sound.
    EXPECT_NEAR(level[2] / level[1], 2.0, 0.05);
}

TEST_F(Music, AnEffectUnitATuneSendsNothingToWouldAddOnlySilence)
{
    NEED_SOUNDFONT();
    std::string shipped;
    {
        std::ifstream f(std::string(QLX_DATA_DIR) + "/m1.mus", std::ios::binary);
        shipped.assign(std::istreambuf_iterator<char>(f), {});
    }
    // A file that could not be opened leaves the string empty. 14 bytes is the length of the MIDI
    // header chunk, which with_track changes.
    if (shipped.size() < 14) GTEST_SKIP() << "no generated data";
    // The shipped tune with one more track that sets a controller, just after
    // the tune's own set-up, on the channel nobody plays (or on channel 3,
    // the cello, which plays from the start), and the tune with its reverb
    // sends at 0.
    const auto with_track = [](std::string tune, int status, int controller) {
        // The track count is big-endian in bytes 10 and 11, after the chunk name, its length and
        // the format. Only the low byte is raised, so the count must be below 255.
        tune[11] = static_cast<char>(tune[11] + 1); // one more track (of a few)
        return tune + smf_track(ev(10, {status, controller, 127}) + end_of_track(0));
    };
    std::string unsent = shipped;
    // Scans the raw bytes for a controller status followed by 91, the reverb send, and clears its
    // value. Only values change, so the track lengths stay right.
    for (size_t i = 0; i + 2 < unsent.size(); ++i)
        if ((static_cast<uint8_t>(unsent[i]) & 0xF0) == 0xB0 && unsent[i + 1] == 91) unsent[i + 2] = 0;
    // The kit runs the chorus and the reverb only once the tune sends to
    // them. A send on a channel that plays nothing turns the unit on and
    // must change no sample; a send from a playing channel is heard.
    const auto render = [&](const std::string& content) {
        sound::set_soundfont_paths(sound::standard_soundfont_paths()); // a fresh synthesizer
        headless::clear_audio_capture();
        midi_data = tune(content);
        MidiCommand(v_play);
        play_for(3000);
        MidiCommand(v_stop);
        // Returned as a copy, which outlives the clearing done by the next render.
        return headless::audio_capture();
    };
    const auto as_shipped = render(shipped);
    // Guards the comparisons below: two silent captures would be equal as well.
    ASSERT_GT(Heard{as_shipped}.rms(0, as_shipped.size() / 2), 100);
    EXPECT_TRUE(as_shipped == render(with_track(shipped, 0xBF, 93))) << "the chorus unit changed the sound";
    // The same controller on a playing channel must make a difference; otherwise the equality
    // above would also hold if the chorus never ran.
    EXPECT_FALSE(as_shipped == render(with_track(shipped, 0xB3, 93))) << "the chorus is not heard";
    const auto dry = render(unsent);
    // Compared with the dry tune because the shipped one already sends to the reverb, so there the
    // extra track would not be what turns the unit on.
    EXPECT_TRUE(dry == render(with_track(unsent, 0xBF, 91))) << "the reverb unit changed the sound";
    EXPECT_FALSE(dry == as_shipped) << "the reverb is not heard";
}

TEST_F(Music, WithoutASoundfontMusicIsSilentAndEffectsStillPlay)
{
    // The test's folder is new and nothing writes this file, so the search finds no soundfont.
    // TearDown puts the standard paths back.
    sound::set_soundfont_paths({(dir / "none.sf2").string()});
    // The capture surrounds the load alone, as the message is expected there: one line naming a
    // package to install.
    testing::internal::CaptureStderr();
    midi* m = tune(click_tune());
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(said.find("timgm6mb-soundfont"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    midi_data = m;
    MidiCommand(v_play);
    play_for(300);
    EXPECT_EQ(heard().peak(0, heard_frames()), 0);

    uint32_t length = 0;
    const auto path = dir / "fx.dat";
    write_file(path, sine_wav(44100, 440, 0.1));
    uint8_t* fx = LoadWave(path.string().c_str(), &length);
    PlaySound(fx, length, v_plain);
    play_for(200);
    // The capture was all zero up to here and the silent tune is still playing, so any level comes
    // from the effect.
    EXPECT_GT(heard().rms(0, heard_frames()), 100);
    MidiCommand(v_stop);
}

TEST_F(Music, AnEmptyMidiTuneEndsInsteadOfSpinning)
{
    NEED_SOUNDFONT();
    // A pass of no ticks that repeats for ever: a player that restarted it without letting time
    // advance would never return from play_for, so getting past that call is part of the test.
    midi_data = tune(smf(0, {end_of_track(0)}));
    midi_data->repeat = -1;
    MidiCommand(v_play);
    play_for(300);
    EXPECT_EQ(heard().peak(0, heard_frames()), 0);
}

// ---- MOD ---------------------------------------------------------------------

TEST_F(Music, ModPlaysOnceWithRepeatZeroAndOnWithoutEnd)
{
    for (int repeat : {0, -1}) {
        headless::clear_audio_capture();
        mod_data = piece(held_note_mod(428));
        mod_data->repeatmusic = repeat;
        mod_volume = 63;
        ModCommand(v_play);
        play_for(3000);
        const Heard h = heard();
        // Both windows keep clear of the end of the first pass at 1.28 s.
        EXPECT_GT(h.rms(ms(100), ms(1200)), 1000) << repeat;
        if (repeat == 0)
            EXPECT_EQ(h.peak(ms(1300), h.frames()), 0) << "a single pass lasts 1.28 s";
        else
            EXPECT_GT(h.rms(ms(1400), ms(2900)), 1000) << "goes round again";
        ModCommand(v_stop);
    }
}

TEST_F(Music, ModChainGoesOnWithoutAGap)
{
    modpiece* first = piece(held_note_mod(428));
    modpiece* second = piece(held_note_mod(214));
    first->repeatmusic = 0;
    first->chain = second;
    mod_data = first;
    ModCommand(v_play);
    play_for(2500);
    const Heard h = heard();
    // The range spans the hand-over at 1.28 s. The square wave has no zero samples of its own, so
    // a run of zero frames points to a gap.
    EXPECT_LT(h.longest_silence(ms(50), ms(2400)), 8u) << "a gap at the hand-over";
    const double low = h.crossings_per_second(ms(100), ms(1200), 44100);
    const double high = h.crossings_per_second(ms(1400), ms(2400), 44100);
    // Half the period is twice the frequency, so the ratio shows which piece is sounding without
    // relying on the exact pitch.
    EXPECT_NEAR(high / low, 2.0, 0.1) << "the second piece (an octave up) follows";
    ModCommand(v_stop);
}

TEST_F(Music, ModStopSilencesAndPlayStartsFromTheTop)
{
    // At 20 ms a row, row 32 comes at 640 ms: the low note fills the first half and the note an
    // octave up the second.
    modpiece* p = piece(mod_bytes({{0, 2, 0, 0, 0xF, 1}, {0, 0, 1, 428, 0, 0}, {32, 0, 1, 214, 0, 0}}));
    p->repeatmusic = 0;
    mod_data = p;
    ModCommand(v_play);
    play_for(1000); // into the second half: the higher note
    ModCommand(v_stop);
    const size_t stopped = heard_frames();
    play_for(500);
    EXPECT_EQ(heard().first_sound(stopped), heard_frames());
    const size_t again = heard_frames();
    ModCommand(v_play);
    play_for(400);
    const Heard h = heard();
    EXPECT_LE(h.first_sound(again) - again, 512u + 64u);
    // The sample loop is 64 bytes long, so 129.5 cycles a second means about 8288 samples a second
    // for period 428. Resuming in the second half would give about 259.
    EXPECT_NEAR(h.crossings_per_second(again + ms(50), again + ms(350), 44100), 129.5, 8)
        << "starts with the first note again";

    // Once a piece has ended, play brings it back too.
    play_for(1500);
    // 1.9 s after the last play, the single pass of 1.28 s is over.
    const size_t ended = heard_frames();
    ModCommand(v_play);
    play_for(300);
    EXPECT_GT(heard().rms(ended, heard_frames()), 1000);
    ModCommand(v_stop);
}

TEST_F(Music, ModVolumeScalesTheMusic)
{
    double level[3];
    const int volumes[3] = {0, 7, 63};
    for (int i = 0; i < 3; ++i) {
        headless::clear_audio_capture();
        mod_data = piece(held_note_mod(428, 8)); // quiet enough not to clip at 63
        mod_volume = volumes[i];
        ModCommand(v_play);
        play_for(500);
        level[i] = heard().rms(ms(50), ms(450));
        ModCommand(v_stop);
    }
    EXPECT_EQ(level[0], 0.0);
    // 63 / 7 = 9.
    EXPECT_NEAR(level[2] / level[1], 9.0, 0.2);
}

TEST_F(Music, MusicKeepsItsPitchAtAnotherSampleRate)
{
    mod_data = piece(held_note_mod(428));
    ModCommand(v_play);
    play_for(600);
    const double at44 = heard().crossings_per_second(ms(50), ms(550), 44100);
    ModCommand(v_stop);
    SetSampleRate(22000);
    // The requested 22000 becomes an output rate of 22050, and the measurement below has to use
    // the real one.
    ASSERT_EQ(headless::audio_rate(), 22050);
    headless::clear_audio_capture();
    ModCommand(v_play);
    play_for(600);
    // ms() counts frames at 44100 Hz; half of that is the same moment at 22050 Hz.
    const double at22 = heard().crossings_per_second(ms(50) / 2, ms(550) / 2, 22050);
    EXPECT_NEAR(at22, at44, 2);
    ModCommand(v_stop);
}

// ---- Work per block ------------------------------------------------------------
// A file may ask for any amount of work at once; each block of the mixer
// does at most its budget of it, and the music goes on at that pace.

TEST_F(Music, ADenseTuneIsPlayedWithinEachBlocksBudget)
{
    NEED_SOUNDFONT();
    using sound::detail::block_work;
    struct Case {
        const char* what;
        std::string file;
        // Where every event is a note, the note budget is what stops the block, so both counts
        // equal it. Controllers use no notes and run up to the event budget.
        int events, notes; // in every block
    } cases[] = {
        {"notes on one tick", one_tick_tune(20000), sound::detail::kNotesPerBlock, sound::detail::kNotesPerBlock},
        {"notes a nanosecond apart", nanosecond_tune(20000), sound::detail::kNotesPerBlock,
         sound::detail::kNotesPerBlock},
        {"controllers on one tick", one_tick_tune(20000, 0xB0), sound::detail::kEventsPerBlock, 0},
    };
    for (const Case& c : cases) {
        midi_data = tune(c.file);
        midi_data->repeat = -1;
        MidiCommand(v_play);
        int16_t out[2 * 512];
        for (int b = 0; b < 100; ++b) {
            // Calling the mixer directly gives one block at a time, so its work can be read before
            // the next one.
            sound::mix(out, 512);
            // Equality checks both sides: the budget is not exceeded, and the backlog is still
            // being worked through at full pace.
            ASSERT_EQ(block_work.events, c.events) << c.what << ", block " << b;
            ASSERT_EQ(block_work.notes, c.notes) << c.what << ", block " << b;
        }
        if (c.notes) {
            // The buffer holds just the last block, so the notes are still heard after 100 of
            // them.
            EXPECT_GT(Heard{std::vector<int16_t>(out, out + 1024)}.rms(0, 512), 100) << c.what;
        }
        MidiCommand(v_stop);
    }
}

TEST_F(Music, AChainOfPiecesThatEndAtOnceKeepsToItsBudget)
{
    // One row at speed 1: 20 ms, 160 frames at 8000 Hz, so that a block of
    // 1024 frames would start six of them.
    SetSampleRate(8000);
    // Command D on row 0 breaks off the pattern, and as the song has one position, the piece ends
    // after that row.
    modpiece* p = piece(mod_bytes({{0, 0, 1, 428, 0, 0}, {0, 2, 0, 0, 0xF, 1}, {0, 3, 0, 0, 0xD, 0}}));
    p->repeatmusic = 0;
    // Chained to itself with no repeats, so every end is at once another start.
    p->chain = p;
    mod_data = p;
    ModCommand(v_play);
    int most = 0;
    int16_t out[2 * 1024];
    for (int b = 0; b < 50; ++b) {
        sound::mix(out, 1024);
        ASSERT_LE(sound::detail::block_work.mod_starts, sound::detail::kModStartsPerBlock) << b;
        most = std::max(most, sound::detail::block_work.mod_starts);
    }
    // Shows that the limit was really met; a chain that started fewer pieces would pass the check
    // in the loop without testing anything.
    EXPECT_EQ(most, sound::detail::kModStartsPerBlock) << "the budget was never reached";
    EXPECT_GT(Heard{std::vector<int16_t>(out, out + 2048)}.peak(0, 1024), 0) << "the chain stopped";
    ModCommand(v_stop);
}
