// WAV effects: the loader and its conversion to the output format.
#include "tests/fuzz/fuzz_support.h"

#include "platform/sound/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enter_work_dir();
    fuzz::write_file("f.dat", data, size);
    uint32_t length = 0;
    uint8_t* wave = LoadWave("f.dat", &length);
    if (wave) PlaySound(wave, length, v_plain);
    sound::shutdown();
    return 0;
}
