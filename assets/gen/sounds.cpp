#include "assets/gen/sounds.h"

#include <algorithm>
#include <cmath>

#include "assets/gen/image.h"

namespace qgen {

namespace {

constexpr float PI = 3.14159265f;

// RIFF numbers are little-endian, so the low byte goes first whatever the host's byte order:
// 0x01020304 is written as 04 03 02 01.
void put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
// Copies exactly four characters and no terminator, so shorter names must be padded, as "fmt " is
// with its space.
void tag(std::vector<uint8_t>& v, const char* t)
{
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(t[i]));
}

// The sample count is cut down to a whole number: 0.045 s gives 992 samples, from 992.25.
std::vector<float> silence(float seconds) { return std::vector<float>(size_t(seconds * WAV_RATE), 0.0f); }

// One-pole low-pass, for taming noise.
struct LowPass {
    // The last output, carried from sample to sample. Each noise band therefore needs a filter of
    // its own, stepped once per sample.
    float y = 0;
    float step(float x, float cutoff)
    {
        // The share of the gap to the input that is closed in one sample: about 0.82 at a cutoff
        // of 6000 Hz, but only 0.04 at 150 Hz. The cutoff comes with each step, which lets
        // youlost() sweep it.
        const float a = 1.0f - std::exp(-2.0f * PI * cutoff / float(WAV_RATE));
        y += a * (x - y);
        return y;
    }
};

// Scales the sound so that its loudest sample reaches `peak`. The peaks
// set the mix: the kit plays effects at their files' level, over the game's
// tune at its volume 20 (about -23.5 LUFS, peaks near -12 dBFS). None goes
// above PEAK_MOST (-7 dBFS), so that an effect over the loudest moment of
// the tune stays under -3 dBFS; each sits 2.5 to 5 LU over the music, the
// bomb loudest.
constexpr float PEAK_MOST = 0.447f;
constexpr float CLICK_PEAK = 0.325f, BOMB_PEAK = 0.31f, CRUSHIT_PEAK = 0.24f, CRUSHED_PEAK = 0.30f, WHEE_PEAK = 0.14f,
                YOULOST_PEAK = 0.15f;

// Scales the sound so that its loudest sample reaches `peak`. The peaks
// set the mix: the kit plays effects at their files' level, over the game's
// tune at its volume 20 (about -20.5 LUFS). None goes above 0.7 (-3 dBFS);
// the word chime, the crusher and the losing tune sit about 4 LU over the
// music, the bomb 6, the crusher's landing 2 and the click 4 under.
void normalise(std::vector<float>& s, float peak)
{
    float m = 0;
    for (float v : s) m = std::max(m, std::abs(v));
    // An empty or all-zero sound has no peak to scale by and is left alone, which avoids a
    // division by zero.
    if (m > 0)
        for (float& v : s) v *= peak / m;
}

// A soft saturation that rounds the sharpest peaks off, so that a sound
// with a hard attack is as loud as the others under the same peak.
void soften(std::vector<float>& s, float drive)
{
    float m = 0;
    for (float v : s) m = std::max(m, std::abs(v));
    if (m <= 0) return;
    for (float& v : s) v = std::tanh(drive * v / m);
}

// Short fades at both ends so that nothing clicks.
void edges(std::vector<float>& s, float in_ms, float out_ms)
{
    // Fade lengths in whole samples: 0.3 ms gives 6. The very first and last samples are
    // multiplied by 0. Fading after normalise() can only lower samples, so the peak set there
    // remains an upper limit.
    const size_t ni = size_t(in_ms * WAV_RATE / 1000), no = size_t(out_ms * WAV_RATE / 1000);
    for (size_t i = 0; i < ni && i < s.size(); ++i) s[i] *= float(i) / float(ni);
    for (size_t i = 0; i < no && i < s.size(); ++i) s[s.size() - 1 - i] *= float(i) / float(no);
}

// A tile set down on wood: a bright tap and the short ring of the board
// under it.
std::vector<float> click()
{
    auto s = silence(0.16f);
    Rng rng(1);
    LowPass lp;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = float(i) / WAV_RATE;
        const float tap =
            std::exp(-t * 150.0f) * (0.7f * std::sin(2 * PI * 1800 * t) + 0.3f * std::sin(2 * PI * 3100 * t));
        const float board =
            std::exp(-t * 26.0f) * (0.55f * std::sin(2 * PI * 1250 * t) + 0.35f * std::sin(2 * PI * 2330 * t));
        s[i] = tap + board + std::exp(-t * 400.0f) * lp.step(rng.range(-1, 1), 6000) * 0.8f;
    }
    soften(s, 3.5f);
    normalise(s, CLICK_PEAK);
    edges(s, 0.3f, 20);
    return s;
}

