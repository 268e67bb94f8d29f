// What the file routines share among themselves (platform/dos/files*.cpp).
#pragma once

#include <string>

#include <sys/stat.h>

namespace dos::files_detail {

// Opens name with flags (O_RDONLY or O_RDWR, maybe O_CREAT | O_EXCL) when
// it is a regular file, without waiting on the way. -1 with errno set
// otherwise: EISDIR for a folder, ENXIO for a FIFO or a device.
int open_regular(const char* name, int flags, mode_t mode = 0666);

// Takes the exclusive lock of fd, waiting at most LOCK_WAIT_MS for whoever
// holds it. A file system without locks counts as locked. False with errno
// EBUSY when the wait was in vain.
bool lock_fd(int fd);

// The file the lock of lock_file is held on, when it is st's file: its
// descriptor (open for reading and writing). -1 otherwise.
int held_lock_for(const struct stat& st);

// The path of the file name leads to through its symbolic links, relative
// links taken from the folder of the link. False with errno set (ELOOP)
// when it cannot be followed.
bool follow_links(const std::string& name, std::string& target);

// The folder that holds the file name.
std::string folder_of(const std::string& name);

// Write permission for nobody.
bool marked_readonly(const struct stat& st);

// Why a file that is there is not taken as a regular file: EISDIR for a
// folder, ENXIO for anything else.
int not_regular_error(const struct stat& st);

// Closes fd, keeping errno.
void close_quietly(int fd);

// Whether an injected full disk stops this write (fail_next_writes).
bool disk_full_injected();

} // namespace dos::files_detail
