// Finding where a file's name leads, one name at a time, following only
// the symbolic links of this user and of root.
//
// Why not let the kernel follow links: in a folder other users may write (a
// shared score folder, /tmp), one of them can put a link under a game
// file's name, pointing at a file of their choosing (another player's
// ~/.bashrc, a file of root's), and wait for a save to write it. The kernel
// stops that only in sticky world-writable folders and only with
// fs.protected_symlinks set. A link this user made, or root, is the
// player's own doing (the driving script links the shipped data into the
// player folder; a player may link a shared table there), so those are
// followed, everywhere; any other is refused.
#include <cerrno>
#include <climits>
#include <deque>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/files_detail.h"

namespace dos::files_detail {

namespace {

// As many links as the kernel follows in one look-up.
constexpr int MAX_LINKS = 40;

using Names = std::deque<std::string>;

// The names of path between its slashes; "." and empty ones dropped.
Names split(const std::string& path)
{
    Names names;
    size_t at = 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(at, slash - at);
        if (!part.empty() && part != ".") names.push_back(std::move(part));
        at = slash + 1;
    }
    return names;
}

Fd open_root(const std::string& path)
{
    return Fd(::open(!path.empty() && path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

bool trusted(const struct stat& link) { return link.st_uid == ::geteuid() || link.st_uid == 0; }

// What the link open at fd (O_PATH | O_NOFOLLOW) holds: the very link that
// was looked at, even if its name has been given to another since.
bool read_link(int fd, std::string& to)
{
    char text[PATH_MAX];
    const ssize_t n = ::readlinkat(fd, "", text, sizeof text);
    if (n < 0) return false;
    if (static_cast<size_t>(n) == sizeof text) {
        errno = ENAMETOOLONG;
        return false;
    }
    to.assign(text, static_cast<size_t>(n));
    return true;
}

} // namespace

bool find_place(const char* name, Place& place)
{
    if (name == nullptr || *name == '\0') {
        errno = ENOENT;
        return false;
    }
    Fd folder = open_root(name);
    if (!folder) return false;
    Names rest = split(name);
    if (rest.empty()) rest.push_back("."); // "/" or "./": a folder, which no caller takes as a file
    int links = 0;
    while (!rest.empty()) {
        const std::string part = std::move(rest.front());
        rest.pop_front();
        const bool last = rest.empty();
        Fd at(::openat(folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!at) {
            if (errno != ENOENT || !last) return false;
            place = Place{std::move(folder), part}; // nothing there yet
            return true;
        }
        struct stat st;
        if (::fstat(at.get(), &st) != 0) return false;
        if (S_ISLNK(st.st_mode)) {
            std::string to;
            if (!trusted(st)) {
                errno = EACCES;
                return false;
            }
            if (++links > MAX_LINKS) {
                errno = ELOOP;
                return false;
            }
            if (!read_link(at.get(), to)) return false;
            // Taken from the folder the link is in, or from the root.
            if (to[0] == '/') {
                folder = open_root(to);
                if (!folder) return false;
            }
            Names target = split(to);
            rest.insert(rest.begin(), target.begin(), target.end());
            if (rest.empty()) rest.push_back(".");
            continue;
        }
        if (last) {
            place = Place{std::move(folder), part};
            return true;
        }
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        folder = std::move(at);
    }
    errno = ENOENT; // not reached: the last name ends the loop
    return false;
}

Fd open_folder(const Place& place) { return Fd(::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

} // namespace dos::files_detail
