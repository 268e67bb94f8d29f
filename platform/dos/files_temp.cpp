// The new files a replace writes beside the file it replaces.
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "platform/dos/files_detail.h"

namespace dos::files_detail {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t SUFFIX = 6; // name.XXXXXX, as mkstemp makes them
constexpr int MAX_TRIES = 100;

std::string random_suffix()
{
    unsigned char bytes[SUFFIX];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy yet (early boot): the time and the process will do,
        // the names are made exclusively anyway.
        timespec t{};
        ::clock_gettime(CLOCK_REALTIME, &t);
        static uint64_t counter = 0;
        uint64_t v =
            static_cast<uint64_t>(t.tv_nsec) ^ (static_cast<uint64_t>(::getpid()) << 20) ^ (++counter * 2654435761U);
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(v);
            v = v >> 8 | v << 56;
        }
    }
    std::string s;
    for (unsigned char b : bytes) s += ALPHABET[b % (sizeof ALPHABET - 1)];
    return s;
}

} // namespace

bool make_temp(const Place& place, TempFile& temp)
{
    for (int tries = 0; tries < MAX_TRIES; ++tries) {
        std::string name = place.name + "." + random_suffix();
        Fd fd(::openat(place.folder.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd) {
            if (errno == EEXIST) continue;
            return false;
        }
        temp = TempFile{std::move(fd), std::move(name)};
        return true;
    }
    errno = EEXIST;
    return false;
}

} // namespace dos::files_detail
