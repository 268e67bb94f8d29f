// The settings files: one line "%d %d %d" (sound off, music off, timed-event
// setting), read by both programs and written by the launcher.
#pragma once

#include <cstdint>

// Reads the first line of filename; a missing file ends the program with
// "File %s not found\n" and exit code 1 (in text mode). Values missing from
// the line are 0, 0 and 1.
void loadsettings(const char* filename, int16_t& soundon, int16_t& musicon, int16_t& timeset);
// Writes the three values; a failure ends the program with
// "Error in write to %s\n" and exit code 1. The old file is replaced only
// once the new one is completely written.
void savesettings(const char* filename, int16_t soundon, int16_t musicon, int16_t timeset);

// Called after the message of a settings failure and before the program
// ends: the program takes down what it installed (keyboard driver, sound
// output). Null when there is nothing to take down.
extern void (*settings_cleanup)();
