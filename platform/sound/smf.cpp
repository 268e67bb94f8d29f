/*
 * Turns the bytes of a MIDI file into a playable event list in two stages. Each track is first
 * read on its own into raw events stamped in ticks, all gathered in one vector, while system
 * exclusive bytes go straight into the tune's buffer. After a sort by tick, a single walk applies
 * tempo changes as it meets them and writes out times in seconds. The sort must come first, since
 * a tempo set in one track also governs the notes of the others. A failed read leaves a reason in
 * why and no events in the tune.
 */
#include "platform/sound/smf.h"

#include <algorithm>
#include <cstring>

namespace sound::detail {

namespace {

// The first byte is widened before its shift, because a value of 80h or more moved up by 24 bits
// does not fit a signed int.
uint32_t be32(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// An event as read from its track, before the times are known.
struct RawEvent {
    uint64_t tick;
    uint64_t order; // track and position, to keep file order for equal ticks
    uint8_t status; // channel status, F0h sysex, FFh tempo, 2Fh end of track
    uint8_t data1, data2;
    uint32_t value; // tempo in microseconds per quarter; sysex offset
    uint32_t len;   // sysex length
};

// Cursor over one track's bytes. at_ never passes n_, so the subtraction in skip cannot wrap, and
// a huge len is refused without being added to anything.
class TrackReader {
public:
    TrackReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool at_end() const { return at_ >= n_; }
    bool byte(uint8_t& b)
    {
        if (at_ >= n_) return false;
        b = p_[at_++];
        return true;
    }
    // Seven bits per byte, highest first, with the top bit set on all but the last: 81h 48h gives
    // 1 * 128 + 72 = 200.
    bool varlen(uint32_t& v)
    {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!byte(b)) return false;
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false; // longer than four bytes
    }
    bool skip(uint32_t len, const uint8_t*& start)
    {
        if (len > n_ - at_) return false;
        start = p_ + at_;
        at_ += len;
        return true;
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
};

// Program change (C0h) and channel pressure (D0h) carry one data byte. Meant for channel statuses
// only; read_track deals with F0h and above before it asks.
int data_bytes(uint8_t status)
{
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 1;
    default: return 2;
    }
}

bool read_track(const uint8_t* p, size_t n, uint32_t track, std::vector<RawEvent>& out, std::vector<uint8_t>& sysex,
                std::string& why)
{
    TrackReader r(p, n);
    uint64_t tick = 0;
    // The last channel status, reused by events that leave theirs out; 0 means none is in force.
    uint8_t running = 0;
    uint32_t count = 0;
    auto push = [&](RawEvent e) {
        e.tick = tick;
        // The track number fills the upper 32 bits, so on equal ticks everything from track 0
        // sorts before track 1.
        e.order = (static_cast<uint64_t>(track) << 32) | count++;
        out.push_back(e);
    };
    while (!r.at_end()) {
        uint32_t delta;
        uint8_t b;
        if (!r.varlen(delta) || !r.byte(b)) {
            why = "MIDI track cut short";
            return false;
        }
        tick += delta;
        if (b == 0xFF) {
            uint8_t type;
            uint32_t len;
            const uint8_t* body;
            if (!r.byte(type) || !r.varlen(len) || !r.skip(len, body)) {
                why = "MIDI meta event cut short";
                return false;
            }
            // The body is a 24-bit number: 07h A1h 20h gives 500000 us per quarter. Other meta
            // events add nothing to the list, but their delta has already moved tick on.
            if (type == 0x51 && len == 3)
                push({0, 0, 0xFF, 0, 0, (static_cast<uint32_t>(body[0]) << 16) | (body[1] << 8) | body[2], 0});
            else if (type == 0x2F) {
                push({0, 0, 0x2F, 0, 0, 0, 0});
                return true;
            }
            continue;
        }
        if (b == 0xF0 || b == 0xF7) {
            uint32_t len;
            const uint8_t* body;
            if (!r.varlen(len) || !r.skip(len, body)) {
                why = "MIDI system exclusive cut short";
                return false;
            }
            if (b == 0xF0 && len > 0) {
                // A closing F7h is dropped; a body of F7h alone still gives an event, with length
                // 0.
                uint32_t keep = body[len - 1] == 0xF7 ? len - 1 : len;
                // The offset is taken before the bytes are appended. It stays valid when the
                // vector grows, which a pointer would not.
                push({0, 0, 0xF0, 0, 0, static_cast<uint32_t>(sysex.size()), keep});
                sysex.insert(sysex.end(), body, body + keep);
            }
            running = 0;
            continue;
        }
        uint8_t status = b;
        uint8_t d1 = 0, d2 = 0;
        if (b < 0x80) {
            if (!running) {
                why = "MIDI data without a status byte";
                return false;
            }
            status = running;
            d1 = b;
        } else if (b >= 0xF0) {
            why = "MIDI track holds a system message";
            return false;
        } else {
            running = status;
            if (!r.byte(d1)) {
                why = "MIDI event cut short";
                return false;
            }
        }
        if (data_bytes(status) == 2 && !r.byte(d2)) {
            why = "MIDI event cut short";
            return false;
        }
        // For messages with one data byte d2 is still 0, so one test serves both kinds.
        if ((d1 | d2) & 0x80) {
            why = "MIDI data byte out of range";
            return false;
        }
        push({0, 0, status, d1, d2, 0, 0});
    }
    // A track without its end marker ends where its chunk ends.
    push({0, 0, 0x2F, 0, 0, 0, 0});
    return true;
}

} // namespace

bool parse_smf(const uint8_t* data, size_t size, MidiTune& tune, std::string& why)
{
    tune = MidiTune{};
    if (!data || size < 14 || std::memcmp(data, "MThd", 4) != 0) {
        why = "not a MIDI file";
        return false;
    }
    const uint32_t hlen = be32(data + 4);
    if (hlen < 6 || hlen > size - 8) {
        why = "MIDI header cut short";
        return false;
    }
    const unsigned format = be16(data + 8);
    const unsigned ntracks = be16(data + 10);
    const uint16_t division = be16(data + 12);
    if (format > 1) {
        why = "MIDI file type 2 is not played";
        return false;
    }
    if (ntracks == 0 || (format == 0 && ntracks != 1)) {
        why = "MIDI file with a wrong track count";
        return false;
    }
    // Ticks per quarter note, or SMPTE frames and ticks per frame.
    double seconds_per_tick_fixed = 0;
    unsigned ticks_per_quarter = 0;
    if (division & 0x8000) {
        // The high byte holds the frame rate negated: a division of E728h means 25 frames of 40
        // ticks, so 0.001 s per tick.
        const int fps = -static_cast<int8_t>(division >> 8);
        const int per_frame = division & 0xFF;
        if (fps <= 0 || per_frame == 0) {
            why = "MIDI file with a bad time division";
            return false;
        }
        seconds_per_tick_fixed = 1.0 / ((fps == 29 ? 29.97 : fps) * per_frame);
    } else {
        ticks_per_quarter = division;
        if (ticks_per_quarter == 0) {
            why = "MIDI file with a bad time division";
            return false;
        }
    }

    std::vector<RawEvent> raw;
    // Goes by the stated header length, which may exceed the six bytes used here.
    size_t at = 8 + hlen;
    unsigned found = 0;
    while (found < ntracks) {
        if (size - at < 8) {
            why = "MIDI file cut short";
            return false;
        }
        const uint32_t len = be32(data + at + 4);
        if (len > size - at - 8) {
            why = "MIDI track cut short";
            return false;
        }
        if (std::memcmp(data + at, "MTrk", 4) == 0) {
            if (!read_track(data + at + 8, len, found, raw, tune.sysex, why)) return false;
            ++found;
        }
        // Chunks of other kinds are stepped over without counting towards ntracks.
        at += 8 + len;
    }

    std::stable_sort(raw.begin(), raw.end(), [](const RawEvent& a, const RawEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });

    // Walk the merged list once, turning ticks into seconds.
    double seconds = 0;
    uint64_t last_tick = 0;
    // Until a tempo event arrives a quarter lasts 0.5 s; with 480 ticks per quarter that is about
    // 1.04 ms per tick.
    double per_tick = ticks_per_quarter ? 0.5 / ticks_per_quarter : seconds_per_tick_fixed;
    for (const RawEvent& e : raw) {
        seconds += static_cast<double>(e.tick - last_tick) * per_tick;
        last_tick = e.tick;
        if (e.status == 0xFF) {
            // The time up to this event was added at the old tempo, so the new one affects later
            // ticks only. A tempo of 0 is ignored, as is any tempo under an SMPTE division.
            if (ticks_per_quarter && e.value > 0) per_tick = e.value / 1e6 / ticks_per_quarter;
        } else if (e.status == 0x2F) {
            tune.length = std::max(tune.length, seconds);
        } else {
            tune.events.push_back({seconds, e.status, e.data1, e.data2, e.value, e.len});
        }
    }
    return true;
}

} // namespace sound::detail
