// The temporary files a replace writes beside the file it replaces, and
// the removal of those that writers killed in the middle left behind.
//
// A writer holds the lock of its temporary file from just after making it
// until it has renamed it over the file (or removed it), and the kernel
// lets go of the lock when the writer dies. So a file named as these are
// whose lock can be had is a dead writer's: the next replace of the same
// file removes it, while it holds that lock itself. A writer that finds its
// new file removed between making and locking it (by such a clean-up)
// makes another.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "platform/dos/files_detail.h"

namespace dos::files_detail {

namespace {

// name.new-XXXXXX: a name no player gives a file of their own by chance
// (as they might name one high.dat.backup), which is therefore safe to
// remove.
constexpr char TAG[] = ".new-";
constexpr size_t TAG_LEN = sizeof TAG - 1;
constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t SUFFIX = 6;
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

bool is_temp_of(const char* entry, const std::string& name)
{
    const size_t len = std::strlen(entry);
    if (len != name.size() + TAG_LEN + SUFFIX || name.compare(0, name.size(), entry, name.size()) != 0 ||
        std::strncmp(entry + name.size(), TAG, TAG_LEN) != 0)
        return false;
    for (size_t i = name.size() + TAG_LEN; i < len; ++i)
        if (std::strchr(ALPHABET, entry[i]) == nullptr) return false;
    return true;
}

} // namespace

bool make_temp(const Place& place, TempFile& temp)
{
    for (int tries = 0; tries < MAX_TRIES; ++tries) {
        std::string name = place.name + TAG + random_suffix();
        Fd fd(::openat(place.folder.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd) {
            if (errno == EEXIST) continue;
            return false;
        }
        // Held by another: a clean-up that is removing it. Gone once
        // locked: one removed it first.
        const int locked = try_lock(fd.get());
        if (locked == 0) continue;
        struct stat st;
        if (::fstat(fd.get(), &st) != 0) return false;
        if (st.st_nlink == 0) continue;
        temp = TempFile{std::move(fd), std::move(name)};
        return true;
    }
    errno = EEXIST;
    return false;
}

void remove_dead_temps(const Place& place)
{
    Fd listing = open_folder(place);
    if (!listing) return; // a folder that may not be read: nothing to be seen
    DIR* dir = ::fdopendir(listing.get());
    if (dir == nullptr) return;
    listing.release();
    const int folder = place.folder.get();
    while (const dirent* e = ::readdir(dir)) {
        if (!is_temp_of(e->d_name, place.name)) continue;
        struct stat looked, opened, now;
        if (::fstatat(folder, e->d_name, &looked, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(looked.st_mode)) continue;
        // Another user's that this one may not read is left to its owner.
        Fd fd(::openat(folder, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd || ::fstat(fd.get(), &opened) != 0 || !same_file(looked, opened)) continue;
        if (try_lock(fd.get()) != 1) continue; // its writer lives, or there is no telling
        // Removed while this lock is held, so that a writer that made it a
        // moment ago and has not yet locked it sees it gone.
        if (::fstatat(folder, e->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, opened))
            (void)::unlinkat(folder, e->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace dos::files_detail
