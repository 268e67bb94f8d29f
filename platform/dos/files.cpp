// Opening files for reading and reading them whole.
#include "platform/dos/files.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/dos/files_detail.h"

namespace dos {

namespace files_detail {

int not_regular_error(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : ENXIO; }

void close_quietly(int fd)
{
    const int error = errno;
    ::close(fd);
    errno = error;
}

int open_regular(const char* name, int flags, mode_t mode)
{
    // A look first, so that a device is not even opened (opening some has
    // effects); then the file opened is looked at itself, since the name may
    // have changed hands in between. O_NONBLOCK makes the open of a FIFO or
    // a device return at once; it is cleared again for the reads.
    struct stat st;
    if (::stat(name, &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = not_regular_error(st);
        return -1;
    }
    const int fd = ::open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = not_regular_error(st);
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl != -1) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

std::string folder_of(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

bool marked_readonly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

} // namespace files_detail

using namespace files_detail;

std::FILE* open_read(const char* name)
{
    if (name == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = open_regular(name, O_RDONLY);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) ::close(fd);
    return f;
}

bool read_file(const char* name, size_t max_bytes, std::vector<uint8_t>& out)
{
    out.clear();
    if (name == nullptr) return false;
    const int fd = open_regular(name, O_RDONLY);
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
    ::close(fd);
    if (!ok) {
        out.clear();
        out.shrink_to_fit();
    }
    return ok;
}

} // namespace dos
