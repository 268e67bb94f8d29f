// The output and the effects mixer, heard through the headless backend's
// capture of what the mixing callback produced.
#include <gtest/gtest.h>

#include "backend/headless/headless.h"
#include "platform/backend.h"
#include "platform/dos/dos.h"
#include "platform/runtime.h"
#include "platform/sound/sound.h"
#include "sound_fixtures.h"
#include "tests/support/program_runner.h"

using namespace soundtest;

namespace {

class SoundOutput : public KitTest {
protected:
    // A loaded effect of the file content, with its length.
    uint8_t* wave(const std::string& content, uint32_t* length)
    {
        // Each call writes a file of its own, so effects loaded earlier in a test keep their
        // content. The file name lasts until LoadWave has returned.
        return LoadWave(put("w" + std::to_string(++n) + ".dat", content).c_str(), length);
    }
    // A constant level: easy to add up.
    static std::string level_wav(int value, double seconds, int rate = 44100)
    {
        // At a constant level the peak and the rms are equal, so a single missing or altered frame
        // in a window pulls the rms below the peak.
        return wav_bytes(rate, 1, 16, std::vector<int>(static_cast<size_t>(rate * seconds), value));
    }
    static void play_for(unsigned ms) { dos::delay(ms); }
    static size_t heard_frames() { return headless::audio_capture().size() / 2; }
    static Heard heard() { return Heard{headless::audio_capture()}; }

    int n = 0;
};

} // namespace

TEST_F(SoundOutput, SetUpOpensAPausedOutputAndGoStartsIt)
{
    ASSERT_NE(SBSetUp(), 0);
    EXPECT_TRUE(headless::audio_is_open());
    EXPECT_TRUE(headless::audio_is_paused());
    EXPECT_EQ(headless::audio_rate(), 44100);
    GoVarmint();
    EXPECT_FALSE(headless::audio_is_paused());
    play_for(100);
    // 100 ms are 4410 frames, but the capture grows by whole buffers and may be up to one of 512
    // frames off.
    EXPECT_NEAR(static_cast<double>(heard_frames()), 4410, 512);
    EXPECT_EQ(heard().peak(0, heard_frames()), 0); // nothing asked for, nothing heard
}

TEST_F(SoundOutput, AnEffectStartsInTheNextBufferAndPlaysOnce)
{
    ASSERT_NE(SBSetUp(), 0);
    GoVarmint();
    uint32_t length = 0;
    uint8_t* click = wave(level_wav(1000, 0.1), &length);
    ASSERT_NE(click, nullptr);
    // Letting the output run first puts the request in the middle of a running stream and not at
    // its very start.
    play_for(50);
    const size_t asked_at = heard_frames();
    PlaySound(click, length, v_plain);
    play_for(300);
    const Heard h = heard();
    const size_t start = h.first_sound(asked_at);
    EXPECT_LE(start - asked_at, 512u) << "more than one buffer late";
    EXPECT_EQ(h.peak(start, start + 4410), 1000);
    // An exact rms of 1000 along with a peak of 1000 means that all 4410 frames of the 0.1 s are
    // there at full level, without a gap or a fade.
    EXPECT_EQ(h.rms(start, start + 4410), 1000.0);
    EXPECT_EQ(h.peak(start + 4410, h.frames()), 0) << "played past its end";
}

TEST_F(SoundOutput, MixesAtLeastEightEffectsAndClipsInsteadOfWrapping)
{
    ASSERT_NE(SBSetUp(), 0);
    GoVarmint();
    uint32_t length = 0;
    uint8_t* quiet = wave(level_wav(1000, 0.2), &length);
    // The same data plays ten times at once, each with its own position, and the levels add up to
    // 10 * 1000.
    for (int i = 0; i < 10; ++i) PlaySound(quiet, length, v_plain);
    play_for(100);
    EXPECT_EQ(heard().peak(256, 2048), 10000);
    EXPECT_EQ(heard().rms(256, 2048), 10000.0);

    uint32_t loud_length = 0;
    uint8_t* loud = wave(level_wav(30000, 0.2), &loud_length);
    // Only 100 of the quiet effects' 200 ms are over, so they still sound under the loud one. The
    // sum is 10000 + 30000 = 40000, which must stop at 32767; a 16-bit wrap would give -25536.
    const size_t at = heard_frames();
    PlaySound(loud, loud_length, v_plain);
    play_for(50);
    // The window starts 600 frames after the request, past the one buffer that the effect may come
    // late.
    EXPECT_EQ(heard().peak(at + 600, at + 1200), 32767);
    EXPECT_EQ(heard().rms(at + 600, at + 1200), 32767.0);
}

