// The launcher's three modules: the introduction (A minor, its last chord
// fading under the title until the menu piece takes over at 44.65 s), the
// closing and menu piece (C major, about three minutes) and a fanfare of
// 4.3 s before a game. Channels: 0 bass, 1 pad, 2 melody,
// 3 drums. At the default speed and tempo a row lasts 0.12 s.
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include "assets/gen/image.h"
#include "assets/gen/modfile.h"
#include "assets/gen/music.h"

namespace qgen {

namespace {

constexpr double PI = 3.14159265358979;

enum Smp { LEAD = 1, PAD_MINOR, PAD_MAJOR, BASS, KICK, SNARE, HAT, BELL, BRASS, CRASH };

// The pitch (as a MIDI key) that each melodic sample sounds at C-2.
int base_key(int smp)
{
    switch (smp) {
    case LEAD:
    case BELL: return 72;
    case BASS: return 36;
    default: return 60;
    }
}

double key_freq(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// A looped tone: `attack` samples of onset, then a loop of exactly `cycles`
// periods of the fundamental. wave(phase, t) gives one sample for a phase in
// cycles of the fundamental and the time in seconds since the onset.
template <typename Wave>
mod::Sample looped(const char* name, int key, int cycles, double attack_s, int volume, Wave wave)
{
    const double spc = mod::RATE_C2 / key_freq(key);
    size_t loop = size_t(std::lround(spc * cycles));
    loop += loop % 2;
    const double f = double(cycles) / double(loop); // cycles per sample, exact over the loop
    size_t attack = size_t(attack_s * mod::RATE_C2);
    attack += attack % 2;
    std::vector<float> s(attack + loop);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(std::min(i, attack)) / mod::RATE_C2; // the loop repeats the steady state
        s[i] = float(wave(f * double(i), t));
    }
    mod::Sample out{name, mod::pcm8(s), volume, attack, loop};
    return out;
}

double saw(double ph, int harmonics, double rolloff)
{
    double v = 0;
    for (int h = 1; h <= harmonics; ++h) v += std::sin(2 * PI * ph * h) / h * std::exp(-(h - 1) * rolloff);
    return v;
}

mod::Sample lead()
{
    return looped("lead", 72, 60, 0.03, 46, [](double ph, double t) {
        const double bright = 1.0 - 0.5 * std::min(1.0, t / 0.03);
        double v = 0;
        for (int h = 1; h <= 7; ++h) {
            // A pulse of duty 0.3: harmonic amplitudes sin(pi h d) / h.
            const double a = std::sin(PI * h * 0.3) / h;
            v += a * std::sin(2 * PI * ph * h) * (h == 1 ? 1.0 : 0.55 + 0.45 * bright);
        }
        return 0.75 * v * std::min(1.0, t / 0.004 + 0.2);
    });
}

mod::Sample pad(bool major)
{
    // A whole chord in one sample: root, third and fifth in just intonation,
    // with a slightly detuned root for a slow chorus. Loop of 120 root cycles.
    return looped(major ? "pad major" : "pad minor", 60, 120, 0.35, 40, [major](double ph, double t) {
        const double third = major ? 150.0 / 120.0 : 144.0 / 120.0;
        const double v = saw(ph, 5, 0.5) + saw(ph * 121.0 / 120.0, 5, 0.5) * 0.8 + saw(ph * third, 4, 0.6) * 0.8 +
                         saw(ph * 1.5, 4, 0.6) * 0.7 + std::sin(2 * PI * ph * 2) * 0.3;
        return 0.22 * v * std::min(1.0, t / 0.35);
    });
}

mod::Sample bass_sample()
{
    return looped("bass", 36, 15, 0.12, 56, [](double ph, double t) {
        const double pluck = std::exp(-t * 30.0);
        double v = 0;
        for (int h = 1; h <= 16; ++h)
            v += std::sin(2 * PI * ph * h) / h * std::exp(-(h - 1) * (0.35 - 0.25 * pluck)) * (h % 2 ? 1.0 : 0.6);
        return 0.62 * v;
    });
}

mod::Sample brass()
{
    return looped("brass", 60, 60, 0.08, 54, [](double ph, double t) {
        const double open = std::min(1.0, t / 0.08);
        const double v = saw(ph, 14, 0.45 - 0.25 * open);
        return 0.55 * v * std::min(1.0, t / 0.02 + 0.1);
    });
}

// A one-shot sound of `seconds` at a rate, from f(t).
template <typename F>
mod::Sample shot(const char* name, double rate, double seconds, int volume, F f)
{
    std::vector<float> s(size_t(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = float(f(double(i) / rate));
    if (s.size() >= 2) s[0] = s[1] = 0; // the first word is the loop word
    return mod::Sample{name, mod::pcm8(s), volume, 0, 0};
}

mod::Sample bell()
{
    const double f0 = key_freq(72);
    return shot("bell", mod::RATE_C2, 1.3, 44, [f0](double t) {
        return 0.55 * std::exp(-t * 3.0) * std::sin(2 * PI * f0 * t) +
               0.25 * std::exp(-t * 6.0) * std::sin(2 * PI * f0 * 2.0 * t) +
               0.18 * std::exp(-t * 9.0) * std::sin(2 * PI * f0 * 3.01 * t) +
               0.12 * std::exp(-t * 14.0) * std::sin(2 * PI * f0 * 5.4 * t);
    });
}

mod::Sample kick()
{
    double phase = 0;
    return shot("kick", mod::RATE_C2, 0.3, 64, [phase](double t) mutable {
        phase += 2 * PI * (45.0 + 130.0 * std::exp(-t * 28.0)) / mod::RATE_C2;
        return 0.95 * std::exp(-t * 9.0) * std::sin(phase) * std::min(1.0, t * 2000.0);
    });
}

mod::Sample noisy(const char* name, double seconds, int volume, double decay, double tone_hz, double tone_amt,
                  double hp, uint32_t seed)
{
    Rng rng(seed);
    double lp = 0;
    return shot(name, mod::RATE_C3, seconds, volume, [&, rng, lp](double t) mutable {
        const double n = rng.range(-1, 1);
        lp += (1.0 - std::exp(-2 * PI * 1500.0 / mod::RATE_C3)) * (n - lp);
        const double noise = n - hp * lp; // more of the highs as hp nears 1
        return std::exp(-t * decay) * (0.8 * noise + tone_amt * std::sin(2 * PI * tone_hz * t) * std::exp(-t * 25.0));
    });
}

// ---- Writing notes ---------------------------------------------------------

class Song {
public:
    explicit Song(const char* title)
    {
        m_.title = title;
        m_.samples = {lead(),
                      pad(false),
                      pad(true),
                      bass_sample(),
                      kick(),
                      noisy("snare", 0.22, 50, 18.0, 185.0, 0.7, 0.6, 91),
                      noisy("hat", 0.06, 26, 70.0, 0, 0, 0.95, 92),
                      bell(),
                      brass(),
                      noisy("crash", 1.4, 40, 2.6, 0, 0, 0.9, 93)};
    }

    mod::Cell& at(int row, int ch)
    {
        const size_t p = size_t(row / 64);
        while (m_.patterns.size() <= p) {
            m_.patterns.emplace_back();
            m_.order.push_back(int(m_.patterns.size()) - 1);
        }
        return m_.patterns[p].cell[row % 64][ch];
    }

    void note(int row, int ch, int smp, int key, int vol = -1)
    {
        mod::Cell& c = at(row, ch);
        c.sample = smp;
        if (smp == KICK)
            c.note = 12;
        else if (smp == SNARE || smp == HAT || smp == CRASH)
            c.note = 24;
        else
            c.note = key - base_key(smp) + 12;
        if (c.note < 0 || c.note > 35) throw std::runtime_error("note out of the module's range");
        if (vol >= 0) {
            c.effect = 0xC;
            c.param = vol;
        }
    }

    void fx(int row, int ch, int effect, int param)
    {
        mod::Cell& c = at(row, ch);
        c.effect = effect;
        c.param = param;
    }

    // A melody from text: "A4/4 C5/2 r/2 ..." gives a key (or r, a rest
    // that silences the channel) and its length in rows; "=" holds on.
    // Returns the row after the last note.
    int line(int row, int ch, int smp, const std::string& text, int vol = -1)
    {
        std::istringstream in(text);
        std::string tok;
        while (in >> tok) {
            const size_t slash = tok.find('/');
            const std::string n = tok.substr(0, slash);
            const int len = std::atoi(tok.c_str() + slash + 1);
            if (n == "r")
                fx(row, ch, 0xC, 0);
            else if (n != "=")
                note(row, ch, smp, parse_key(n), vol);
            row += len;
        }
        return row;
    }

    // Pad chords, one a bar: names like "Am", "F", "C".
    void chords(int row, const std::vector<std::string>& names, int bar = 16, int vol = 40)
    {
        for (const std::string& c : names) {
            const bool minor = c.size() > 1 && c.back() == 'm';
            const int key = parse_key(c.substr(0, minor ? c.size() - 1 : c.size()) + "3");
            // Keep the pad between G3 and F#4.
            const int k = key < 55 ? key + 12 : key;
            note(row, 1, minor ? PAD_MINOR : PAD_MAJOR, k, vol);
            row += bar;
        }
    }

    // A bass line: per bar its root, pumping in eighths or held.
    void bass(int row, const std::vector<std::string>& roots, bool pump, int vol = 56)
    {
        for (const std::string& r : roots) {
            int key = parse_key(r + "2");
            if (key < 38) key += 12;                            // D2 .. C#3
            const int up = key + 12 <= 59 ? key + 12 : key + 7; // the octave, or the fifth at the top
            if (pump) {
                for (int i = 0; i < 16; i += 2) note(row + i, 0, BASS, (i % 8 == 6) ? up : key, vol);
            } else {
                note(row, 0, BASS, key, vol);
                note(row + 10, 0, BASS, up, vol - 12);
            }
            row += 16;
        }
    }

    // One bar of drums: 0 hats only, 1 the full beat, 2 the beat with a fill.
    void drums(int row, int style)
    {
        for (int i = 0; i < 16; ++i) {
            if (style == 0) {
                if (i % 4 == 2) note(row + i, 3, HAT, 0);
                continue;
            }
            if (style == 2 && i >= 12) {
                note(row + i, 3, SNARE, 0, 30 + 8 * (i - 12));
                continue;
            }
            if (i == 0 || i == 8 || i == 10)
                note(row + i, 3, KICK, 0);
            else if (i == 4 || i == 12)
                note(row + i, 3, SNARE, 0);
            else if (i % 2 == 0)
                note(row + i, 3, HAT, 0);
        }
    }

    std::vector<uint8_t> bytes() const { return mod::write(m_); }

    static int parse_key(const std::string& n)
    {
        static const int base[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
        if (n.empty() || n[0] < 'A' || n[0] > 'G') throw std::runtime_error("bad note " + n);
        int k = base[n[0] - 'A'];
        size_t i = 1;
        if (i < n.size() && n[i] == '#') {
            ++k;
            ++i;
        } else if (i < n.size() && n[i] == 'b') {
            --k;
            ++i;
        }
        const int octave = std::atoi(n.c_str() + i);
        return 12 * (octave + 1) + k;
    }

private:
    mod::Module m_;
};

constexpr int BAR = 16;
constexpr int PAT = 64;

// The last chord dying away: the three tuned channels slide down by 5 a
// row (one a tick) from `from` and are silent from `to`.
void die_away(Song& s, int from, int to)
{
    for (int ch = 0; ch < 3; ++ch) {
        for (int r = from; r < to; ++r) s.fx(r, ch, 0xA, 0x01);
        s.fx(to, ch, 0xC, 0);
    }
}

// The three tuned channels fade from their volumes to nothing: a volume
// set on every row from `from`, falling with the time left to the power 1.5,
// silent from `to`.
void fade_out(Song& s, int from, int to, const int (&volume)[3])
{
    for (int r = from; r <= to; ++r) {
        const double left = double(to - r) / double(to - from);
        for (int ch = 0; ch < 3; ++ch) s.fx(r, ch, 0xC, int(std::lround(volume[ch] * std::pow(left, 1.5))));
    }
}

} // namespace

std::vector<uint8_t> intro_mod()
{
    Song s("quillax intro");
    const std::vector<std::string> p0 = {"Am", "F", "C", "G"};
    // Pattern 0: the pad alone with bell twinkles.
    s.chords(0, p0, BAR, 28);
    s.line(0, 2, BELL, "A5/6 E6/6 C6/4  F5/6 C6/6 A5/4  G5/6 E6/6 C6/4  G5/6 D6/6 B5/4", 36);
    // Pattern 1: the bass comes in.
    s.chords(PAT, p0, BAR, 36);
    s.bass(PAT, {"A", "F", "C", "G"}, false, 48);
    s.line(PAT, 2, BELL, "A5/4 C6/4 E6/8  A5/4 C6/4 F6/8  G5/4 C6/4 E6/8  B5/4 D6/4 G6/8", 40);
    // Pattern 2: the hats and the tune.
    s.chords(2 * PAT, {"Am", "F", "C", "E"}, BAR, 36);
    s.bass(2 * PAT, {"A", "F", "C", "E"}, false, 52);
    for (int b = 0; b < 4; ++b) s.drums(2 * PAT + b * BAR, 0);
    s.line(2 * PAT, 2, LEAD, "A4/6 C5/2 E5/8  F5/6 E5/2 C5/8  E5/4 G5/4 C6/8  B5/6 G#5/2 E5/8");
    // Pattern 3: the full beat.
    s.chords(3 * PAT, p0, BAR, 36);
    s.bass(3 * PAT, {"A", "F", "C", "G"}, true, 52);
    for (int b = 0; b < 4; ++b) s.drums(3 * PAT + b * BAR, b == 3 ? 2 : 1);
    s.line(3 * PAT, 2, LEAD, "A5/4 G5/2 E5/2 A5/8  C6/6 A5/2 F5/8  G5/4 E5/4 C5/4 E5/4  D5/6 B4/2 G4/8");
    // Pattern 4: the climb.
    s.chords(4 * PAT, {"F", "G", "Em", "Am"}, BAR, 38);
    s.bass(4 * PAT, {"F", "G", "E", "A"}, true, 54);
    for (int b = 0; b < 4; ++b) s.drums(4 * PAT + b * BAR, b == 3 ? 2 : 1);
    s.line(4 * PAT, 2, LEAD, "A5/4 C6/4 F6/8  B5/4 D6/4 G6/8  E6/4 B5/4 G5/8  A5/4 C6/4 E6/4 A6/4");
    // Pattern 5: the landing on A minor at 42.24 s, while the title shows;
    // the chord is held and fades out over the next 2.2 s, to nothing at
    // 44.52 s (row 371), a row before the launcher sets the menu piece
    // going at 44.65 s after this one started.
    const int e = 5 * PAT;
    s.chords(e, {"F", "G", "Am"}, BAR, 36);
    s.bass(e, {"F", "G"}, false, 50);
    s.note(e + 2 * BAR, 0, BASS, 45, 50);
    s.drums(e, 1);
    s.drums(e + BAR, 2);
    s.note(e + 2 * BAR, 3, CRASH, 0);
    s.line(e, 2, LEAD, "F6/8 E6/8  D6/8 B5/8  A5/20");
    fade_out(s, e + 2 * BAR + 2, e + 2 * BAR + 19, {50, 36, 46});
    // Then silence to 49.68 s. The piece must not end before the launcher
    // restarts the menu piece, or its chain would start that piece first and
    // the restart cut it short. The silence leaves room for an output clock
    // up to 10 % fast.
    s.fx(6 * PAT + 29, 3, 0xD, 0);
    return s.bytes();
}

std::vector<uint8_t> menu_mod()
{
    // Played once from the closing picture on, so long enough (23 patterns,
    // 176.6 s, then a fade) that a player setting the options hears it all
    // the while: the theme (A) and its answer (B) come back between a
    // second theme on A minor (C), a third on F (D) and three breakdowns.
    Song s("quillax menu");
    const std::vector<std::string> a = {"C", "Am", "F", "G"}, b = {"F", "G", "Em", "Am"};
    const std::vector<std::string> ar = {"C", "A", "F", "G"}, br = {"F", "G", "E", "A"};
    const std::vector<std::string> c = {"Am", "Dm", "G", "C"}, cr = {"A", "D", "G", "C"};
    const std::vector<std::string> d = {"F", "C", "G", "Am"}, dr = {"F", "C", "G", "A"};
    const std::string a1 = "E5/4 G5/4 C6/4 G5/4  A5/4 C6/4 E6/8  F6/4 E6/4 C6/4 A5/4  B5/4 D6/4 G6/8";
    const std::string a2 = "G6/2 E6/2 C6/4 E6/4 G6/4  E6/2 C6/2 A5/4 C6/8  A5/4 C6/2 A5/2 F5/8  G5/4 B5/4 D6/6 B5/2";
    const std::string bm = "C6/6 A5/2 F5/8  D6/6 B5/2 G5/8  E6/4 D6/4 B5/4 G5/4  A5/12 r/4";
    const std::string c1 = "A5/4 C6/4 E6/4 C6/4  D6/4 F6/4 A6/8  G6/4 F6/4 D6/4 B5/4  C6/12 r/4";
    const std::string c2 = "E6/2 D6/2 C6/4 A5/4 E5/4  F5/4 A5/4 D6/8  B5/4 D6/4 G6/4 F6/4  E6/8 G6/8";
    const std::string d1 = "A5/6 G5/2 F5/8  E5/6 G5/2 C6/8  D6/4 B5/4 G5/4 B5/4  C6/4 B5/4 A5/8";
    const std::string d2 = "C6/4 A5/4 F5/4 A5/4  G5/4 E5/4 C5/4 E5/4  D5/4 G5/4 B5/4 D6/4  E6/16";
    int pat = 0;
    auto section = [&](const std::vector<std::string>& ch, const std::vector<std::string>& roots,
                       const std::string& tune, int smp) {
        const int r = pat++ * PAT;
        s.chords(r, ch, BAR, 34);
        s.bass(r, roots, true, 52);
        for (int k = 0; k < 4; ++k) s.drums(r + k * BAR, k == 3 ? 2 : 1);
        if (!tune.empty()) s.line(r, 2, smp, tune);
    };
    // Pad and bells over hats, the bass held: arpeggios of the chords.
    auto breakdown = [&](const std::vector<std::string>& ch, const std::vector<std::string>& roots,
                         const std::string& bells) {
        const int r = pat++ * PAT;
        s.chords(r, ch, BAR, 40);
        s.bass(r, roots, false, 46);
        for (int k = 0; k < 4; ++k) s.drums(r + k * BAR, 0);
        s.line(r, 2, BELL, bells, 40);
    };
    const std::string arp1 = "D5/2 F5/2 A5/2 D6/2 A5/2 F5/2 D5/2 F5/2  G5/2 B5/2 D6/2 G6/2 D6/2 B5/2 G5/2 B5/2  "
                             "E5/2 G5/2 C6/2 E6/2 C6/2 G5/2 E5/2 G5/2  A5/2 C6/2 E6/2 A6/2 E6/2 C6/2 A5/2 C6/2";
    const std::string arp2 = "F5/2 A5/2 C6/2 F6/2 C6/2 A5/2 F5/2 A5/2  E5/2 G5/2 C6/2 E6/2 C6/2 G5/2 E5/2 G5/2  "
                             "D5/2 F5/2 A5/2 D6/2 A5/2 F5/2 D5/2 F5/2  G5/2 B5/2 D6/2 G6/2 F6/2 D6/2 B5/2 G5/2";
    const std::string arp3 = "A5/4 E6/4 C6/4 E6/4  F5/4 C6/4 A5/4 C6/4  C6/4 G6/4 E6/4 G6/4  B5/4 D6/4 G5/4 D6/4";

    section(a, ar, "", LEAD);
    s.line(0, 2, BELL, "C6/2 E6/2 G6/4 E6/8  A5/2 C6/2 E6/4 C6/8  F5/2 A5/2 C6/4 A5/8  G5/2 B5/2 D6/4 B5/8", 30);
    section(a, ar, a1, LEAD);
    section(a, ar, a2, LEAD);
    section(b, br, bm, LEAD);
    section(a, ar, a1, BELL);
    breakdown({"Dm", "G", "C", "Am"}, {"D", "G", "C", "A"}, arp1);
    section(b, br, bm, LEAD);
    section(a, ar, a2, LEAD);
    section(c, cr, c1, LEAD);
    section(c, cr, c2, LEAD);
    section(c, cr, c1, BELL);
    breakdown({"F", "C", "Dm", "G"}, {"F", "C", "D", "G"}, arp2);
    section(d, dr, d1, LEAD);
    section(d, dr, d2, LEAD);
    section(a, ar, a1, LEAD);
    section(b, br, bm, BELL);
    breakdown(a, ar, arp3);
    section(c, cr, c2, LEAD);
    section(d, dr, d1, BELL);
    section(a, ar, a2, LEAD);
    section(b, br, bm, LEAD);
    section(a, ar, a1, LEAD);
    // The last pattern: the ending on C.
    const int e = pat * PAT;
    s.chords(e, {"F", "G", "C"}, BAR, 36);
    s.bass(e, {"F", "G"}, true, 52);
    s.note(e + 2 * BAR, 0, BASS, 48, 52);
    s.drums(e, 1);
    s.drums(e + BAR, 2);
    s.note(e + 2 * BAR, 3, CRASH, 0);
    s.line(e, 2, LEAD, "C6/16 D6/16 E6/32");
    for (int ch = 0; ch < 3; ++ch) // a slow fade over the last two bars
        for (int r = e + 2 * BAR + 1; r < e + PAT; ++r) s.fx(r, ch, 0xE, 0xB1);
    return s.bytes();
}

std::vector<uint8_t> fanfare_mod()
{
    // Played while the menu fades out before a game (2.7 s) and the blank
    // pause after it (2 s): the held chord has died away at 4.3 s. The
    // launcher lets this piece repeat, so it goes on in silence to 5.4 s:
    // it never starts again before the sound is shut down.
    Song s("quillax fanfare");
    s.line(0, 0, BRASS, "G4/2 G4/2 G4/2 C5/6 E5/2 D5/2 E5/2 G5/18");
    s.line(0, 1, BRASS, "E4/2 E4/2 E4/2 G4/6 C5/2 B4/2 C5/2 E5/18");
    s.line(0, 2, BASS, "C3/6 G2/6 E2/6 C3/18", 56);
    for (int r = 0; r < 6; ++r) s.note(r, 3, SNARE, 0, 24 + 6 * r);
    s.note(6, 3, KICK, 0);
    s.note(12, 3, SNARE, 0);
    s.note(14, 3, SNARE, 0);
    s.note(16, 3, SNARE, 0);
    s.note(18, 3, CRASH, 0);
    // Vibrato on the held note, kept going while it dies away (6xy).
    for (int r = 22; r < 24; ++r) s.fx(r, 0, 0x4, 0x34);
    die_away(s, 24, 35);
    for (int r = 24; r < 35; ++r) s.fx(r, 0, 0x6, 0x01);
    s.fx(44, 3, 0xD, 0x00); // the piece ends after row 44: 5.4 s
    return s.bytes();
}

} // namespace qgen
