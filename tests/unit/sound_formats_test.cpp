// Reading the kit's three file formats: what is accepted, what it becomes,
// and that damaged files give null (never a crash).
#include <gtest/gtest.h>

#include <cstring>

#include "backend/headless/headless.h"
#include "platform/sound/smf.h"
#include "platform/sound/sound.h"
#include "platform/sound/wavefile.h"
#include "sound_fixtures.h"
#include "tests/support/program_runner.h"

using namespace soundtest;
using sound::detail::MidiTune;
using sound::detail::WaveData;

namespace {

// The parsers take raw unsigned bytes, so this only views the string's storage. The pointer lives
// as long as the string does, which is why callers pass named strings rather than temporaries.
const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The samples of a WAVE file at rate (its own when 0), or nothing when the
// file is not read.
std::vector<int16_t> converted(const std::string& file, int rate = 0)
{
    WaveData in;
    // An empty result also comes from a valid file without samples, so a test that must tell a
    // refusal from an empty wave has to call parse_wave itself.
    if (!sound::detail::parse_wave(bytes(file), file.size(), in)) return {};
    if (rate == 0) rate = in.rate;
    // The output is stereo whatever the file holds, hence two values for each converted frame.
    // convert_wave is given no buffer size, so the vector must have its full length before the
    // call.
    std::vector<int16_t> out(2 * sound::detail::converted_frames(in, rate));
    sound::detail::convert_wave(in, rate, out.data());
    return out;
}

class SoundFiles : public KitTest {};

} // namespace

TEST(WaveFile, ConvertsEachSampleFormatToStereo16)
{
    // Mono samples are doubled into both channels. 8-bit samples are unsigned around 128 and
    // become (s - 128) * 256: 0 gives -32768, 128 gives 0, 255 gives 32512 and not 32767. 16-bit
    // samples pass through unchanged.
    struct Case {
        const char* what;
        std::string file;
        std::vector<int16_t> want;
    } cases[] = {
        {"8-bit mono", wav_bytes(11025, 1, 8, {0, 128, 255}), {-32768, -32768, 0, 0, 32512, 32512}},
        {"16-bit mono", wav_bytes(22050, 1, 16, {-32768, 1, 32767}), {-32768, -32768, 1, 1, 32767, 32767}},
        {"16-bit stereo", wav_bytes(44100, 2, 16, {100, -100, 7, 8}), {100, -100, 7, 8}},
        {"8-bit stereo", wav_bytes(8000, 2, 8, {129, 127}), {256, -256}},
    };
    for (const Case& c : cases) EXPECT_EQ(converted(c.file), c.want) << c.what;
}

TEST(WaveFile, SkipsOtherChunksAndDropsAPartialFrame)
{
    std::string w = wav_bytes(22050, 2, 16, {1, 2, 3, 4});
    // A LIST chunk of odd length (padded) before fmt, and one stray byte of data.
    std::string list = "LIST";
    // The chunk length counts the three letters but not the padding byte after them. A reader that
    // forgets the padding looks for the next chunk one byte too early and never finds fmt.
    put32le(list, 3);
    list += "abc";
    list += '\0';
    // Offset 12 is just behind the RIFF header (tag, size, WAVE), so LIST becomes the first chunk.
    // The size in the RIFF header is not adjusted, and the file must be read all the same.
    w.insert(12, list);
    std::string with_partial = w;
    // The length field follows the four letters of its tag. Setting its lowest byte alone is
    // enough, because both 8 and 9 fit in one byte.
    const size_t data_len_at = with_partial.find("data") + 4;
    with_partial[data_len_at] = 9; // 9 bytes: two frames and one byte
    // The file has to grow along with the length field; otherwise the chunk would claim more than
    // is there, which is a reason to refuse the file.
    with_partial += '\x55';
    WaveData in;
    ASSERT_TRUE(sound::detail::parse_wave(bytes(with_partial), with_partial.size(), in));
    EXPECT_EQ(in.rate, 22050);
    EXPECT_EQ(in.frames, 2u);
    EXPECT_EQ(converted(with_partial), (std::vector<int16_t>{1, 2, 3, 4}));
}

TEST(WaveFile, RefusesWhatIsNotPlayablePcm)
{
    // Six 16-bit samples make 12 bytes of data behind a 44-byte header. The patches rely on that
    // layout: format tag at 20, channels at 22, bits per sample at 34, data tag at 36 and its
    // length at 40.
    const std::string good = wav_bytes(22050, 1, 16, {1, 2, 3, 4, 5, 6});
    // Patches that contain a zero byte are built with an explicit length, since a plain literal
    // would end at the zero and change one byte instead of two. The huge length claims 0x7fffffff
    // bytes where 12 follow.
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"not RIFF", patched(good, 0, "RIFX")},
        {"not WAVE", patched(good, 8, "AVI ")},
        {"compressed", patched(good, 20, std::string("\x02\x00", 2))},
        {"24-bit", patched(good, 34, std::string("\x18\x00", 2))},
        {"three channels", patched(good, 22, std::string("\x03\x00", 2))},
        {"data cut short", good.substr(0, good.size() - 3)},
        {"header cut short", good.substr(0, 30)},
        {"no data chunk", good.substr(0, 36)},
        {"huge chunk length", patched(good, 40, "\xff\xff\xff\x7f")},
    };
    for (const Case& c : cases) {
        WaveData in;
        EXPECT_FALSE(sound::detail::parse_wave(bytes(c.file), c.file.size(), in)) << c.what;
    }
}

