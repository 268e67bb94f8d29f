// What the file routines share among themselves (platform/dos/files*.cpp).
#pragma once

#include <string>
#include <utility>

#include <sys/stat.h>

namespace dos::files_detail {

// Closes fd, keeping errno.
void close_quietly(int fd);

// A file descriptor, closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0) close_quietly(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Where a file's name leads: the folder that holds the file, open as a
// place to look things up in (O_PATH), and the file's own name there.
// When it was looked up, that name was no symbolic link: a file, something
// else, or nothing.
struct Place {
    Fd folder;
    std::string name;
};

// The place of the file name (relative to the working directory). Symbolic
// links on the way, under the file's own name or a folder's, are followed
// only when they belong to this user (the effective one) or to root: one
// that another user put there, in a folder others may write, is never a
// way to make this program read or write a file of that user's choosing.
// Nothing is left to the kernel's following of links, so this holds
// whatever fs.protected_symlinks says. False with errno set: EACCES for a
// link of another user's, ELOOP for a loop, what the look-up met otherwise
// (a missing folder on the way: ENOENT).
bool find_place(const char* name, Place& place);

// The folder of place opened for reading (to lock it, sync it or list it).
Fd open_folder(const Place& place);

// The same file: device and inode.
bool same_file(const struct stat& a, const struct stat& b);

// Opens place's file with flags (O_RDONLY or O_RDWR) when it is a regular
// file, never through a link and without waiting on the way. expected:
// the file as it was looked at before, which the opened one must still be.
// -1 with errno set otherwise: EISDIR for a folder, ENXIO for a FIFO or a
// device, ELOOP for a link, EAGAIN for a file that changed under its name.
int open_regular(const Place& place, int flags, const struct stat* expected = nullptr);

// Takes the exclusive lock of fd, waiting at most LOCK_WAIT_MS for whoever
// holds it. A file system without locks counts as locked. False with errno
// EBUSY when the wait was in vain, EINTR when the program was asked to end
// meanwhile (a termination signal).
bool lock_fd(int fd);

// The exclusive lock of fd if nobody holds it, without waiting: 1 taken,
// 0 held elsewhere, -1 when that cannot be told (a file system without
// locks).
int try_lock(int fd);

// The file the lock of lock_file is held on, when it is st's file (or
// folder): its descriptor. -1 otherwise.
int held_lock_for(const struct stat& st);

// Write permission for nobody.
bool marked_readonly(const struct stat& st);

// Why a file that is there is not taken as a regular file: EISDIR for a
// folder, ELOOP for a link, ENXIO for anything else.
int not_regular_error(const struct stat& st);

// Whether an injected full disk stops this write (fail_next_writes).
bool disk_full_injected();

// A new file beside place's ("high.dat.new-Q7xk2P"), for this user alone until
// it is given its permissions, and locked for as long as it lives, so that
// a file of such a name that nobody holds is one its writer left when it
// died.
struct TempFile {
    Fd fd;
    std::string name;
};
bool make_temp(const Place& place, TempFile& temp);

// Removes, from the folder of place, the temporary files of place's file
// that their writers left when they died: a regular file named as
// make_temp names them whose lock nobody holds. A live writer's holds its
// lock; on a file system without locks nothing can be told and nothing is
// removed.
void remove_dead_temps(const Place& place);

} // namespace dos::files_detail
