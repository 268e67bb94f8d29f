#!/bin/sh
# The programs (game/, launcher/, credits/, message/, settings/) include
# nothing of the system but the C and C++ standard libraries: no POSIX,
# system I/O or SDL header. Everything else they use comes through the kits' headers,
# which the build already limits them to; this check covers what the build
# cannot see, a system header found on the compiler's default path.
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

status=0
for file in $(find game launcher credits message settings -name '*.cpp' -o -name '*.h' | sort); do
    # <header>: a standard one.
    for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file"); do
        case " $(echo $standard) " in
        *" $header "*) ;;
        *) echo "$file: includes <$header>, which is not a C or C++ standard header"; status=1 ;;
        esac
    done
    # "header": a path in the tree (a quoted name falls back to the system's).
    for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        case "$header" in
        ../* | */../*) echo "$file: includes \"$header\" by a relative path"; status=1 ;;
        game/* | launcher/* | credits/* | message/* | settings/* | platform/*) ;;
        *) echo "$file: includes \"$header\", which is no header of the programs' layers"; status=1 ;;
        esac
    done
done
[ $status -eq 0 ] && echo "programs include only standard headers and the kits'"
exit $status
