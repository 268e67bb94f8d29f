// MOD music: the loader and its error message.
#include "tests/fuzz/fuzz_support.h"

#include <cstring>

#include "platform/sound/sound.h"

// Aborts when LoadMod rejects the input without leaving a terminated message in errstring.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enter_work_dir();
    fuzz::write_file("f.mus", data, size);
    char errstring[90];
    // No zero byte beforehand, so one found later came from LoadMod.
    std::memset(errstring, 'x', sizeof errstring);
    modpiece* piece = LoadMod("f.mus", errstring);
    if (!piece && !std::memchr(errstring, 0, sizeof errstring)) std::abort();
    sound::shutdown();
    return 0;
}