// A sharp crack and a falling thump at once, then a roar that dies away
// over a low rumble: the bang comes first and loudest. The game plays it
// right after the bomb's landing click; it waits BOMB_LEAD for the click's
// tap to die down, so that the two peaks do not meet.
constexpr float BOMB_LEAD = 0.04f;

std::vector<float> bomb()
{
    auto s = silence(1.6f);
    Rng rng(2);
    LowPass hp, roar1, roar2, low;
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = float(i) / WAV_RATE;
        const float n = rng.range(-1, 1);
        const float crack = std::min(1.0f, t / 0.002f) * std::exp(-t * 50.0f) * (n - hp.step(n, 1500));
        phase += 2 * PI * (45.0f + 120.0f * std::exp(-t * 28.0f)) / WAV_RATE;
        const float thump = std::min(1.0f, t / 0.003f) * std::exp(-t * 8.0f) * std::sin(phase);
        const float roar = std::exp(-t * 3.4f) * roar2.step(roar1.step(n, 2200), 1100) * 2.6f;
        const float rumble = std::exp(-t * 2.4f) * low.step(n, 150) * 4.0f;
        s[i] = 1.8f * crack + 0.9f * thump + roar + rumble;
    }
    soften(s, 1.5f);
    normalise(s, BOMB_PEAK);
    edges(s, 0.3f, 80);
    s.insert(s.begin(), size_t(BOMB_LEAD * WAV_RATE), 0.0f);
    return s;
}

std::vector<float> crushit()
{
    auto s = silence(0.65f);
    Rng rng(3);
    LowPass a, b;
    float ph1 = 0, ph2 = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = float(i) / WAV_RATE;
        const float f = 420.0f - 300.0f * t; // a descending metal groan
        ph1 += 2 * PI * f / WAV_RATE;
        ph2 += 2 * PI * f * 1.41f / WAV_RATE;
        const float env = std::min(1.0f, t * 12.0f) * std::exp(-t * 1.5f);
        const float grind = a.step(rng.range(-1, 1), 1800) - b.step(rng.range(-1, 1), 300);
        s[i] = env * (0.45f * std::sin(ph1) + 0.25f * std::sin(ph2) + 0.2f * (std::sin(ph1) > 0 ? 1.0f : -1.0f) +
                      0.9f * grind * (0.6f + 0.4f * std::sin(2 * PI * 23 * t)));
    }
    normalise(s, CRUSHIT_PEAK);
    edges(s, 2, 60);
    return s;
}

std::vector<float> crushed()
{
    auto s = silence(0.7f);
    Rng rng(4);
    LowPass a, b;
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = float(i) / WAV_RATE;
        phase += 2 * PI * (55.0f + 90.0f * std::exp(-t * 25.0f)) / WAV_RATE;
        const float thud = std::exp(-t * 7.0f) * std::sin(phase);
        const float hit = std::exp(-t * 40.0f) * a.step(rng.range(-1, 1), 1200) * 2.0f;
        const float rattle = std::exp(-t * 9.0f) * b.step(rng.range(-1, 1), 3000) * 0.25f;
        s[i] = thud + hit + rattle;
    }
    soften(s, 2.0f);
    normalise(s, CRUSHED_PEAK);
    edges(s, 0.5f, 60);
    return s;
}