TEST(WaveFile, ResamplingKeepsDurationAndLevel)
{
    // One second at 22050 Hz must become 44100 frames with the same 441 Hz. A sine of amplitude
    // 10000 has an rms of 10000 / sqrt(2), about 7071, so a loss of level in the conversion shows
    // there.
    const std::vector<int16_t> out = converted(sine_wav(22050, 441, 1.0, 10000), 44100);
    Heard h{out};
    EXPECT_EQ(h.frames(), 44100u);
    EXPECT_NEAR(h.crossings_per_second(0, h.frames(), 44100), 441, 2);
    EXPECT_NEAR(h.rms(0, h.frames()), 10000 / std::sqrt(2.0), 100);
    // Between two frames of the file, the line between them.
    EXPECT_EQ(converted(wav_bytes(11025, 1, 16, {0, 400, -400}), 44100),
              (std::vector<int16_t>{0, 0, 100,  100,  200,  200,  300,  300,  400,  400,  200,  200,
                                    0, 0, -200, -200, -400, -400, -400, -400, -400, -400, -400, -400}));
}

TEST(MidiFile, MergesTracksAndFollowsTempoChanges)
{
    // Track 1: tempo 120 bpm, then 60 bpm from beat 1. Track 2: notes on beats 0, 1, 2.
    const std::string file =
        smf(1, {
                   tempo(0, 500000) + tempo(480, 1000000) + end_of_track(0),
                   ev(0, {0x90, 60, 100}) + ev(480, {62, 100}) + ev(480, {0x80, 64, 0}) + end_of_track(480),
               });
    // With 480 ticks to a beat, the first beat lasts 0.5 s and the later ones 1 s. The events at
    // ticks 0, 480 and 960 therefore fall at 0, 0.5 and 1.5 s, though the tempo changes stand in
    // the other track.
    MidiTune tune;
    std::string why;
    ASSERT_TRUE(sound::detail::parse_smf(bytes(file), file.size(), tune, why)) << why;
    // Only the three notes are kept: tempo changes are worked into the times, and the end of a
    // track is not an event.
    ASSERT_EQ(tune.events.size(), 3u);
    EXPECT_DOUBLE_EQ(tune.events[0].time, 0.0);
    EXPECT_DOUBLE_EQ(tune.events[1].time, 0.5); // running status: a second note-on
    EXPECT_EQ(tune.events[1].status, 0x90);
    EXPECT_EQ(tune.events[1].data1, 62);
    EXPECT_DOUBLE_EQ(tune.events[2].time, 1.5);
    EXPECT_EQ(tune.events[2].status, 0x80);
    // The length runs to the end-of-track mark, not to the last note: 480 ticks after 1.5 s at one
    // second a beat gives 2.5 s. A repeat that used the last note's time would come too early.
    EXPECT_DOUBLE_EQ(tune.length, 2.5);
}

TEST(MidiFile, KeepsSystemExclusiveWithoutItsFraming)
{
    // The 0x05 is the length of what follows and includes the closing 0xF7. Neither that length
    // nor the 0xF7 belongs to the stored message, so four bytes remain.
    const std::string file = smf(0, {ev(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}) + end_of_track(10)});
    MidiTune tune;
    std::string why;
    ASSERT_TRUE(sound::detail::parse_smf(bytes(file), file.size(), tune, why)) << why;
    ASSERT_EQ(tune.events.size(), 1u);
    EXPECT_EQ(tune.events[0].status, 0xF0);
    // Message bytes sit together in tune.sysex, and an event holds only the offset and length of
    // its part.
    EXPECT_EQ(std::vector<uint8_t>(tune.sysex.begin() + tune.events[0].sysex_at,
                                   tune.sysex.begin() + tune.events[0].sysex_at + tune.events[0].sysex_len),
              (std::vector<uint8_t>{0x7E, 0x7F, 0x09, 0x01}));
}

