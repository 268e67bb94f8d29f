// Reading and writing the one-line settings files.
#include "settings/settings.h"

// First, so that its RAND_MAX is declared before the C library's macro.
#include "platform/dos/dos.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/gfx/gfx.h"

void (*settings_cleanup)() = nullptr;

namespace {

[[noreturn]] void settings_fatal(const char* format, const char* filename)
{
    videomodeset(TEXT_MODE);
    dos::printf(format, filename);
    if (settings_cleanup != nullptr) settings_cleanup();
    dos::exit(1);
}

int16_t to16(long v)
{
    if (v > INT16_MAX) return INT16_MAX;
    if (v < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(v);
}

// A file or folder marked read-only (no write permission for anyone) is not
// written, whoever runs the program.
bool marked_readonly(const std::filesystem::path& p)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status st = fs::status(p, ec);
    if (ec || !fs::exists(st)) return false;
    auto w = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (st.permissions() & w) == fs::perms::none;
}

} // namespace

void loadsettings(const char* filename, int16_t& soundon, int16_t& musicon, int16_t& timeset)
{
    FILE* f = std::fopen(filename, "r");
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
    namespace fs = std::filesystem;
    const fs::path target(filename);
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    if (marked_readonly(target) || marked_readonly(folder)) settings_fatal("Error in write to %s\n", filename);
    // An existing file that this user may not write is not replaced either.
    if (FILE* probe = std::fopen(filename, "r")) {
        std::fclose(probe);
        FILE* update = std::fopen(filename, "r+");
        if (update == nullptr) settings_fatal("Error in write to %s\n", filename);
        std::fclose(update);
    }

    // The new contents go to a file beside the old one, which is replaced
    // only once they are completely written.
    const std::string temp = std::string(filename) + ".new";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) settings_fatal("Error in write to %s\n", filename);
    char line[80];
    int len = std::snprintf(line, sizeof line, "%d %d %d\r\n", soundon, musicon, timeset);
    bool ok = std::fwrite(line, 1, static_cast<size_t>(len), f) == static_cast<size_t>(len);
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), filename) != 0) {
        std::remove(temp.c_str());
        settings_fatal("Error in write to %s\n", filename);
    }
}
