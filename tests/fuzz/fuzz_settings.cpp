// The settings file reader.
#include "tests/fuzz/fuzz_support.h"

#include "settings/settings.h"

// An input passes whether loadsettings returns or exits, since run catches ProgramExit; the values
// read go unchecked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enter_work_dir();
    fuzz::write_file("quillax2.cfg", data, size);
    fuzz::run([] {
        int16_t s = 0, m = 0, t = 0;
        loadsettings("quillax2.cfg", s, m, t);
    });
    return 0;
}
