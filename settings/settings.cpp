// Reading and writing the one-line settings files.
#include "settings/settings.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/dos/files.h"
#include "platform/gfx/gfx.h"
#include "platform/program_variables.h"
#include "platform/runtime.h"

QLX_VAR(void (*)(), settings_cleanup, nullptr);

namespace {

[[noreturn]] void settings_fatal(const char* format, const char* filename)
{
    videomodeset(TEXT_MODE);
    dos::printf(format, filename);
    if (settings_cleanup != nullptr) settings_cleanup();
    plat::keep_text_screen();
    dos::exit(1);
}

int16_t to16(long v)
{
    if (v > INT16_MAX) return INT16_MAX;
    if (v < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(v);
}

} // namespace

void loadsettings(const char* filename, int16_t& soundon, int16_t& musicon, int16_t& timeset)
{
    std::FILE* f = dos::open_read(filename);
    if (f == nullptr) settings_fatal("File %s not found\n", filename);
    char line[80] = {};
    long values[3] = {0, 0, 1};
    if (std::fgets(line, sizeof line, f) != nullptr) {
        // "%d %d %d": each number after any white space, with its sign;
        // whatever follows the third (or the first that is no number) is ignored.
        const char* p = line;
        for (long& v : values) {
            char* end = nullptr;
            long n = std::strtol(p, &end, 10);
            if (end == p) break;
            v = n;
            p = end;
        }
    }
    std::fclose(f);
    soundon = to16(values[0]);
    musicon = to16(values[1]);
    timeset = to16(values[2]);
}

void savesettings(const char* filename, int16_t soundon, int16_t musicon, int16_t timeset)
{
    // The old file is replaced only once the new line is written whole; a
    // file or folder that may not be written is an error.
    char line[80];
    const int len = std::snprintf(line, sizeof line, "%d %d %d\r\n", soundon, musicon, timeset);
    if (!dos::replace_file(filename, line, static_cast<size_t>(len)))
        settings_fatal("Error in write to %s\n", filename);
}
