// The kit with its mixer on a thread of its own, as the audio output runs
// it: the clean-up never waits long for the mixer and frees nothing the
// mixer may still use, the live settings can be changed while it plays,
// and making the synthesizer leaves no worker threads behind.
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "backend/headless/headless.h"
#include "platform/sound/kit.h"
#include "platform/sound/sound.h"
#include "sound_fixtures.h"

using namespace soundtest;
using namespace std::chrono_literals;

namespace {

// Block after block, as an output pulls them, until stopped.
class MixerThread {
public:
    MixerThread() : thread_([this] { run(); }) {}
    ~MixerThread() { stop(); }
    void stop()
    {
        go_ = false;
        if (thread_.joinable()) thread_.join();
    }
    void wait_until_mixing() const
    {
        while (!entered_) std::this_thread::sleep_for(1ms);
    }
    // The loudest sample of the block that ends n blocks from now, the
    // first of them perhaps begun before the call.
    int peak_after(int n) const
    {
        const uint64_t until = blocks_ + n;
        while (blocks_ < until) std::this_thread::sleep_for(1ms);
        return peak_;
    }

private:
    void run()
    {
        int16_t block[2 * 512];
        while (go_) {
            entered_ = true;
            sound::mix(block, 512);
            int peak = 0;
            for (int16_t v : block) peak = std::max(peak, std::abs(static_cast<int>(v)));
            peak_ = peak;
            ++blocks_;
            std::this_thread::sleep_for(1ms);
        }
    }

    std::atomic<bool> go_{true};
    std::atomic<bool> entered_{false};
    std::atomic<uint64_t> blocks_{0};
    std::atomic<int> peak_{0};
    std::thread thread_; // last: it starts with the others made
};

double seconds_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

int thread_count()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

class KitOnAThread : public MusicTest {};

} // namespace

TEST_F(KitOnAThread, TheCleanUpEndsWhileADenseTuneKeepsTheMixerBusy)
{
    NEED_SOUNDFONT();
    for (const std::string& file : {one_tick_tune(100000), nanosecond_tune(100000)}) {
        midi_data = tune(file);
        midi_data->repeat = -1;
        MidiCommand(v_play);
        MixerThread mixer;
        mixer.wait_until_mixing();
        std::this_thread::sleep_for(50ms);
        const auto asked = std::chrono::steady_clock::now();
        SBCleanUp();
        DropDeadVarmint();
        sound::shutdown();
        EXPECT_LT(seconds_since(asked), 2.0);
        EXPECT_FALSE(headless::audio_is_open());
        mixer.stop();
        ASSERT_NE(SBSetUp(), 0);
        GoVarmint();
    }
}

TEST_F(KitOnAThread, TheCleanUpGivesUpOnAMixerThatDoesNotComeBackAndFreesNothing)
{
    uint32_t length = 0;
    const uint8_t* fx = LoadWave(put("fx.dat", sine_wav(44100, 440, 0.2)).c_str(), &length);
    ASSERT_NE(fx, nullptr);
    // A mixer held up inside a library, as the clean-up sees it: it holds
    // the kit's lock, and once it goes on it still reads a loaded effect.
    std::atomic<bool> inside{false}, cleaned{false}, back{false};
    int64_t sum = 0;
    std::thread held_up([&] {
        sound::detail::KitLock lock;
        inside = true;
        const auto give_up = std::chrono::steady_clock::now() + 3s;
        while (!cleaned && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
        for (uint32_t i = 0; i < length; ++i) sum += fx[i];
        back = true;
    });
    while (!inside) std::this_thread::sleep_for(1ms);
    const auto asked = std::chrono::steady_clock::now();
    sound::shutdown();
    EXPECT_LT(seconds_since(asked), 2.0);
    EXPECT_FALSE(back) << "the clean-up waited for the mixer";
    EXPECT_TRUE(headless::audio_is_open()) << "the output was closed under a mixer";
    cleaned = true;
    held_up.join();
    EXPECT_GT(sum, 0);
    sound::shutdown(); // the mixer is back: now it all goes
    EXPECT_FALSE(headless::audio_is_open());
}

TEST_F(KitOnAThread, TheLiveSettingsCanBeChangedWhileTheMixerPlays)
{
    midi_data = tune(click_tune());
    midi_data->repeat = -1;
    MidiCommand(v_play);
    modpiece* first = piece(held_note_mod(428));
    modpiece* second = piece(held_note_mod(214));
    first->repeatmusic = 0;
    mod_data = first;
    ModCommand(v_play);
    MixerThread mixer;
    mixer.wait_until_mixing();
    for (int i = 0; i < 200; ++i) {
        midi_volume = i % 40;
        midi_usertempo = 80 + i % 60;
        mod_volume = i % 64;
        first->chain = i % 2 ? second : nullptr;
        second->repeatmusic = i % 3 - 1;
        std::this_thread::sleep_for(500us);
    }
    midi_volume = 0;
    mod_volume = 0;
    // On a slow machine the pieces may have run out meanwhile: a piece
    // without end now, so that what is heard is the volume's doing alone.
    second->repeatmusic = -1;
    mod_data = second;
    ModCommand(v_play);
    EXPECT_EQ(mixer.peak_after(2), 0) << "the music went on at its old volume";
    mod_volume = 7;
    EXPECT_GT(mixer.peak_after(2), 0);
    mixer.stop();
}

TEST_F(KitOnAThread, MakingTheSynthesizerStartsNoWorkerThreads)
{
    NEED_SOUNDFONT();
    sound::set_soundfont_paths(sound::standard_soundfont_paths()); // the next tune makes a synthesizer
    const int before = thread_count();
    tune(click_tune());
    EXPECT_EQ(thread_count(), before);
}