TEST_F(SoundOutput, TheOldestEffectGivesWayWhenEveryVoiceIsBusy)
{
    ASSERT_NE(SBSetUp(), 0);
    GoVarmint();
    uint32_t long_len = 0, short_len = 0;
    uint8_t* long_one = wave(level_wav(100, 1.0), &long_len);
    uint8_t* short_one = wave(level_wav(1, 1.0), &short_len);
    PlaySound(long_one, long_len, v_plain); // the oldest
    // Forty more requests are more than there are voices. The quiet ones add 1 each, so the peak
    // counts the voices, and the level 100 of the first effect would show if it still had one. All
    // last a second, so none ends by itself before the look.
    for (int i = 0; i < 40; ++i) PlaySound(short_one, short_len, v_plain);
    play_for(100);
    const int level = heard().peak(256, 2048);
    EXPECT_GE(level, 8); // at least eight voices at once
    EXPECT_LT(level, 100) << "the oldest effect should have been replaced";
}

TEST_F(SoundOutput, PlaySoundTakesOnlyWhatWasLoaded)
{
    ASSERT_NE(SBSetUp(), 0);
    GoVarmint();
    uint32_t length = 0;
    uint8_t* w = wave(level_wav(500, 0.05), &length); // 2205 frames
    ASSERT_EQ(length, 2205u * 4);
    // The length is bounded by what was loaded. Going beyond 2205 frames would read past the data,
    // which would show up as sound after the effect's end.
    PlaySound(w, length * 100, v_plain); // too long: the loaded data only
    play_for(200);
    const Heard h = heard();
    const size_t start = h.first_sound();
    EXPECT_EQ(h.rms(start, start + 2205), 500.0);
    EXPECT_EQ(h.peak(start + 2205, h.frames()), 0);

    const size_t at = heard_frames();
    // The length is in bytes and a stereo 16-bit frame has 4, so this asks for 400 frames of the
    // 2205.
    PlaySound(w, 400 * 4, v_plain); // a shorter part
    play_for(100);
    const size_t s2 = heard().first_sound(at);
    EXPECT_EQ(heard().peak(s2 + 400, heard_frames()), 0);
    EXPECT_EQ(heard().rms(s2, s2 + 400), 500.0);

    PlaySound(nullptr, 1000, v_plain); // nothing at all
    // A pointer that did not come from LoadWave has no known length and must start nothing. The
    // zeros would be silent anyway, so the check is that the calls return and the mixer runs on
    // afterwards.
    static const uint8_t not_loaded[64] = {};
    PlaySound(not_loaded, sizeof not_loaded, v_plain);
    play_for(50);
}

TEST_F(SoundOutput, EffectsAskedForBeforeTheStartOrAfterTheStopAreNotHeard)
{
    // Loading needs no open output; the effect is converted and kept all the same.
    uint32_t length = 0;
    uint8_t* w = wave(level_wav(1000, 0.1), &length);
    PlaySound(w, length, v_plain); // no output at all yet
    ASSERT_NE(SBSetUp(), 0);
    // A request made while the output is paused is dropped, not saved up: otherwise it would burst
    // out as soon as GoVarmint lets the output run.
    PlaySound(w, length, v_plain); // set up, not started
    GoVarmint();
    play_for(200);
    EXPECT_EQ(heard().peak(0, heard_frames()), 0);

    DropDeadVarmint();
    EXPECT_FALSE(headless::audio_is_open());
    PlaySound(w, length, v_plain); // accepted, silent
    play_for(50);
}

TEST_F(SoundOutput, ShuttingDownIsSafeInEitherOrderAndMoreThanOnce)
{
    // 0 stands for SBCleanUp and 1 for DropDeadVarmint. Either one alone must close the output, so
    // the check comes after every step, and the repeated steps must find nothing left to do.
    const auto sequences = std::vector<std::vector<int>>{{0, 1}, {1, 0}, {0, 0, 1, 1}, {1}, {0}};
    for (const auto& seq : sequences) {
        // Each round sets up again, so a shutdown in any of these orders must also leave the kit
        // able to start once more.
        ASSERT_NE(SBSetUp(), 0);
        GoVarmint();
        for (int step : seq) {
            if (step == 0)
                SBCleanUp();
            else
                DropDeadVarmint();
            EXPECT_FALSE(headless::audio_is_open());
        }
    }
    SBCleanUp();
    DropDeadVarmint(); // never set up: nothing to do
}

