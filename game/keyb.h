// The game's own keyboard driver: interrupt 9 service, key states, press
// flags and a ring of typed characters.
#pragma once
#include <cstdint>

#include "platform/dos/dos.h"
#include "platform/dos/keycodes.h"

namespace qlx {
constexpr int NUM_KEYS = KEY_CODES; // key codes 0..134 (platform/dos/keycodes.h)
extern volatile uint8_t KeyStatus[NUM_KEYS];
extern volatile uint8_t WasPressed[NUM_KEYS];
extern volatile uint8_t KeyBuffer[32];
extern volatile int16_t KeyHeadIdx;
extern volatile int16_t KeyTailIdx;
extern volatile int16_t KeyCount;
extern volatile uint8_t KeyBdFlags;     // bit 0: the driver is installed
extern dos::InterruptHandler BIOSKeyBd; // the service the driver replaced
struct DIRECTION {
    int16_t KeyLeft, KeyRight, KeyUp, KeyDown, KeyButton1, KeyButton2;
    int16_t Speed;
    int16_t Left, Right, Up, Down;
    int16_t Button1, Button2;
};
void SetGameKeys();
void UnSetGameKeys();
int16_t IsKeyReallyPressed(int16_t ScanCode);
int16_t IsKeyPressed(int16_t ScanCode);
int16_t HasKeyBeenTapped(int16_t ScanCode);
int16_t ReadNextChar();
void GetDirection(DIRECTION* DirPtr);
void KeyBdHandler();
} // namespace qlx
