#!/bin/sh
# Every C++ file of the tree is laid out as .clang-format says. Skipped (exit
# 77) where clang-format is not installed; ./test's set-up installs it.
top=${1:?usage: check_format.sh SOURCE_DIR}
command -v clang-format >/dev/null 2>&1 || { echo "clang-format not installed: skipped"; exit 77; }
cd "$top" || exit 1
files=$(find assets backend bench credits game launcher message platform settings tests \
    -name '*.cpp' -o -name '*.h' | sort)
# shellcheck disable=SC2086
clang-format --dry-run --Werror $files
