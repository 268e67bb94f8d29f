#!/bin/sh
# The test commands the README, HACKING.md and ./test show select tests:
# every label they list has tests, and every name pattern they give
# (./test -R ..., ctest ... -R ...) matches some.
#   test_commands_test.sh SOURCE_DIR BUILD_DIR
src=${1:?usage: test_commands_test.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: test_commands_test.sh SOURCE_DIR BUILD_DIR}
docs="$src/README.md $src/HACKING.md $src/test"
status=0

selected() { # ctest selection arguments; how many tests they select
    ctest --test-dir "$build" -N "$@" | sed -n 's/^Total Tests: //p'
}
check() { # what, ctest selection arguments
    what=$1
    shift
    n=$(selected "$@")
    if [ "${n:-0}" -gt 0 ]; then
        echo "$what: $n tests"
    else
        echo "$what selects no test"
        status=1
    fi
}

labels=$(sed -n 's/.*one label: *//p' $docs | tr ',' '\n' | tr -d ' ' | sort -u)
[ -n "$labels" ] || { echo "no list of labels found in $docs"; exit 1; }
for label in $labels; do check "label $label" -L "^$label\$"; done

# ./test -R keyb, ctest --test-dir build -R 'Keyb\.FullRing'
patterns=$(sed -n "s/.*\(\.\/test\|ctest --test-dir build\) -R '\{0,1\}\([^' ]*\).*/\2/p" $docs | sort -u)
[ -n "$patterns" ] || { echo "no -R example found in $docs"; exit 1; }
for pattern in $patterns; do check "-R $pattern" -R "$pattern"; done
exit $status
