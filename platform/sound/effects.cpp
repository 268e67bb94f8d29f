// Sound effects: loading WAVE files in the output's format and mixing up to
// kVoices of them at once.
#include <algorithm>
#include <map>
#include <memory>

#include "platform/dos/files.h"
#include "platform/sound/kit.h"
#include "platform/sound/sound.h"
#include "platform/sound/wavefile.h"

namespace sound::detail {

namespace {

// An effect lasts at most this many seconds once converted; a longer one
// is refused like a damaged file. Its file is no bigger than 30 s of
// 192 kHz 16-bit stereo and a few chunks beside the samples.
constexpr int kLongestEffect = 30;
constexpr size_t kMaxWaveFile = 32u << 20;
constexpr int kVoices = 16;

// A loaded effect: interleaved stereo 16-bit frames at its rate.
struct Wave {
    std::unique_ptr<int16_t[]> samples;
    uint32_t frames = 0;
    int rate = 0;
};

// Every loaded effect by the address handed out (programs' thread only).
// Never destroyed: a mixer that did not come back may still play one.
std::map<const uint8_t*, Wave>& waves()
{
    static auto& w = *new std::map<const uint8_t*, Wave>;
    return w;
}

struct Voice {
    const int16_t* samples = nullptr;
    uint32_t frames = 0;
    int rate = 0;
    uint64_t pos = 0;     // in frames, 32.32 fixed point
    uint64_t started = 0; // for taking over the oldest voice
    bool active = false;
};

Voice voices[kVoices];
uint64_t voice_serial = 0;

// The loaded wave that holds the byte at p, or null.
const Wave* wave_holding(const uint8_t* p, const uint8_t*& start)
{
    auto& all = waves();
    auto it = all.upper_bound(p);
    if (it == all.begin()) return nullptr;
    --it;
    if (p >= it->first + static_cast<size_t>(it->second.frames) * 4 && p != it->first) return nullptr;
    start = it->first;
    return &it->second;
}

} // namespace

void mix_effects(float* buf, int frames, int rate)
{
    constexpr float kScale = 1.0f / 32768.0f;
    for (Voice& v : voices) {
        if (!v.active) continue;
        const uint64_t step = (static_cast<uint64_t>(v.rate) << 32) / static_cast<uint64_t>(rate);
        const uint64_t end = static_cast<uint64_t>(v.frames) << 32;
        float* out = buf;
        if (step == (uint64_t{1} << 32)) {
            uint64_t i = v.pos >> 32;
            const uint64_t n = std::min<uint64_t>(frames, v.frames - i);
            const int16_t* s = v.samples + 2 * i;
            for (uint64_t f = 0; f < n; ++f) {
                out[0] += s[0] * kScale;
                out[1] += s[1] * kScale;
                out += 2;
                s += 2;
            }
            v.pos += n << 32;
        } else {
            for (int f = 0; f < frames && v.pos < end; ++f) {
                const uint64_t i = v.pos >> 32;
                const uint64_t j = i + 1 < v.frames ? i + 1 : i;
                const float t = static_cast<float>(v.pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
                for (int c = 0; c < 2; ++c)
                    out[c] += (v.samples[2 * i + c] * (1.0f - t) + v.samples[2 * j + c] * t) * kScale;
                out += 2;
                v.pos += step;
            }
        }
        if (v.pos >= end) v.active = false;
    }
}

void effects_stop()
{
    KitLock lock;
    for (Voice& v : voices) v.active = false;
}

bool effects_playing()
{
    for (const Voice& v : voices)
        if (v.active) return true;
    return false;
}

void effects_release()
{
    effects_stop();
    waves().clear();
}

} // namespace sound::detail

using namespace sound::detail;

uint8_t* LoadWave(const char* filename, uint32_t* length)
{
    if (length) *length = 0;
    std::vector<uint8_t> file;
    WaveData in;
    if (!dos::read_file(filename, kMaxWaveFile, file) || !parse_wave(file.data(), file.size(), in)) return nullptr;
    register_shutdown();
    const int rate = kit().rate;
    const size_t frames = converted_frames(in, rate);
    if (frames > static_cast<size_t>(kLongestEffect) * rate) return nullptr;

    Wave w;
    w.frames = static_cast<uint32_t>(frames);
    w.rate = rate;
    w.samples = std::make_unique<int16_t[]>(std::max<size_t>(2, frames * 2));
    convert_wave(in, rate, w.samples.get());
    uint8_t* handle = reinterpret_cast<uint8_t*>(w.samples.get());
    if (length) *length = w.frames * 4;
    waves().emplace(handle, std::move(w));
    return handle;
}

void PlaySound(const uint8_t* data, uint32_t length, int type)
{
    (void)type; // every effect plays once
    if (!data || !kit().running) return;
    const uint8_t* start = nullptr;
    const Wave* w = wave_holding(data, start);
    if (!w) return;
    const size_t offset = static_cast<size_t>(data - start) / 4;
    const uint32_t frames = static_cast<uint32_t>(std::min<size_t>(length / 4, w->frames - offset));
    if (frames == 0) return;

    wake_output();
    KitLock lock;
    Voice* slot = &voices[0];
    for (Voice& v : voices) {
        if (!v.active) {
            slot = &v;
            break;
        }
        if (v.started < slot->started) slot = &v;
    }
    slot->samples = w->samples.get() + 2 * offset;
    slot->frames = frames;
    slot->rate = w->rate;
    slot->pos = 0;
    slot->started = ++voice_serial;
    slot->active = true;
}
