#!/bin/sh
# Each layer includes what HACKING.md's table lets it, as far as the build
# cannot see it (a header on the compiler's default path, <SDL2/SDL.h>,
# <unistd.h>, is found whatever a target's include roots are):
# - the programs (game/, launcher/, credits/, message/, settings/) include
#   the C and C++ standard headers and the tree's own of their layers,
#   nothing else;
# - the kits (platform/) include no SDL, X11 or POSIX I/O header and nothing
#   of a backend or a program; POSIX I/O is for the file routines' own files
#   (platform/dos/files*) and the self-pipe of the termination signals
#   (platform/end_signal.cpp) alone;
# - a backend (backend/<name>/) includes nothing of the programs nor of
#   another backend.
# No file reaches a header by a relative path.
top=${1:?usage: check_includes.sh SOURCE_DIR}
cd "$top" || exit 1

# The standard headers of C++20 and of C.
standard='algorithm any array atomic barrier bit bitset charconv chrono compare complex concepts
condition_variable coroutine deque exception execution filesystem format forward_list fstream
functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list
locale map memory memory_resource mutex new numbers numeric optional ostream queue random ranges
ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
stdexcept stop_token streambuf string string_view syncstream system_error thread tuple type_traits
typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg cstddef
cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h setjmp.h signal.h
stdarg.h stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h wctype.h'
standard=" $(echo $standard) "

status=0
say() {
    echo "$1"
    status=1
}
sources() {
    for dir in "$@"; do [ -d "$dir" ] && find "$dir" -name '*.cpp' -o -name '*.h'; done | sort
}
system_headers() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$1"; }
tree_headers() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"; }

# POSIX I/O: files, descriptors, terminals, polling, sockets.
posix_io() {
    case "$1" in
    unistd.h | fcntl.h | poll.h | termios.h | dirent.h | aio.h | sys/stat.h | sys/file.h | sys/types.h | \
        sys/ioctl.h | sys/mman.h | sys/select.h | sys/socket.h | sys/uio.h | sys/statvfs.h) return 0 ;;
    *) return 1 ;;
    esac
}

for file in $(sources game launcher credits message settings); do
    for header in $(system_headers "$file"); do
        case "$standard" in
        *" $header "*) ;;
        *) say "$file: includes <$header>, which is not a C or C++ standard header" ;;
        esac
    done
    for header in $(tree_headers "$file"); do
        case "$header" in
        ../* | */../*) say "$file: includes \"$header\" by a relative path" ;;
        game/* | launcher/* | credits/* | message/* | settings/* | platform/*) ;;
        *) say "$file: includes \"$header\", which is no header of the programs' layers" ;;
        esac
    done
done

for file in $(sources platform); do
    for header in $(system_headers "$file"); do
        case "$header" in
        SDL.h | SDL_*.h | SDL2/* | X11/*) say "$file: includes <$header>: a kit sees the machine only through platform/backend.h" ;;
        *)
            if posix_io "$header"; then
                case "$file" in
                platform/dos/files* | platform/end_signal.cpp) ;;
                *) say "$file: includes <$header>: files go through the file routines (platform/dos/files.h)" ;;
                esac
            fi
            ;;
        esac
    done
    for header in $(tree_headers "$file"); do
        case "$header" in
        ../* | */../*) say "$file: includes \"$header\" by a relative path" ;;
        platform/*) ;;
        *) say "$file: includes \"$header\", which is no header of the platform" ;;
        esac
    done
done

for file in $(sources backend); do
    own=$(echo "$file" | cut -d/ -f1-2)
    for header in $(tree_headers "$file"); do
        case "$header" in
        ../* | */../*) say "$file: includes \"$header\" by a relative path" ;;
        platform/* | "$own"/*) ;;
        *) say "$file: includes \"$header\": a backend sees its own folder and the platform's headers" ;;
        esac
    done
done

[ $status -eq 0 ] && echo "every layer includes only what it may"
exit $status