std::vector<float> whee()
{
    auto s = silence(0.55f);
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = float(i) / WAV_RATE;
        const float u = t / 0.55f;
        const float f = 380.0f * std::pow(2.0f, 2.2f * u) * (1 + 0.02f * std::sin(2 * PI * 14 * t));
        phase += 2 * PI * f / WAV_RATE;
        const float env = std::min(1.0f, t * 40.0f) * (1.0f - u * u * 0.8f);
        s[i] = env * (0.7f * std::sin(phase) + 0.2f * std::sin(2 * phase) + 0.1f * std::sin(3 * phase));
    }
    normalise(s, WHEE_PEAK);
    edges(s, 3, 40);
    return s;
}

// "Wah, wah, wah, waaah": a muted brass voice stepping down by semitones.
std::vector<float> youlost()
{
    const float notes[4] = {392.0f, 370.0f, 349.2f, 329.6f};
    const float lens[4] = {0.42f, 0.42f, 0.42f, 1.3f};
    std::vector<float> s;
    for (int n = 0; n < 4; ++n) {
        const size_t len = size_t(lens[n] * WAV_RATE);
        float phase = 0;
        LowPass lp;
        for (size_t i = 0; i < len; ++i) {
            const float t = float(i) / WAV_RATE;
            const float vib = n == 3 ? 0.012f * std::sin(2 * PI * 5.5f * t) * std::min(1.0f, t * 2) : 0;
            phase += 2 * PI * notes[n] * (1 + vib) / WAV_RATE;
            float saw = 0;
            for (int h = 1; h <= 8; ++h) saw += std::sin(phase * float(h)) / float(h);
            // The mute opens and closes on every note: the "wah".
            const float open = std::sin(PI * std::min(1.0f, t / lens[n]));
            const float env = std::min(1.0f, t * 30.0f) * std::min(1.0f, (lens[n] - t) * 20.0f);
            s.push_back(env * lp.step(saw, 300 + 2200 * open));
        }
    }
    normalise(s, YOULOST_PEAK);
    edges(s, 2, 50);
    return s;
}

} // namespace

std::vector<uint8_t> wave_file(const std::vector<float>& samples, int rate)
{
    std::vector<uint8_t> v;
    const uint32_t data = uint32_t(samples.size() * 2);
    tag(v, "RIFF");
    // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the format
    // chunk, 8 for the data chunk's header, then the samples.
    put32(v, 36 + data);
    tag(v, "WAVE");
    tag(v, "fmt ");
    put32(v, 16);
    put16(v, 1); // PCM
    put16(v, 1); // mono
    put32(v, uint32_t(rate));
    // Bytes per second; the next two fields are the bytes per sample frame and the bits per
    // sample. All three must change together if the sample format does.
    put32(v, uint32_t(rate * 2));
    put16(v, 2);
    put16(v, 16);
    tag(v, "data");
    put32(v, data);
    for (float x : samples) {
        // Clamping comes before the narrowing cast; otherwise a sample beyond full scale would
        // wrap round to the opposite sign.
        const int s = std::clamp(int(std::lround(x * 32767.0f)), -32768, 32767);
        put16(v, static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
    return v;
}

void make_sounds(const Output& out)
{
    out.file("click.dat", wave_file(click(), WAV_RATE));
    out.file("bomb.dat", wave_file(bomb(), WAV_RATE));
    out.file("crushit.dat", wave_file(crushit(), WAV_RATE));
    out.file("crushed.dat", wave_file(crushed(), WAV_RATE));
    out.file("whee.dat", wave_file(whee(), WAV_RATE));
    out.file("youlost.dat", wave_file(youlost(), WAV_RATE));
}

} // namespace qgen
