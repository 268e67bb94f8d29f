#!/bin/sh
# clang-tidy over the platform and the backends with the checks of
# .clang-tidy, as the build compiles them (its compile_commands.json): any
# warning fails. Skipped (77) where clang-tidy is not installed.
#   check_tidy.sh SOURCE_DIR BUILD_DIR
src=${1:?usage: check_tidy.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: check_tidy.sh SOURCE_DIR BUILD_DIR}
tidy=$(command -v clang-tidy || command -v clang-tidy-14) || { echo "clang-tidy is not installed"; exit 77; }
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json"; exit 1; }
cd "$src" || exit 1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# Two at a time: ctest runs other tests beside this one.
find platform backend -name '*.cpp' | sort |
    xargs -P 2 -n 4 "$tidy" -p "$build" --quiet > "$out" 2>&1
status=$?
if grep -q -E 'warning:|error:' "$out" || [ $status -ne 0 ]; then
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$out"
    exit 1
fi
echo "clang-tidy: no warning in platform/ and backend/"