TEST_F(SoundOutput, ForcedOnWithoutSetUpStillTakesEveryRequest)
{
    // The player forced sound on: GoVarmint with no card set up.
    GoVarmint();
    EXPECT_TRUE(headless::audio_is_open());
    EXPECT_FALSE(headless::audio_is_paused());
    uint32_t length = 0;
    uint8_t* w = wave(level_wav(1000, 0.1), &length);
    PlaySound(w, length, v_plain);
    // Play with no tune or piece chosen must be taken without effect. The delay below then runs
    // the mixer, where a null record would be used if one had been started.
    midi_data = nullptr;
    MidiCommand(v_play);
    mod_data = nullptr;
    ModCommand(v_play);
    play_for(100);
    TimeVSync();
    sync_on = 1;
}

TEST_F(SoundOutput, WithoutASoundCardSetUpFailsAndForcingOpensTheDummyOutput)
{
    headless::set_sound_card(false);
    EXPECT_EQ(SBSetUp(), 0);
    EXPECT_FALSE(headless::audio_is_open()) << "no silent output without being asked";
    EXPECT_EQ(SBSetUp(), 0) << "asking again finds no card either";
    uint32_t length = 0;
    // The missing card affects only the output: effects can still be loaded, so a program need not
    // treat its sounds differently.
    uint8_t* w = wave(level_wav(1000, 0.1), &length);
    ASSERT_NE(w, nullptr);
    PlaySound(w, length, v_plain); // declined: accepted, nothing starts
    play_for(50);
    EXPECT_FALSE(headless::audio_is_open());

    // Only this explicit start opens an output without a card, after both failed set-ups left it
    // closed.
    GoVarmint(); // forced on
    EXPECT_TRUE(headless::audio_is_open());
    EXPECT_FALSE(headless::audio_is_paused());
    EXPECT_EQ(headless::audio_rate(), 44100);
    PlaySound(w, length, v_plain);
    play_for(200);
    EXPECT_GT(heard_frames(), 0u) << "the dummy output keeps taking sound";
    SBCleanUp();
    DropDeadVarmint();
    EXPECT_FALSE(headless::audio_is_open());
}

TEST_F(SoundOutput, AnotherSampleRateKeepsThePitch)
{
    ASSERT_NE(SBSetUp(), 0);
    uint32_t len44 = 0, len22 = 0;
    uint8_t* before = wave(sine_wav(44100, 441, 0.5), &len44); // loaded at 44100
    // 22000 is taken as the nearby 22050. The output is already set up, and it must be open at the
    // new rate when the call returns.
    SetSampleRate(22000);
    EXPECT_EQ(headless::audio_rate(), 22050);
    EXPECT_TRUE(headless::audio_is_open());
    // One second of 11025 Hz becomes 22050 frames at the present rate, hence the 22050 * 4 bytes
    // below. The effect loaded before the change still has its 44100 Hz data.
    uint8_t* after = wave(sine_wav(11025, 441, 1.0), &len22); // converted to 22050
    EXPECT_EQ(len22, 22050u * 4);
    GoVarmint();
    EXPECT_FALSE(headless::audio_is_paused());

    PlaySound(before, len44, v_plain);
    play_for(600);
    size_t s = heard().first_sound();
    // The half second fills 11025 frames at the new rate. Data from 44100 Hz played frame by frame
    // would take twice as long and sound at 220.5 Hz, so it has to be brought to the rate of the
    // output.
    EXPECT_NEAR(heard().crossings_per_second(s, s + 11025, 22050), 441, 3);
    EXPECT_NEAR(heard().rms(s, s + 11025), 16000 / std::sqrt(2.0), 300);

    const size_t at = heard_frames();
    PlaySound(after, len22, v_plain);
    play_for(600);
    s = heard().first_sound(at);
    EXPECT_NEAR(heard().crossings_per_second(s, s + 11025, 22050), 441, 3);
}

