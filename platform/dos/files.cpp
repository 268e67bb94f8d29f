// Reading files whole and replacing them whole.
#include "platform/dos/files.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {

namespace {

constexpr mode_t ANY_WRITE = S_IWUSR | S_IWGRP | S_IWOTH;

// The folder that holds the file name.
std::string folder_of(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

bool marked_readonly(const struct stat& st) { return (st.st_mode & ANY_WRITE) == 0; }

// Whether name (absent, or a file this user may write) may be replaced in
// folder (which must not be marked read-only).
bool may_replace(const std::string& name, const std::string& folder)
{
    struct stat st;
    if (::stat(name.c_str(), &st) == 0) {
        if (marked_readonly(st) || ::access(name.c_str(), W_OK) != 0) return false;
    } else if (errno != ENOENT) {
        return false;
    }
    return ::stat(folder.c_str(), &st) == 0 && !marked_readonly(st);
}

bool write_all(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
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

} // namespace

std::FILE* open_read(const char* name)
{
    if (name == nullptr) return nullptr;
    return std::fopen(name, "rb");
}

bool read_file(const char* name, size_t max_bytes, std::vector<uint8_t>& out)
{
    out.clear();
    std::FILE* f = open_read(name);
    if (f == nullptr) return false;
    uint8_t chunk[65536];
    bool ok = true;
    size_t got;
    while (ok && (got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        ok = out.size() + got <= max_bytes;
        if (ok) out.insert(out.end(), chunk, chunk + got);
    }
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

bool replace_file(const char* name, const void* data, size_t size)
{
    if (name == nullptr || *name == '\0') return false;
    const std::string target(name);
    const std::string folder = folder_of(target);
    if (!may_replace(target, folder)) return false;

    const std::string temp = target + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = write_all(fd, static_cast<const uint8_t*>(data), size);
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), name) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    sync_folder(folder);
    return true;
}

} // namespace dos
