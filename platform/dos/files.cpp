// Opening files for reading and reading them whole.
#include "platform/dos/files.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/dos/files_detail.h"
#include "platform/replay/tap.h"

namespace dos {

namespace files_detail {

int not_regular_error(const struct stat& st)
{
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return S_ISLNK(st.st_mode) ? ELOOP : ENXIO;
}

void close_quietly(int fd)
{
    const int error = errno;
    ::close(fd);
    errno = error;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int open_regular(const Place& place, int flags, const struct stat* expected)
{
    // A look first, so that a device is not even opened (opening some has
    // effects); then the file opened is looked at itself, since the name may
    // have changed hands in between. O_NOFOLLOW: a link put under the name
    // since its place was found is not followed. O_NONBLOCK makes the open
    // of a FIFO or a device return at once; it is cleared again for the
    // reads.
    const int folder = place.folder.get();
    const char* name = place.name.c_str();
    struct stat st;
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        errno = not_regular_error(st);
        return -1;
    }
    const int fd = ::openat(folder, name, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = not_regular_error(st);
    else if (expected != nullptr && !same_file(st, *expected))
        error = EAGAIN;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl != -1) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

bool marked_readonly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

} // namespace files_detail

using namespace files_detail;

namespace {

int machine_files = 0; // MachineFiles in force

int open_for_reading(const char* name)
{
    Place place;
    if (!find_place(name, place)) return -1;
    return open_regular(place, O_RDONLY);
}

bool read_on_disk(const char* name, size_t max_bytes, std::vector<uint8_t>& out);

// What an open file holds from its start, as far as a recording keeps it,
// without moving its position (the program reads it afterwards).
std::vector<uint8_t> contents_from_start(int fd)
{
    std::vector<uint8_t> content;
    uint8_t chunk[65536];
    off_t at = 0;
    while (content.size() < plat::replay::MAX_KEPT_FILE_BYTES) {
        const ssize_t got = ::pread(fd, chunk, sizeof chunk, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        content.insert(content.end(), chunk, chunk + got);
        at += got;
    }
    if (content.size() > plat::replay::MAX_KEPT_FILE_BYTES) content.resize(plat::replay::MAX_KEPT_FILE_BYTES);
    return content;
}

} // namespace

bool make_folder(const char* name)
{
    if (name == nullptr || *name == '\0') {
        errno = ENOENT;
        return false;
    }
    if (::mkdir(name, 0777) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st;
    if (::stat(name, &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
}

MachineFiles::MachineFiles() { ++machine_files; }
MachineFiles::~MachineFiles() { --machine_files; }
bool machine_files_in_use() { return machine_files > 0; }

std::FILE* open_read(const char* name)
{
    // A player's file comes from the recording when one is played, and goes
    // into it when one is made.
    const bool kept = plat::replay::keeps_file(name);
    if (kept && plat::replay::playing()) return plat::replay::played_open(name);
    const int fd = open_for_reading(name);
    if (kept) {
        const int error = errno;
        plat::replay::seen_read(name, fd >= 0, error, fd >= 0 ? contents_from_start(fd) : std::vector<uint8_t>{});
        errno = error;
    }
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) close_quietly(fd);
    return f;
}

bool read_file(const char* name, size_t max_bytes, std::vector<uint8_t>& out)
{
    const bool kept = plat::replay::keeps_file(name);
    if (kept && plat::replay::playing()) return plat::replay::played_read_file(name, max_bytes, out);
    const bool ok = read_on_disk(name, max_bytes, out);
    if (kept) {
        const int error = errno;
        plat::replay::seen_read(name, ok, error, out);
        errno = error;
    }
    return ok;
}

namespace {

bool read_on_disk(const char* name, size_t max_bytes, std::vector<uint8_t>& out)
{
    out.clear();
    const int fd = open_for_reading(name);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && static_cast<uint64_t>(st.st_size) > max_bytes) {
        errno = EFBIG;
        ok = false;
    }
    if (ok) out.reserve(static_cast<size_t>(st.st_size));
    // The size is only a hint: the file may grow or shrink while it is read.
    uint8_t chunk[65536];
    while (ok) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (out.size() + static_cast<size_t>(got) > max_bytes) {
            errno = EFBIG;
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + got);
    }
    close_quietly(fd);
    if (!ok) {
        out.clear();
        out.shrink_to_fit();
    }
    return ok;
}

} // namespace

} // namespace dos
