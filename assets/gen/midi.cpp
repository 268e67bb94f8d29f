// "Canon in D minor": three voices in canon at the unison over a ground
// bass of eight chords, each voice entering one ground later than the last
// and leaving in the same order; the last one fades back into the ground,
// which plays on legato into the repeat, so the seam is the ground alone on
// both sides.
#include <algorithm>
#include <cmath>
#include <string>

#include "assets/gen/music.h"

namespace qgen {

namespace {

constexpr int PPQ = 480;
constexpr int BEAT = PPQ;
constexpr int GROUND = 16 * BEAT; // eight chords of two beats
constexpr int CYCLES = 9;
// Channel volumes (CC 7). The synthesizer's gain goes with the square of
// the value: these keep the tune at about -23.5 LUFS with its peaks near
// -12 dBFS at the game's volume 20, under the effects with room to spare.
constexpr int VOICE_VOLUME = 101, CELLO_VOLUME = 107, HARP_VOLUME = 74;
// The last phrase of the last voice dies away in steps of expression
// (CC 11), an eighth of a beat apart, to nothing at the tune's end.
constexpr int FADE_STEP = BEAT / 8;

struct Ev {
    // Absolute time; chunk() turns it into the distance from the previous event.
    int tick;
    int order; // note-offs before note-ons at the same tick
    std::vector<uint8_t> bytes;
};

struct Track {
    std::vector<Ev> ev;
    // The release has order 0 and the strike order 1, so a key repeated without a gap is released
    // before it sounds again; the other way round the new note would be cut off. ch must fit in
    // four bits.
    void note(int ch, int key, int vel, int start, int len)
    {
        ev.push_back({start, 1, {uint8_t(0x90 | ch), uint8_t(key), uint8_t(vel)}});
        ev.push_back({start + len, 0, {uint8_t(0x80 | ch), uint8_t(key), 0}});
    }
    // With order 0 and the stable sort in chunk(), set-up messages keep the order they were added
    // in and come before a note struck at the same tick.
    void raw(int tick, std::vector<uint8_t> b) { ev.push_back({tick, 0, std::move(b)}); }
};

// Writes v in groups of seven bits, highest first, with the top bit set on all bytes but the last:
// 960 splits into 7 and 0x40 and gives 0x87 0x40. Five bytes hold any 32-bit value.
void var_len(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t buf[5];
    int n = 0;
    buf[n++] = uint8_t(v & 0x7F);
    while ((v >>= 7) != 0) buf[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n > 0) out.push_back(buf[--n]);
}

std::vector<uint8_t> chunk(const Track& t, int end_tick)
{
    std::vector<Ev> ev = t.ev;
    std::stable_sort(ev.begin(), ev.end(),
                     [](const Ev& a, const Ev& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    std::vector<uint8_t> body;
    int now = 0;
    for (const Ev& e : ev) {
        var_len(body, uint32_t(e.tick - now));
        now = e.tick;
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    // Pads with silence so that the tracks end together. If the last event lies past end_tick the
    // delay is 0; a negative difference would become a huge unsigned one.
    var_len(body, uint32_t(std::max(0, end_tick - now)));
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> out = {'M', 'T', 'r', 'k'};
    const uint32_t n = uint32_t(body.size());
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(n >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The length is a single byte here, which is a valid variable-length number only up to 127
// characters.
void meta_text(Track& t, uint8_t type, const std::string& s)
{
    std::vector<uint8_t> b = {0xFF, type, uint8_t(s.size())};
    b.insert(b.end(), s.begin(), s.end());
    t.raw(0, b);
}

struct Note {
    int key;
    float beats;
};

// The six phrases of the canon, each one ground long, each fitting the
// chords Dm Am Bb F Gm Dm Gm A.
std::vector<std::vector<Note>> phrases()
{
    // Each phrase must add up to 16 beats, as in 8 x 2 or 32 x 0.5, because canon_midi() starts
    // each one at a fixed ground; a longer one would overlap the next.
    std::vector<std::vector<Note>> p(6);
    for (int k : {77, 76, 74, 72, 70, 69, 70, 73}) p[0].push_back({k, 2});
    for (int k : {74, 77, 72, 76, 70, 74, 69, 72, 67, 70, 65, 69, 67, 70, 69, 73}) p[1].push_back({k, 1});
    for (int k : {74, 77, 81, 77, 76, 81, 84, 81, 74, 77, 82, 77, 72, 77, 81, 77,
                  74, 79, 82, 79, 74, 77, 81, 77, 70, 74, 79, 74, 73, 76, 81, 76})
        p[2].push_back({k, 0.5f});
    for (int k : {81, 79, 77, 76, 76, 74, 72, 71, 77, 76, 74, 72, 84, 82, 81, 79,
                  86, 84, 82, 81, 81, 79, 77, 76, 74, 72, 70, 69, 76, 74, 73, 76})
        p[3].push_back({k, 0.5f});
    const int sets[8][4] = {{69, 74, 77, 81}, {69, 72, 76, 81}, {70, 74, 77, 82}, {69, 72, 77, 81},
                            {67, 70, 74, 79}, {69, 74, 77, 81}, {70, 74, 79, 82}, {69, 73, 76, 81}};
    // Each chord runs up and down in eight quarter-beat notes, two beats in all: the first gives
    // 69 74 77 81 77 74 69 74.
    for (const auto& s : sets)
        for (int i : {0, 1, 2, 3, 2, 1, 0, 1}) p[4].push_back({s[i], 0.25f});
    for (int k : {81, 77, 76, 72, 74, 77, 81, 84, 82, 79, 77, 74, 74, 70}) p[5].push_back({k, 1});
    p[5].push_back({69, 2});
    return p;
}

} // namespace

std::vector<uint8_t> canon_midi()
{
    const int end = CYCLES * GROUND;
    Track conductor;
    meta_text(conductor, 0x03, "Canon in D minor");
    conductor.raw(0, {0xFF, 0x51, 0x03, 0x0B, 0x71, 0xB0}); // 750000 us per beat: 80 per minute
    conductor.raw(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});      // 4/4

    // Voices: violin, oboe and flute in unison, panned apart.
    const int programs[3] = {40, 68, 73};
    const int pans[3] = {36, 92, 64};
    const auto ph = phrases();
    std::vector<Track> voices(3);
    for (int v = 0; v < 3; ++v) {
        Track& t = voices[size_t(v)];
        t.raw(0, {uint8_t(0xC0 | v), uint8_t(programs[v])});
        t.raw(0, {uint8_t(0xB0 | v), 7, VOICE_VOLUME});
        t.raw(0, {uint8_t(0xB0 | v), 11, 127}); // full expression again at the repeat
        t.raw(0, {uint8_t(0xB0 | v), 10, uint8_t(pans[v])});
        t.raw(0, {uint8_t(0xB0 | v), 91, 48});
        for (int k = 0; k < 6; ++k) {
            int tick = (k + 1 + v) * GROUND;
            for (const Note& n : ph[size_t(k)]) {
                const int len = int(n.beats * float(BEAT));
                const bool downbeat = (tick % (4 * BEAT)) == 0;
                const int vel = (downbeat ? 92 : 78) - (n.beats < 0.5f ? 8 : 0);
                t.note(v, n.key, vel, tick, len - std::min(24, len / 8)); // a little air between notes
                tick += len;
            }
        }
    }
    const int fade_from = end - GROUND, fade_to = end - FADE_STEP;
    for (int tick = fade_from; tick <= fade_to; tick += FADE_STEP) {
        const double left = double(fade_to - tick) / double(fade_to - fade_from);
        voices[2].raw(tick, {0xB2, 11, uint8_t(std::lround(127.0 * left))});
    }
    // The ground: cello, with a harpsichord playing the chords.
    const int bass[8] = {50, 45, 46, 41, 43, 38, 43, 45};
    const int chords[8][3] = {{62, 65, 69}, {60, 64, 69}, {62, 65, 70}, {60, 65, 69},
                              {62, 67, 70}, {62, 65, 69}, {62, 67, 70}, {61, 64, 69}};
    Track cello, harp;
    cello.raw(0, {0xC3, 42});
    cello.raw(0, {0xB3, 7, CELLO_VOLUME});
    cello.raw(0, {0xB3, 91, 40});
    harp.raw(0, {0xC4, 6});
    harp.raw(0, {0xB4, 7, HARP_VOLUME});
    harp.raw(0, {0xB4, 10, 52});
    for (int c = 0; c < CYCLES; ++c)
        for (int i = 0; i < 8; ++i) {
            const int tick = c * GROUND + i * 2 * BEAT;
            // Legato: each note lasts until the next one of its voice, so
            // the ground has no gap at a change of chord, nor at the seam.
            cello.note(3, bass[i], i % 2 == 0 ? 88 : 80, tick, 2 * BEAT);
            for (int k = 0; k < 3; ++k) {
                harp.note(4, chords[i][k], 60, tick + k * 20, BEAT);
                const int stop = std::min(tick + 2 * BEAT + k * 20, end);
                harp.note(4, chords[i][k], 50, tick + BEAT + k * 20, stop - (tick + BEAT + k * 20));
            }
        }

    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 6, uint8_t(PPQ >> 8), uint8_t(PPQ & 0xFF)};
    for (const Track* t : {&conductor, &voices[0], &voices[1], &voices[2], &cello, &harp}) {
        const auto c = chunk(*t, end);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

void make_music(const Output& out)
{
    out.file("m1.mus", canon_midi());
    out.file("qlxmus.mus", intro_mod());
    out.file("qlxmus2.mus", menu_mod());
    out.file("qlxmus3.mus", fanfare_mod());
}

} // namespace qgen
