// Replacing a file whole: a new file renamed over it, or, in a folder that
// may not be written, the file rewritten in place under its lock.
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/files.h"
#include "platform/dos/files_detail.h"
#include "platform/replay/tap.h"

namespace dos {

namespace files_detail {

namespace {
int writes_to_fail = 0;
}

bool disk_full_injected()
{
    if (writes_to_fail <= 0) return false;
    --writes_to_fail;
    return true;
}

} // namespace files_detail

using namespace files_detail;

namespace {

enum class Outcome { done, failed, folder_refused };

// With the effective user's rights (a program may run with a group of its
// own for a shared score file). name: in the folder of place; "." for the
// folder itself.
bool may(const Place& place, const char* name, int what)
{
    return ::faccessat(place.folder.get(), name, what, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

bool folder_writable(const Place& place)
{
    struct stat st;
    return ::fstatat(place.folder.get(), ".", &st, 0) == 0 && !marked_readonly(st) && may(place, ".", W_OK | X_OK);
}

// The permissions a file made now gets (0666 less the umask). The umask can
// only be read by setting it; no other thread of the programs makes files.
mode_t new_file_mode()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// The size bytes at data written at offset 0 of fd. disk_full: the disk
// fills up half-way (fail_next_writes).
bool write_all(int fd, const uint8_t* data, size_t size, bool disk_full)
{
    const size_t end = disk_full ? size / 2 : size;
    size_t done = 0;
    while (done < end) {
        const ssize_t n = ::pwrite(fd, data + done, end - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    if (disk_full) errno = ENOSPC;
    return !disk_full;
}

// A folder's entries synced, so that a rename in it survives a crash. Some
// file systems cannot sync a folder; the rename has happened all the same.
void sync_folder(const Place& place)
{
    const Fd folder = open_folder(place);
    if (folder) (void)::fsync(folder.get());
}

// The new contents in a file of a unique name beside place's, synced and
// renamed over it. old: the file there now, whose permissions (and, where
// this user may give them, owner and group) the new one takes, so that a
// file shared by several players stays theirs. Temporary files that killed
// writers left beside it go first.
Outcome replace_by_rename(const Place& place, const struct stat* old, const uint8_t* data, size_t size, bool disk_full)
{
    remove_dead_temps(place);
    TempFile temp;
    if (!make_temp(place, temp)) return errno == EACCES || errno == EPERM ? Outcome::folder_refused : Outcome::failed;
    const int fd = temp.fd.get();
    if (old != nullptr) {
        if (::fchown(fd, old->st_uid, old->st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) {
            // this user's own group, then
        }
    }
    const int folder = place.folder.get();
    const bool ok = ::fchmod(fd, old != nullptr ? old->st_mode & 0777 : new_file_mode()) == 0 &&
                    write_all(fd, data, size, disk_full) && ::fsync(fd) == 0;
    // Renamed while still locked: until then it is a live writer's.
    if (ok && ::renameat(folder, temp.name.c_str(), folder, place.name.c_str()) == 0) {
        sync_folder(place);
        return Outcome::done;
    }
    const int error = errno;
    ::unlinkat(folder, temp.name.c_str(), 0);
    errno = error;
    // A folder with the sticky bit lets this user make files but not
    // rename over another user's.
    return ok && (error == EPERM || error == EACCES) ? Outcome::folder_refused : Outcome::failed;
}

// Room for size bytes in the file, beyond its end too, without changing its
// length, so that writing them cannot find the disk full. File systems that
// cannot reserve room are written all the same.
bool reserve(int fd, size_t size, bool disk_full)
{
    if (disk_full) {
        errno = ENOSPC;
        return false;
    }
    if (size == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return true;
    return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;
}

// The new contents over the old in the file itself, under its lock (the one
// lock_file holds, or one taken here). st: the file as it was looked at,
// which the one written must be. A file with more names than this one is
// not rewritten: in a folder this user may not write, another name may be
// one that someone who may write the folder gave a file of this user's
// choosing (a hard link), and all its names would change.
bool rewrite_in_place(const Place& place, const struct stat& st, const uint8_t* data, size_t size, bool disk_full)
{
    int fd = held_lock_for(st);
    Fd own;
    if (fd < 0) {
        own = Fd(open_regular(place, O_RDWR, &st));
        if (!own || !lock_fd(own.get())) return false;
        fd = own.get();
    }
    struct stat now;
    if (::fstat(fd, &now) != 0) return false;
    if (now.st_nlink != 1) {
        errno = EMLINK;
        return false;
    }
    return reserve(fd, size, disk_full) && write_all(fd, data, size, false) && ::fdatasync(fd) == 0 &&
           ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fsync(fd) == 0;
}

// The file replaced on disk (replace_file without a recording's part).
bool replace_on_disk(const char* name, const void* data, size_t size)
{
    if (name == nullptr || *name == '\0') {
        errno = ENOENT;
        return false;
    }
    const bool disk_full = disk_full_injected();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    Place place;
    if (!find_place(name, place)) return false;

    struct stat st;
    const bool exists = ::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && !S_ISREG(st.st_mode)) {
        errno = not_regular_error(st);
        return false;
    }
    if (exists && (marked_readonly(st) || !may(place, place.name.c_str(), W_OK))) {
        errno = EACCES;
        return false;
    }

    if (folder_writable(place)) {
        const Outcome outcome = replace_by_rename(place, exists ? &st : nullptr, bytes, size, disk_full);
        if (outcome != Outcome::folder_refused) return outcome == Outcome::done;
    }
    if (!exists) {
        errno = EACCES;
        return false;
    }
    return rewrite_in_place(place, st, bytes, size, disk_full);
}

} // namespace

bool replace_file(const char* name, const void* data, size_t size)
{
    // Played back, nothing is written: the program gets what it got.
    const bool kept = plat::replay::keeps_file(name);
    if (kept && plat::replay::playing()) return plat::replay::played_replace(name, data, size);
    const bool ok = replace_on_disk(name, data, size);
    if (kept) {
        const int error = errno;
        plat::replay::seen_replace(name, data, size, ok, error);
        errno = error;
    }
    return ok;
}

void fail_next_writes(int n) { files_detail::writes_to_fail = n; }

} // namespace dos