namespace {
// Returns with the output running and the volume altered, and shuts nothing down, so whatever is
// put right afterwards is the work of run_program.
int program_with_sound(int, char**)
{
    SBSetUp();
    GoVarmint();
    midi_volume = 99;
    return 0;
}
} // namespace

TEST_F(SoundOutput, TheProgramsEndReleasesTheOutput)
{
    char name[] = "PROGRAM";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(plat::run_program(program_with_sound, 1, argv), 0);
    EXPECT_FALSE(headless::audio_is_open());
    // The volume is back at its starting value instead of the program's 99, so one run's settings
    // do not reach the next.
    EXPECT_EQ(midi_volume, 22);
    EXPECT_EQ(midi_usertempo, 100);
    // And a second run finds everything as new.
    EXPECT_EQ(plat::run_program(program_with_sound, 1, argv), 0);
    EXPECT_FALSE(headless::audio_is_open());
}

// A started output that plays nothing is closed after half a second, never
// while a sound plays, and opened again for the next effect or piece,
// which starts as soon as it would have with the output open all along.
TEST_F(SoundOutput, AQuietOutputIsClosedAndTheNextSoundOpensItAgain)
{
    ASSERT_NE(SBSetUp(), 0);
    GoVarmint();
    uint32_t length = 0;
    uint8_t* long_one = wave(level_wav(1000, 1.2), &length);
    PlaySound(long_one, length, v_plain);
    // The effect ends at 1.2 s, so 300 ms of quiet have passed, less than the half second needed.
    // After 600 ms more the quiet has lasted 0.9 s and the output must be closed.
    play_for(1500);
    EXPECT_TRUE(headless::audio_is_open()) << "closed while the effect played";
    play_for(600);
    EXPECT_FALSE(headless::audio_is_open()) << "open half a second after the effect was seen to end";
    const std::vector<int16_t> first = headless::audio_heard(0, 2100);
    const Heard whole{first};
    // The 2.1 s span less its longest silence, the 0.9 s at the end, leaves the sounding 1.2 s, or
    // 52920 frames. The tolerance of 1024 frames is two buffers.
    EXPECT_NEAR(static_cast<double>(whole.frames() - whole.longest_silence(whole.first_sound(), whole.frames())),
                1.2 * 44100, 1024)
        << "the effect was cut";

    const uint64_t asked = headless::now_ms();
    // A twelfth of 1.2 s is 0.1 s. The output must be open and running as soon as the call
    // returns, before any time has passed.
    PlaySound(long_one, length / 12, v_plain);
    EXPECT_TRUE(headless::audio_is_open());
    EXPECT_FALSE(headless::audio_is_paused());
    play_for(200);
    // This span begins at the moment of the request, so the position of the first sound is itself
    // the delay.
    const std::vector<int16_t> second = headless::audio_heard(asked, asked + 200);
    const Heard h{second};
    EXPECT_LE(h.first_sound(), 512u) << "more than one buffer late";
    EXPECT_EQ(h.peak(0, h.frames()), 1000);
    // The two starts are GoVarmint's and the reopening for this effect. More would mean that the
    // output was opened and closed needlessly in between.
    EXPECT_EQ(headless::audio_starts(), 2u);

    // A piece keeps it open as long as it plays; stopped, it closes again.
    char err[90];
    mod_data = LoadMod(put("piece.mod", held_note_mod(428)).c_str(), err);
    ASSERT_NE(mod_data, nullptr) << err;
    // Loading a piece does not count as playing it: the output closes after the short effect
    // although mod_data is set.
    play_for(1000);
    ASSERT_FALSE(headless::audio_is_open());
    ModCommand(v_play);
    EXPECT_TRUE(headless::audio_is_open());
    // A pass lasts 1.28 s, so an output still open after 3 s shows that the piece, as loaded, goes
    // round again. Had it ended after one pass, the half second of quiet would be long over.
    play_for(3000);
    EXPECT_TRUE(headless::audio_is_open());
    ModCommand(v_stop);
    play_for(600);
    EXPECT_FALSE(headless::audio_is_open());
    SBCleanUp();
    DropDeadVarmint();
    // Reopening is only for an output that went quiet by itself. Once the kit is shut down, a
    // request must leave it closed.
    PlaySound(long_one, length, v_plain);
    EXPECT_FALSE(headless::audio_is_open()) << "reopened after the kit was shut down";
}
