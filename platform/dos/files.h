// File access for the programs and the kits. Every file they read is opened
// here and every file they write is replaced whole here, so that what holds
// for files (which may be opened, how one is replaced) holds in one place.
//
// Only regular files are read or written. A folder, a FIFO or a device
// under a data file's name counts as a missing file, and opening one never
// waits (on a FIFO without a writer, a terminal, a device).
//
// A symbolic link, under a file's name or a folder's on its way, is
// followed only when it belongs to the user running the program or to
// root: the player's own links (the driving script links the shipped data
// into the player folder; a player may link a table shared in a folder of
// the group's), never one that another user put in a folder they may
// write, to have this program read or overwrite a file of their choosing.
// Such a link is refused (EACCES) by every routine here, whatever the
// kernel's fs.protected_symlinks says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace dos {

// Opens name for reading (binary: no line ends are changed). Null, with
// errno telling why, when it cannot be opened or is no regular file.
std::FILE* open_read(const char* name);

// The whole of name into out. False, with out empty, when the file cannot be
// opened (as open_read) or read, or holds more than max_bytes; a file known
// to be larger is refused without reading it.
bool read_file(const char* name, size_t max_bytes, std::vector<uint8_t>& out);

// Replaces the contents of the file name with the size bytes at data. A
// symbolic link (as above) is followed: the file it names is replaced, in
// its own folder, and the link stays.
//
// Normally the bytes go to a new file of a unique name beside it
// ("high.dat.new-Q7xk2P"), with the old file's permissions, are synced to disk,
// that file is renamed over the old one and the folder is synced: the file
// holds either its old contents or the new ones, never a part. The new
// file is locked while it lives; such files that writers killed in the
// middle left beside it (nobody holds their lock) are removed first.
//
// In a folder this program may not write (a score file shared in a folder
// of its own), a file it may write is rewritten in place instead, under an
// exclusive lock: room for the new contents is reserved first, so that a
// full disk leaves the old contents whole, then they are written over the
// old ones in one write, synced, and the file is cut to their length and
// synced again. What a crash in the middle can cost: a kill cannot cut a
// write of up to a page (4 KB: the settings files, high.dat) short; a
// longer one (a saved screen), or a machine that goes down during the
// write, may leave new contents followed by old; one that goes down between
// the write and the cut leaves the new contents followed by the end of
// longer old ones (which the settings readers, taking the first line only,
// never look at).
//
// False, with errno telling why, when it fails; the file is then as it was
// (unless the disk itself fails in the middle of a rewrite in place).
// A file or folder marked read-only (write permission for nobody) is not
// written, whoever runs the program; nor is a file this user may not write,
// nor anything but a regular file, nor, in place, a file with other names
// (hard links: EMLINK), which would all change.
bool replace_file(const char* name, const void* data, size_t size);

// An exclusive lock on the file name (links followed as above), so that a
// program can read the file again, change what it read and replace it with
// no other program's replace in between (two games saving their scores in
// one folder). While the file is missing its folder is locked instead, so
// that only one program makes it. Another program that holds the lock is waited
// for, at most LOCK_WAIT_MS, and not at all once a termination signal has
// asked this program to end. Until unlock_file, replace_file of that file
// writes under this lock. One file at a time. False, with errno telling why
// (EBUSY: held elsewhere all that time; EINTR: asked to end), when the lock
// cannot be had.
constexpr int LOCK_WAIT_MS = 5000;
bool lock_file(const char* name);
// Gives the lock up; errno is kept.
void unlock_file();

// Makes the folder name (its parent is there) for the player to read and
// write, unless it is there already. True when name is a folder now; false,
// with errno telling why, when it is not and cannot be made.
bool make_folder(const char* name);

// The machine's own files (the window's state, which the backend keeps):
// while one of these lives, the files read and written are none of the
// program's business, and a recording of its run neither keeps nor plays
// them back.
class MachineFiles {
public:
    MachineFiles();
    ~MachineFiles();
    MachineFiles(const MachineFiles&) = delete;
    MachineFiles& operator=(const MachineFiles&) = delete;
};
bool machine_files_in_use();

// For tests: the next n writes of replace_file find the disk full (ENOSPC)
// part-way through; 0 turns it off.
void fail_next_writes(int n);
// For tests: how long a lock held elsewhere is waited for (LOCK_WAIT_MS).
void set_lock_wait_ms(int ms);

} // namespace dos