TEST(MidiFile, RefusesDamagedFiles)
{
    // The header fields patched here are big-endian, unlike those of a WAVE file: type at 8,
    // number of tracks at 10, division at 12. The endless length is a variable-length number whose
    // first four bytes all say that another follows, one more than the format allows.
    const std::string good = click_tune();
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"not MIDI", patched(good, 0, "RIFF")},
        {"type 2", patched(good, 8, std::string("\x00\x02", 2))},
        {"type 0 with two tracks", patched(good, 10, std::string("\x00\x02", 2))},
        {"missing track",
         [] {
             std::string s = smf(1, {end_of_track(0)});
             // The low byte of the track count now announces two tracks, while the file holds one.
             s[11] = 2;
             return s;
         }()},
        {"zero division", patched(good, 12, std::string("\x00\x00", 2))},
        {"track cut short", good.substr(0, good.size() - 5)},
        {"header cut short", good.substr(0, 12)},
        {"data without status", smf(0, {ev(0, {0x40, 0x40}) + end_of_track(0)})},
        {"endless length", smf(0, {std::string("\x00\xff\x2f\xff\xff\xff\xff\x7f", 8)})},
        {"system message in a track", smf(0, {ev(0, {0xF2, 1, 2}) + end_of_track(0)})},
    };
    for (const Case& c : cases) {
        MidiTune tune;
        std::string why;
        EXPECT_FALSE(sound::detail::parse_smf(bytes(c.file), c.file.size(), tune, why)) << c.what;
        // A refusal must come with a reason, because the text is all a caller can show the player.
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST_F(SoundFiles, LoadersGiveNullForMissingDamagedAndCutFiles)
{
    const std::string mod = held_note_mod(428);
    const std::string mid = click_tune();
    const std::string wav = sine_wav(22050, 440, 0.1);
    // Each content is refused by all three loaders, so the loop can hand the same file to every
    // one of them whatever format it started as.
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"text", std::string(3000, 'x')},
        {"zeros", std::string(3000, '\0')},
        {"mod cut in its patterns", mod.substr(0, 1500)},
        {"mod cut in its sample", mod.substr(0, mod.size() - 10)},
        {"midi cut", mid.substr(0, mid.size() - 4)},
        {"wave cut", wav.substr(0, wav.size() - 100)},
    };
    for (const Case& c : cases) {
        const std::string path = put("damaged.dat", c.content);
        char err[90];
        // A value other than 0 beforehand proves that a failed load writes the length itself, so a
        // caller that looks only at the length finds nothing to play.
        uint32_t length = 12345;
        EXPECT_EQ(LoadWave(path.c_str(), &length), nullptr) << c.what;
        EXPECT_EQ(length, 0u) << c.what;
        EXPECT_EQ(LoadMidi(path.c_str(), err), nullptr) << c.what;
        EXPECT_EQ(LoadMod(path.c_str(), err), nullptr) << c.what;
    }
    char err[90];
    uint32_t length = 1;
    const std::string missing = (dir / "missing.dat").string();
    EXPECT_EQ(LoadWave(missing.c_str(), &length), nullptr);
    EXPECT_EQ(LoadMidi(missing.c_str(), err), nullptr);
    EXPECT_EQ(LoadMod(missing.c_str(), err), nullptr);
    // Neither a path nor a place for the length: both pointers may be null.
    EXPECT_EQ(LoadWave(nullptr, nullptr), nullptr);

    // The uncut contents load, which shows that the refusals above come from the damage and not
    // from the fixtures.
    EXPECT_NE(LoadWave(put("ok.dat", wav).c_str(), &length), nullptr);
    EXPECT_NE(LoadMidi(put("ok.mus", mid).c_str(), err), nullptr);
    EXPECT_NE(LoadMod(put("ok2.mus", mod).c_str(), err), nullptr);
}

TEST_F(SoundFiles, ErrorTextNeverRunsPastNinetyBytes)
{
    // A long path, and a library message of unknown length: the buffer's
    // last byte is a terminator and the guard after it stays untouched.
    const std::string long_name = put(std::string(200, 'n') + ".mus", std::string(3000, 'x'));
    for (int which = 0; which < 2; ++which) {
        char buf[90 + 16];
        // With no zero in the buffer beforehand, the terminator must come from the loader. The 16
        // bytes behind the first 90 are the guard, where any overrun replaces a '#'.
        std::memset(buf, '#', sizeof buf);
        if (which == 0)
            EXPECT_EQ(LoadMidi(long_name.c_str(), buf), nullptr);
        else
            EXPECT_EQ(LoadMod(long_name.c_str(), buf), nullptr);
        EXPECT_LT(std::strlen(buf), 90u);
        EXPECT_GT(std::strlen(buf), 0u);
        for (size_t i = 90; i < sizeof buf; ++i) EXPECT_EQ(buf[i], '#') << i;
    }
}

TEST_F(SoundFiles, WaveLengthIsTheConvertedDataInBytes)
{
    // 0.5 s of 22050 Hz mono becomes 0.5 s of 44100 Hz stereo 16-bit.
    const std::string path = put("half.dat", sine_wav(22050, 440, 0.5));
    uint32_t length = 0;
    ASSERT_NE(LoadWave(path.c_str(), &length), nullptr);
    // 11025 mono frames become 22050 stereo frames of 4 bytes each, 88200 in all. The length
    // describes the converted data, not the file.
    EXPECT_EQ(length, 22050u * 4);
    // A WAVE with no samples is still a WAVE.
    const std::string empty = put("empty.dat", wav_bytes(44100, 1, 16, {}));
    // Success is told by the pointer, not by the length: an empty wave has length 0 just as a
    // failed load does, but its pointer is not null.
    EXPECT_NE(LoadWave(empty.c_str(), &length), nullptr);
    EXPECT_EQ(length, 0u);
}
