// Ending on a termination signal. SIGTERM (a shutdown, or the driving
// script passing on its own), SIGHUP (the terminal hung up) and SIGINT
// (Ctrl+C) ask the running program to end, and it ends as it does when its
// window is closed: at its next poll or wait, by plat::ProgramExit, so that
// whatever it runs is torn down (sound, keyboard driver, terminal), with
// exit code 128 + the signal's number. Nothing is cut short on the way: a
// file being replaced is finished first (the file routines poll nothing),
// and a wait for another program's lock on a file gives up.
#pragma once

namespace plat {

// The handlers, for the run of a program (run_program). A signal that the
// program was started with ignored (nohup) stays ignored, and one that has
// a handler already keeps it.
void catch_end_signals();
// From now on the program is ending by itself: a signal no longer ends it
// at a poll (its teardown runs whole), though end_signal still tells.
void program_ending();
// The old handlers back; no signal caught.
void release_end_signals();

// The signal that asked the program to end since catch_end_signals; 0 for
// none.
int end_signal();
// A signal has asked the program to end and it is not ending already: its
// next poll or wait ends it, and a sleep should not begin.
bool end_asked();
// Ends the program (throws ProgramExit{128 + signal}) when end_asked:
// called at every poll and wait.
void end_if_asked();
// A descriptor that becomes readable when such a signal comes, for a
// backend's sleep to watch; -1 while no handler is installed or the program
// is ending already (its teardown's waits then sleep as usual).
int end_signal_fd();

} // namespace plat
