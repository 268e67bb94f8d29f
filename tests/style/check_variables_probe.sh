#!/bin/sh
# check_variables.sh on a library made to hold both kinds: it must fail,
# naming the plain variables and the static inside a routine, and nothing
# registered or constant.
#   check_variables_probe.sh CHECK_SCRIPT PROBE_LIBRARY
out=$(sh "$1" "$2") && { echo "check_variables.sh passed a library with plain variables:"; echo "$out"; exit 1; }
echo "$out"
status=0
for name in 'probe::plain ' 'probe::(anonymous namespace)::plain_here ' 'probe::counted()::calls '; do
    echo "$out" | grep -qF "$name" || { echo "not caught: $name"; status=1; }
done
if echo "$out" | grep -E 'registered|constant'; then echo "caught though registered or constant"; status=1; fi
exit $status
