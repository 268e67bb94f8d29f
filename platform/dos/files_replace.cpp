// Replacing a file whole: a new file renamed over it, or, in a folder that
// may not be written, the file rewritten in place under its lock.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/files.h"
#include "platform/dos/files_detail.h"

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

bool follow_links(const std::string& name, std::string& target)
{
    target = name;
    for (int hops = 0; hops < 40; ++hops) {
        char link[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), link, sizeof link);
        if (n < 0) return errno == EINVAL || errno == ENOENT; // no link (or nothing) there: the file itself
        if (static_cast<size_t>(n) == sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string to(link, static_cast<size_t>(n));
        target = to[0] == '/' ? to : folder_of(target) + "/" + to;
    }
    errno = ELOOP;
    return false;
}

} // namespace files_detail

using namespace files_detail;

namespace {

enum class Outcome { done, failed, folder_refused };

// With the effective user's rights (a program may run with a group of its
// own for a shared score file).
bool may(const std::string& path, int what) { return ::faccessat(AT_FDCWD, path.c_str(), what, AT_EACCESS) == 0; }

bool folder_writable(const std::string& folder)
{
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && !marked_readonly(st) && may(folder, W_OK | X_OK);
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
void sync_folder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// The new contents in a file of a unique name beside target, synced and
// renamed over it. old: the file there now, whose permissions (and, where
// this user may give them, owner and group) the new one takes, so that a
// file shared by several players stays theirs.
Outcome replace_by_rename(const std::string& target, const struct stat* old, const uint8_t* data, size_t size,
                          bool disk_full)
{
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EPERM ? Outcome::folder_refused : Outcome::failed;
    if (old != nullptr) {
        if (::fchown(fd, old->st_uid, old->st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) {
            // this user's own group, then
        }
    }
    bool ok = ::fchmod(fd, old != nullptr ? old->st_mode & 0777 : new_file_mode()) == 0;
    ok = ok && write_all(fd, data, size, disk_full) && ::fsync(fd) == 0;
    if (ok) {
        ok = ::close(fd) == 0;
    } else {
        close_quietly(fd);
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0) {
        sync_folder(folder_of(target));
        return Outcome::done;
    }
    const int error = errno;
    ::unlink(temp.c_str());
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
// lock_file holds, or one taken here).
bool rewrite_in_place(const std::string& target, const struct stat& st, const uint8_t* data, size_t size,
                      bool disk_full)
{
    int fd = held_lock_for(st);
    const bool own = fd < 0;
    if (own) {
        fd = open_regular(target.c_str(), O_RDWR);
        if (fd < 0) return false;
        if (!lock_fd(fd)) {
            close_quietly(fd);
            return false;
        }
    }
    const bool ok = reserve(fd, size, disk_full) && write_all(fd, data, size, false) && ::fdatasync(fd) == 0 &&
                    ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fsync(fd) == 0;
    if (own) close_quietly(fd);
    return ok;
}

} // namespace

bool replace_file(const char* name, const void* data, size_t size)
{
    if (name == nullptr || *name == '\0') {
        errno = ENOENT;
        return false;
    }
    const bool disk_full = disk_full_injected();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::string target;
    if (!follow_links(name, target)) return false;

    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && !S_ISREG(st.st_mode)) {
        errno = not_regular_error(st);
        return false;
    }
    if (exists && (marked_readonly(st) || !may(target, W_OK))) {
        errno = EACCES;
        return false;
    }

    if (folder_writable(folder_of(target))) {
        const Outcome outcome = replace_by_rename(target, exists ? &st : nullptr, bytes, size, disk_full);
        if (outcome != Outcome::folder_refused) return outcome == Outcome::done;
    }
    if (!exists) {
        errno = EACCES;
        return false;
    }
    return rewrite_in_place(target, st, bytes, size, disk_full);
}

void fail_next_writes(int n) { files_detail::writes_to_fail = n; }

} // namespace dos
