// The exclusive lock of a file held between reading it again and replacing
// it, and the wait for a lock that another program holds.
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/dos/files.h"
#include "platform/dos/files_detail.h"
#include "platform/end_signal.h"
#include "platform/replay/tap.h"

namespace dos {

namespace {

struct HeldLock {
    int fd = -1; // the file's, or its folder's while the file is missing
    dev_t dev = 0;
    ino_t ino = 0;
};

HeldLock held;

// Files replaced under the name while this program waited for their lock.
constexpr int MAX_TRIES = 100;

int lock_wait_ms = LOCK_WAIT_MS;

bool hold(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    held = HeldLock{fd, st.st_dev, st.st_ino};
    return true;
}

// No locks on this file system (EBADF: NFS, for a folder opened only for
// reading).
bool no_locks(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == EBADF; }

} // namespace

namespace files_detail {

int try_lock(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 1;
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? 0 : -1;
    }
}

bool lock_fd(int fd)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(lock_wait_ms);
    for (;;) {
        const int got = try_lock(fd);
        if (got == 1) return true;
        // Without locks the file is written all the same.
        if (got < 0) return no_locks(errno);
        if (plat::end_signal() != 0) {
            errno = EINTR;
            return false;
        }
        if (Clock::now() >= give_up) {
            errno = EBUSY;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int held_lock_for(const struct stat& st)
{
    return held.fd >= 0 && held.dev == st.st_dev && held.ino == st.st_ino ? held.fd : -1;
}

} // namespace files_detail

using namespace files_detail;

namespace {

// The lock taken on disk (lock_file without a recording's part).
bool lock_on_disk(const char* name)
{
    unlock_file();
    Place place;
    if (!find_place(name, place)) return false;
    // Another program replaces the file by renaming a new one over it: the
    // lock it held, and which this one waited for, is then on a file that
    // is gone. Locked, the file must still be the one under the name; if it
    // is not, the new one is locked in its turn. A missing file is made by
    // the replace: until then its folder is locked, so that only one
    // program makes it, and a file made meanwhile is locked instead.
    for (int tries = 0; tries < MAX_TRIES; ++tries) {
        Fd file(open_regular(place, O_RDWR));
        const bool missing = !file && errno == ENOENT;
        Fd locked = missing ? open_folder(place) : std::move(file);
        if (!locked) return false;
        if (!lock_fd(locked.get())) return false;
        struct stat opened, named;
        const bool named_now = ::fstatat(place.folder.get(), place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
        if (!named_now && errno != ENOENT) return false;
        const bool still =
            missing ? !named_now : named_now && ::fstat(locked.get(), &opened) == 0 && same_file(opened, named);
        if (still && hold(locked.get())) {
            locked.release();
            return true;
        }
    }
    errno = EBUSY;
    return false;
}

} // namespace

bool lock_file(const char* name)
{
    // Played back, no lock is taken: the program gets what it got.
    const bool kept = plat::replay::keeps_file(name);
    if (kept && plat::replay::playing()) {
        unlock_file();
        return plat::replay::played_lock(name);
    }
    const bool ok = lock_on_disk(name);
    if (kept) {
        const int error = errno;
        plat::replay::seen_lock(name, ok, error);
        errno = error;
    }
    return ok;
}

void set_lock_wait_ms(int ms) { lock_wait_ms = ms; }

void unlock_file()
{
    if (held.fd < 0) return;
    close_quietly(held.fd);
    held = HeldLock{};
}

} // namespace dos
