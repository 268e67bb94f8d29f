// Standard MIDI File reading: every track merged into one list of timed
// events, with the times worked out from the file's tempo changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sound::detail {

struct MidiEvent {
    double time;    // seconds from the start at the tune's own tempo
    uint8_t status; // channel message status byte, or F0h for a system exclusive
    uint8_t data1;
    uint8_t data2;
    uint32_t sysex_at; // F0h: where its bytes are in MidiTune::sysex
    uint32_t sysex_len;
};

struct MidiTune {
    std::vector<MidiEvent> events; // in time order
    std::vector<uint8_t> sysex;    // system exclusive bytes, without F0h and F7h
    double length = 0;             // seconds to the last track's end
};

// Reads a type 0 or type 1 file. False with a short reason in why for
// anything else, including a file cut short.
bool parse_smf(const uint8_t* data, size_t size, MidiTune& tune, std::string& why);

} // namespace sound::detail
