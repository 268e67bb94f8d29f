// DOS runtime stand-in: console, clocks, waits, random numbers, exit, and the
// PC keyboard hardware (interrupt 9, ports 60h/61h/20h, BIOS type-ahead
// buffer). Names follow the DOS runtime; they live in namespace dos so that
// they do not collide with the C library's.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <ctime>

namespace dos {

// ---- Console ------------------------------------------------------------
// Keys come from the window while a graphics mode is set, from the terminal
// (raw, no echo) in text mode, from standard input when that is no terminal.
// While a keyboard interrupt service other than the BIOS one is installed,
// the console receives no keys (as on DOS).
int kbhit();             // 1 when a key is waiting
int getch();             // waits for a key; extended keys give 0 then the scan code;
                         // at end of input returns 27 (Esc) instead of hanging
int puts(const char* s); // text and a line end to standard output
int printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int vprintf(const char* fmt, va_list ap);
int putchar(int c);
// Console output in the current text colours; "\r\n" for a line end.
int cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void clrscr();
void textcolor(int colour);      // 0..15, the 16 standard console colours
void textbackground(int colour); // 0..7
// The text attributes back to the terminal's defaults (used at program end).
void normvideo();

// ---- Time -----------------------------------------------------------------
void delay(unsigned ms); // waits; what has been drawn is presented
long time(long* t);      // calendar time in whole seconds
struct timeb {
    long time;              // seconds
    unsigned short millitm; // 0..999
    short timezone;
    short dstflag;
};
void ftime(timeb* tp);
// Our own, not a DOS call: the calling loop has nothing to do before ms
// milliseconds after the time in *from unless a key comes (ms < 0: nothing
// at all until a key), so its next poll may sleep until then. A loop that
// polls the clock without pause says so where it goes round again.
void idle_until(const timeb* from, int ms);

// ---- Random numbers: the C standard's portable generator, 0..32767 -------
// (RAND_MAX itself is the C library's macro, so the DOS value has its own name.)
constexpr int DOS_RAND_MAX = 32767;
int rand();
void srand(unsigned seed);

int toupper(int c);

// ---- Ending -----------------------------------------------------------------
// Ends the running program with the exit code (see platform/runtime.h).
[[noreturn]] void exit(int code);

// ---- PC hardware ----------------------------------------------------------------
using InterruptHandler = void (*)();
InterruptHandler getvect(int vector);
void setvect(int vector, InterruptHandler handler);
uint8_t inportb(int port);
void outportb(int port, uint8_t value);
// The BIOS type-ahead buffer emptied (head := tail at 0040:001A/001C).
void flush_typeahead();
// Gives pending keyboard events to the installed interrupt 9 service, as the
// hardware would between two instructions: a key query. The game's polling
// queries call this; every wait and clock read takes events as well.
void service_interrupts();

// ---- Between program runs ------------------------------------------------------
// Console colours, pending keys, the random seed, interrupt vectors and the
// keyboard hardware back to their state at program start.
void reset_runtime();

} // namespace dos
